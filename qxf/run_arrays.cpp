// Run arrays of qxf: created once, in the order their sizes become known,
// and never resized.  An array whose feature is off is created with one
// element so that every routine can refer to it.
//
// Model ranges of the field arrays and the byte maps: x-z (0:NX, 1:1,
// 0:NZ), y-z (1:1, 0:NY, 0:NZ), three-dimensional (0:NX, 0:NY, 0:NZ).
// Every array starts at zero (also those whose owners write them before
// reading: a value never read stays harmlessly 0).
//
// The field arrays are allocated with the loop set-up (allocateFieldArrays),
// once the incident wave has decided whether the run's fields are real or
// complex; the estimate below counts them complex.
//
// Before anything is allocated the memory of the run is estimated (about
// 190 bytes per node of the model's grid, 500 more per node of an
// absorbing layer, the monitor histories of NSTEP+1 steps with 7 entries
// per material, the pulse flows and the painting scratch planes); a run
// that does not fit the machine's memory, or whose arrays cannot be
// allocated, is refused with that estimate.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "input_error.h"
#include "phases.h"

namespace qxf {

namespace {

std::string mb(double bytes) {
  char b[64];
  std::snprintf(b, sizeof b, "%.1f MB", bytes / 1048576.0);
  return b;
}

}  // namespace

MemoryEstimate estimateMemory(const Grid& g, const SetupValues& h, int NMAT) {
  MemoryEstimate e;
  const qx::Range rx = g.xRange(), ry = g.yRange(), rz = g.zRange();
  e.nodes = static_cast<double>(rx.size()) * static_cast<double>(ry.size()) *
            static_cast<double>(rz.size());
  const double inner = static_cast<double>(std::max(0, g.RX1 - g.RX0 + 1)) *
                       std::max(0, g.RY1 - g.RY0 + 1) * std::max(0, g.RZ1 - g.RZ0 + 1);
  e.absorbing_nodes = std::max(0.0, e.nodes - std::min(e.nodes, inner));
  const double steps = static_cast<double>(h.NSTEP) + 1;
  const double mats = static_cast<double>(NMAT) + 1;
  const double M = std::max({g.NX, g.NY, g.NZ}) + 1.0;
  const double planes = g.model() == Model::D3 ? 4 : 2;
  e.bytes = 190.0 * e.nodes + 500.0 * e.absorbing_nodes + steps * 7 * mats * 8 +
            steps * (7 + 5) * 8 + planes * M * M * 8 +
            3.0 * (g.NX + 1.0) * (g.NY + 1.0) * (g.NZ + 1.0) * 8;
  if (h.WAVE_KIND != 0) e.bytes += 7 * mats * (steps - 1) * 8 + 7 * mats * (h.NLAM + 1.0) * 16;
  return e;
}

double machineMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return 1e300;
  return static_cast<double>(pages) * static_cast<double>(page);
}

std::string memoryRefusal(const MemoryEstimate& e, const std::string& why) {
  char b[160];
  std::snprintf(b, sizeof b, " (%.0f grid nodes, %.0f of them in absorbing layers)", e.nodes,
                e.absorbing_nodes);
  return "the run arrays need about " + mb(e.bytes) + b + ": " + why;
}

void allocateRunArrays(QxfState& s) {
  const Grid& g = s.grid;
  const SetupValues& h = s.set;
  Media& md = s.media;
  Monitors& mo = s.mon;
  const int NMAT = md.st.NMAT;
  const qx::Range mats(0, NMAT);

  for (auto* a : {&md.EPS_M, &md.SIG_M, &md.MU_M, &md.SIGM_M}) a->allocate(mats);
  for (auto* a :
       {&md.CA_EX,  &md.CA_EY,  &md.CA_EZ,  &md.CC_EX,  &md.CC_EY,  &md.CC_EZ,  &md.CBY_EX,
        &md.CBZ_EX, &md.CBX_EY, &md.CBZ_EY, &md.CBX_EZ, &md.CBY_EZ, &md.DA_HX,  &md.DA_HY,
        &md.DA_HZ,  &md.DBY_HX, &md.DBZ_HX, &md.DBX_HY, &md.DBZ_HY, &md.DBX_HZ, &md.DBY_HZ})
    a->allocate(mats);
  md.NPOLE.allocate(qx::Range(-NMAT, NMAT));
  md.EPS_INF.allocate(mats);
  md.EPS_RE0.allocate(mats);
  const qx::Range steps(0, h.NSTEP);
  for (auto* a : {&mo.STAB_T, &mo.EREG_T, &mo.AMPIN_T}) a->allocate(steps);
  mo.HIST.allocate(steps, qx::Range(0, 6));
  mo.HISTM.allocate(steps, qx::Range(0, 6), mats);
  mo.EIN_T.allocate(steps);
  mo.MONAVG.allocate(qx::Range(1, NMAT), qx::Range(0, 6));
  mo.MONLIST.allocate(qx::Range(1, NMAT));
  for (auto* a : {&mo.PSUM, &mo.ASUM, &mo.ISUM})
    a->allocate(qx::Range(0, g.NX), qx::Range(0, g.NY), qx::Range(0, g.NZ));
  mo.SRCPLANE.allocate(qx::Range(g.RX0, g.RX1), qx::Range(g.RY0, g.RY1), qx::Range(1, 2));

  // Material values and kinds, now that FREQ0 is known.
  materialProperties(NMAT, md.st.MAT_N, md.st.MAT_K, h.FREQ0, md.EPS_M, md.SIG_M, md.MU_M,
                     md.SIGM_M);
  md.MAT_KIND.allocate(mats);
  materialKinds(md.st, md.MAT_KIND);

  if (h.WAVE_KIND != 0) {
    mo.FLOWT.allocate(qx::Range(0, 6), mats, qx::Range(1, h.NSTEP));
    mo.FLOWF.allocate(qx::Range(0, 6), mats, qx::Range(0, h.NLAM));
  } else {
    mo.FLOWT.allocate(1, 1, 1);
    mo.FLOWF.allocate(1, 1, 1);
  }

  const qx::Range rx = g.xRange(), ry = g.yRange(), rz = g.zRange();
  for (auto* a : {&md.MATC, &md.MATEX, &md.MATEY, &md.MATEZ, &md.MATHX, &md.MATHY, &md.MATHZ})
    a->allocate(rx, ry, rz);
  md.POSMAP.allocate(qx::Range(0, g.NX), qx::Range(0, g.NY));
  md.SHAPE_MASK.allocate(qx::Range(0, g.NX), qx::Range(0, g.NY));
  md.CUT_MASK.allocate(qx::Range(0, g.NX), qx::Range(0, g.NY));
  const int M = std::max({g.NX, g.NY, g.NZ});
  md.PLANEBUF.allocate(qx::Range(1, g.model() == Model::D3 ? 4 : 2), qx::Range(0, M),
                       qx::Range(0, M));

  if (md.MAT_KIND(0) != 0) {
    md.POLE_A.allocate(mats, qx::Range(1, MAX_POLE_TERMS));
    md.POLE_B.allocate(mats, qx::Range(1, MAX_POLE_TERMS));
    for (auto* a : {&md.POLE_C1, &md.POLE_C2, &md.POLE_S1, &md.POLE_S2})
      a->allocate(qx::Range(-NMAT, NMAT), qx::Range(1, MAX_POLE_TERMS), qx::Range(0, 1));
  } else {
    md.POLE_A.allocate(1, 1);
    md.POLE_B.allocate(1, 1);
    for (auto* a : {&md.POLE_C1, &md.POLE_C2, &md.POLE_S1, &md.POLE_S2}) a->allocate(1, 1, 1);
  }
}

void allocateFieldArrays(QxfState& s) {
  const Grid& g = s.grid;
  try {
    s.fields.allocate(s.step.REAL_FIELDS, g.xRange(), g.yRange(), g.zRange());
  } catch (const std::bad_alloc&) {
    const MemoryEstimate e = estimateMemory(g, s.set, s.media.st.NMAT);
    throw qx::InputError("qxf.dat", 0, memoryRefusal(e, "they cannot be allocated"));
  }
}

qx::PhaseStatus RUN_ARRAYS(QxfState& s) {
  const MemoryEstimate e = estimateMemory(s.grid, s.set, s.media.st.NMAT);
  const double have = machineMemoryBytes();
  if (!(e.bytes <= have))
    throw qx::InputError("qxf.dat", 0,
                         memoryRefusal(e, "more than the " + mb(have) + " of this machine"));
  try {
    allocateRunArrays(s);
  } catch (const std::bad_alloc&) {
    throw qx::InputError("qxf.dat", 0, memoryRefusal(e, "they cannot be allocated"));
  } catch (const std::length_error&) {
    throw qx::InputError("qxf.dat", 0, memoryRefusal(e, "they cannot be allocated"));
  }
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
