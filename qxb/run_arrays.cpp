// Run arrays of qxb: their size is estimated and printed first, a run whose
// arrays cannot fit in memory is refused, then every array is allocated
// once with the final NX, NY, NZSTEP, NSLOT_MAX, NPASS, NMAT, NL and PADF.
//
// The per-step arrays dominate: NX NY (NZSTEP + 1) doubles times seven
// (ABS_STEP, ABS_SUM, INT_STEP, the two of INT_PASS, the two of
// REFL_STORE), ten more in coherent mode (FLD_STORE, FLD_SUM), plus the two
// padded far-field buffers of PADF^2 NX NY complex values.
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "fortran_format.h"
#include "input_error.h"
#include "phases.h"
#include "profile.h"
#include "number_text.h"
#include "report.h"

namespace qxb {

namespace {

double machineMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 1e300;
  return static_cast<double>(pages) * static_cast<double>(size);
}

}  // namespace

double RUN_ARRAY_BYTES(const QxbState& s, double* per_step, double* far_field) {
  const double cells = static_cast<double>(s.grid.NX) * s.grid.NY;
  const double steps = static_cast<double>(s.steps.NZSTEP) + 1;
  const double ns = static_cast<double>(s.steps.NSLOT_MAX) + 1;
  const double npass = s.run.NPASS, nmat = s.st.NMAT + 1.0, nl = s.st.NL;
  const double padf = s.run.PADF;
  const double D = sizeof(double);
  const double step_bytes = cells * steps * D * (7 + (s.run.COHERENT ? 10 : 0)) + 2 * cells * D;
  const double far_bytes = 2 * padf * padf * cells * 2 * D;
  double other = cells * D * 20                                    // real field pairs and sums
                 + cells * 2 * D * 4                               // FFTWORK, SPEC2, SPEC3, FFTSAVE
                 + cells * 4                                       // slots and work masks
                 + cells * 4 * (nl + 2)                            // MATMAP
                 + (s.run.MARGIN != 0 ? cells * D * (nl + 1) : 0)  // MRG_EXT
                 + steps * ns * ns + 2 * steps * ns                // marks
                 + npass * steps * D + npass * D                   // STEP_ABS, PASS_T
                 + 3 * npass * nmat * steps * D  // MAT_ABS, MAT_ZFLOW1, MAT_ZFLOW2
                 + (npass + 1) * nmat * 3 * D + nmat * 4 * D;
  if (per_step) *per_step = step_bytes;
  if (far_field) *far_field = far_bytes;
  return step_bytes + far_bytes + other;
}

namespace {

void allocateAll(QxbState& s) {
  const int NX = s.grid.NX, NY = s.grid.NY, NZ = s.steps.NZSTEP, NS = s.steps.NSLOT_MAX;
  const int NPASS = s.run.NPASS, NMAT = s.st.NMAT, NL = s.st.NL, PADF = s.run.PADF;
  Fields& f = s.fields;
  for (auto* a : {&f.WORK_RE, &f.WORK_IM, &f.ZCOS, &f.SCATN_RE, &f.SCATN_IM, &f.FPROP_OUT_RE,
                  &f.FPROP_OUT_IM, &f.FPROP_RE, &f.FPROP_IM, &f.FEVAN_RE, &f.FEVAN_IM, &f.ABS_DENS,
                  &f.FEVAN_OUT_RE, &f.FEVAN_OUT_IM, &f.REFL_RE, &f.REFL_IM, &f.SCAT_RE, &f.SCAT_IM})
    a->allocate(NX, NY);
  for (auto* a : {&f.FFTWORK, &f.SPEC2, &f.SPEC3, &f.FFTSAVE}) a->allocate(NX, NY);
  if (f.FAR_REDUCED) {
    f.FARBUF.allocate(1, 1);
    f.FARSAVE.allocate(1, 1);
  } else {
    f.FARBUF.allocate(static_cast<long>(PADF) * NX, static_cast<long>(PADF) * NY);
    f.FARSAVE.allocate(static_cast<long>(PADF) * NX, static_cast<long>(PADF) * NY);
  }

  Maps& m = s.maps;
  for (auto* a : {&m.SLOT_CUR, &m.SLOT_PREV, &m.SHAPE_MASK, &m.CUT_MASK}) a->allocate(NX, NY);
  m.MATMAP.allocate(NX, NY, qx::Range(0, NL + 1));
  if (s.run.MARGIN != 0)
    m.MRG_EXT.allocate(NX, NY, qx::Range(0, NL));
  else
    m.MRG_EXT.allocate(1, 1, 1);

  Results& r = s.results;
  const qx::Range steps(0, NZ);
  for (auto* a : {&r.ABS_STEP, &r.ABS_SUM, &r.INT_STEP}) a->allocate(NX, NY, steps);
  r.INT_PASS.allocate(2, NX, NY, steps);
  if (s.run.COHERENT == 1) {
    r.FLD_STORE.allocate(qx::Range(0, 2), NX, NY, steps);
    r.FLD_SUM.allocate(2, NX, NY, steps);
  } else {
    r.FLD_STORE.allocate(1, 1, 1, 1);
    r.FLD_SUM.allocate(1, 1, 1, 1);
  }
  r.REFL_STORE_RE.allocate(NX, NY, qx::Range(0, NZ + 1));
  r.REFL_STORE_IM.allocate(NX, NY, qx::Range(0, NZ + 1));
  r.FAR_SUM_F.allocate(NX, NY);
  r.FAR_SUM_B.allocate(NX, NY);
  r.BNDMASK.allocate(steps, qx::Range(0, NS), qx::Range(0, NS));
  r.PARTMARK.allocate(steps, qx::Range(0, NS));
  r.THINMARK.allocate(steps, qx::Range(0, NS));
  r.STEP_ABS.allocate(NPASS, steps);
  r.PASS_T.allocate(NPASS);
  for (auto* a : {&r.MAT_ABS, &r.MAT_ZFLOW1, &r.MAT_ZFLOW2})
    a->allocate(NPASS, qx::Range(0, NMAT), steps);
  r.MATREP.allocate(qx::Range(0, NPASS), qx::Range(0, NMAT), qx::Range(0, 2));
  r.MATREP_FLOW.allocate(NMAT, qx::Range(0, 2));
  r.MAT_REPLIST.allocate(NMAT);
}

}  // namespace

void ALLOCATE_RUN_ARRAYS(QxbState& s) {
  double per_step = 0, far = 0;
  double total = RUN_ARRAY_BYTES(s, &per_step, &far);
  const double limit = s.ctl.MEMORY_LIMIT > 0 ? s.ctl.MEMORY_LIMIT : machineMemory();
  // When the padded far-field grid does not fit, the far field is formed
  // line by line: one padded line per thread instead of the padded grid.
  s.fields.FAR_REDUCED = false;
  if (total > limit) {
    const double lines = 16.0 * s.run.PADF * std::max(s.grid.NX, s.grid.NY) * omp_get_max_threads();
    if (total - far + lines <= limit) {
      s.fields.FAR_REDUCED = true;
      total = total - far + lines;
      far = lines;
    }
  }
  s.ctl.ARRAY_BYTES = total;
  const double MB = 1024.0 * 1024.0;
  char line[160];
  std::snprintf(line, sizeof line,
                "  Run arrays: per-step %.1f MB, far field %.1f MB, in all %.1f MB", per_step / MB,
                far / MB, total / MB);
  s.ctl.report->line(line);
  const Header& h = s.hdr;
  auto mb = [&](double b) {
    char t[40];
    std::snprintf(t, sizeof t, "%.1f", b / MB);
    return std::string(t);
  };
  auto refuse = [&](const std::string& why) {
    throw qx::InputError(
        qx::qxbProfile().input_name, 5,
        "the run arrays of the grid " + std::to_string(s.grid.NX) + " x " +
            std::to_string(s.grid.NY) + " (ranges " + numberText(h.RANGE_X) + " / " +
            numberText(h.RANGE_Y) + " um, grid step " + numberText(h.GRID_REQ) + " um) over " +
            std::to_string(s.steps.NZSTEP + 1) + " z steps (DZ = " + numberText(h.DZ) +
            " um) need " + mb(total) + " MB, " + why);
  };
  const double far_points = static_cast<double>(s.run.PADF) * std::max(s.grid.NX, s.grid.NY);
  if (far_points > 2147483647.0) refuse("and the far-field grid does not fit 32-bit sizes");
  if (total > limit) refuse("more than the " + mb(limit) + " MB of memory");
  try {
    allocateAll(s);
  } catch (const std::bad_alloc&) {
    refuse("which cannot be allocated");
  } catch (const std::length_error&) {
    refuse("which cannot be allocated");
  }
}

}  // namespace qxb
