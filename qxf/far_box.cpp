// The far-field box and its time bins, set once before the time loop.
//
// Each face of a present axis lies FAR_MARGIN cells inside the region box;
// along an absent axis the box spans nodes 1 and 2.  The centre is the
// node halfway between the faces, rounded down.  The nominal bins come
// from the distance r (in steps of C_DT) between the centre and the lower
// corner: FF_N0 = BIN_FLOOR(1 - r), FF_N1 = BIN_FLOOR(1.5 + r) + NSTEP,
// FF_NWIN = FF_N0 + NSTEP.  A face cell can lie farther from the centre
// along an observation direction than that corner (an odd cell count puts
// the upper face a cell farther out, and in the y-z model the azimuth of
// 90 degrees leaves a small x part of rhat against the 1 m step of the
// absent axis), so the bins are stored over the largest |rhat . r'| of the
// box over all angles plus two bins at both ends.
#include <algorithm>
#include <cmath>
#include <string>

#include "constants.h"
#include "far_field.h"
#include "input_error.h"
#include "loop_hooks.h"

namespace qxf {

FarBox farBox(Model m, const int R0[3], const int R1[3], const double step[3], double C0, double DT,
              int NSTEP, const qx::FArray<double, 1>& FAR_ANG, int NANG, double FAR_PHI) {
  FarBox b;
  int lo[3], hi[3], c[3];
  const bool present[3] = {hasX(m), hasY(m), true};
  for (int ax = 0; ax < 3; ++ax) {
    lo[ax] = present[ax] ? R0[ax] + FAR_MARGIN : 1;
    hi[ax] = present[ax] ? R1[ax] - FAR_MARGIN : 2;
    c[ax] = (lo[ax] + hi[ax]) / 2;
  }
  b.I1 = lo[0], b.I2 = hi[0], b.IC = c[0];
  b.J1 = lo[1], b.J2 = hi[1], b.JC = c[1];
  b.K1 = lo[2], b.K2 = hi[2], b.KC = c[2];
  b.C_DT = C0 * DT;

  double d2 = 0;
  for (int ax = 0; ax < 3; ++ax) {
    const double d = static_cast<double>(lo[ax] - c[ax]) * step[ax];
    d2 += d * d;
  }
  const double r = std::sqrt(d2) / b.C_DT;
  b.N0 = static_cast<int>(BIN_FLOOR(1 - r));
  b.N1 = static_cast<int>(BIN_FLOOR(1.5 + r) + NSTEP);
  b.NWIN = b.N0 + NSTEP;

  // Largest |rhat . r'| over the box: for each angle the sum over the axes
  // of the larger end of |rhat_c x'_c|, x'_c running over the box.
  const double cp = std::cos(FAR_PHI), sp = std::sin(FAR_PHI);
  double reach = 0;
  for (int a = 0; a <= NANG; ++a) {
    const double th = FAR_ANG(a);
    const double rh[3] = {std::sin(th) * cp, std::sin(th) * sp, std::cos(th)};
    double sum = 0;
    for (int ax = 0; ax < 3; ++ax) {
      const double e0 = std::fabs(rh[ax] * (lo[ax] - c[ax]) * step[ax]);
      const double e1 = std::fabs(rh[ax] * (hi[ax] - c[ax]) * step[ax]);
      sum += std::max(e0, e1);
    }
    reach = std::max(reach, sum);
  }
  const double q = std::ceil(reach / b.C_DT);
  const long b0 = std::min<long>(b.N0, -static_cast<long>(q) - 2);
  long b1 = std::max<long>(b.N1, static_cast<long>(b.NWIN) + 1);
  b1 = std::max<long>(b1, static_cast<long>(NSTEP) + static_cast<long>(q) + 2);
  b.B0 = static_cast<int>(b0);
  b.B1 = static_cast<int>(std::max(b1, b0 - 1));
  return b;
}

int farBoxTooNarrow(Model m, const int R0[3], const int R1[3]) {
  const bool present[3] = {hasX(m), hasY(m), true};
  for (int ax = 0; ax < 3; ++ax)
    if (present[ax] && R1[ax] - R0[ax] < 2 * FAR_MARGIN + 1) return ax;
  return -1;
}

FarBox farBoxOf(const FarField& ff) {
  FarBox b;
  b.I1 = ff.HB_I1, b.I2 = ff.HB_I2, b.J1 = ff.HB_J1, b.J2 = ff.HB_J2, b.K1 = ff.HB_K1,
  b.K2 = ff.HB_K2;
  b.IC = ff.HB_IC, b.JC = ff.HB_JC, b.KC = ff.HB_KC;
  b.C_DT = ff.C_DT;
  b.N0 = ff.FF_N0, b.N1 = ff.FF_N1, b.NWIN = ff.FF_NWIN;
  b.B0 = ff.FF_B0, b.B1 = ff.FF_B1;
  return b;
}

void FAR_SET(QxfState& s) {
  const Grid& g = s.grid;
  const SetupValues& h = s.set;
  FarField& ff = s.far;
  const Model m = g.model();
  const int R0[3] = {g.RX0, g.RY0, g.RZ0}, R1[3] = {g.RX1, g.RY1, g.RZ1};
  const int narrow = farBoxTooNarrow(m, R0, R1);
  if (narrow >= 0) {
    static const char* const axis[3] = {"x", "y", "z"};
    static const char* const cause[3] = {"the window width WDX over DX",
                                         "the window width WDY over DX",
                                         "the stack thickness over DZ"};
    throw qx::InputError("qxf.dat", 11,
                         std::string("the far field is on, but the region box spans ") +
                             std::to_string(R1[narrow] - R0[narrow]) + " cells along " +
                             axis[narrow] + " (" + cause[narrow] + "); the far-field box lies " +
                             std::to_string(FAR_MARGIN) + " cells inside it and needs at least " +
                             std::to_string(2 * FAR_MARGIN + 1));
  }
  const double step[3] = {g.DX, g.DY, g.DZ};
  const FarBox b =
      farBox(m, R0, R1, step, qx::qxf_const::C0, h.DT, h.NSTEP, ff.FAR_ANG, h.NANG, h.FAR_PHI);
  ff.HB_I1 = b.I1, ff.HB_I2 = b.I2, ff.HB_J1 = b.J1, ff.HB_J2 = b.J2, ff.HB_K1 = b.K1,
  ff.HB_K2 = b.K2;
  ff.HB_IC = b.IC, ff.HB_JC = b.JC, ff.HB_KC = b.KC;
  ff.C_DT = b.C_DT;
  ff.FF_N0 = b.N0, ff.FF_N1 = b.N1, ff.FF_NWIN = b.NWIN;
  ff.FF_B0 = b.B0, ff.FF_B1 = b.B1;
  const qx::Range bins(b.B0, b.B1), angles(0, std::max(h.NANG, -1));
  for (auto& a : ff.FF_W) a.allocate(bins, angles);
  for (auto& a : ff.FF_U) a.allocate(bins, angles);
  ff.FF_ETH.allocate(bins, angles);
  ff.FF_EPH.allocate(bins, angles);
}

}  // namespace qxf
