// The angular far-field file "360far.out", written once after the loop.
//
// Per angle, with theta-hat = (cos th cos ph, cos th sin ph, -sin th) and
// phi-hat = (-sin ph, cos ph, 0), every stored bin n gets the far field
//   FF_ETH = -(Z0 W.theta-hat + U.phi-hat),  FF_EPH = -Z0 W.phi-hat + U.theta-hat
// (U, W the accumulated surface integrals, widened to double; the results
// stored in single precision).  Over the used bins of the window the time
// derivatives d = (F(n + 1) - F(n)) S, S = 1 / (4 pi C_DT), the difference
// taken in single precision, give the ranges [min, max] of both
// components, each range starting at 0; the row value is
//   D = ((max dth - min dth)^2 + (max dph - min dph)^2) / N^2,
// N = FF_NWIN - FF_N0 + 1 (the planned step count plus one, squared in
// single precision).  A pulse uses the whole window FF_N0..FF_NWIN, a
// continuous wave the bins NSTEP - NPER + FF_N0 + 1 .. NSTEP + FF_N0.
//
// Records: the header "     Theta    Delta(E**2)", then per angle the
// angle in degrees (F10.1) and D (1PE15.6).  No end record.  With no
// angle or no step run the file holds the header only.
#include <algorithm>

#include "constants.h"
#include "far_field.h"
#include "fortran_format.h"
#include "loop_hooks.h"
#include "platform.h"

namespace qxf {

std::vector<FarRow> farRows(FarField& ff, int NANG, double FAR_PHI, int WAVE_KIND, int NSTEP,
                            int NPER) {
  using qx::qxf_const::DEG;
  using qx::qxf_const::PI;
  using qx::qxf_const::Z0;
  std::vector<FarRow> rows;
  const double S = 1 / (4 * PI * ff.C_DT);
  const float Nf = static_cast<float>(ff.FF_NWIN - ff.FF_N0 + 1);
  const double N2 = static_cast<double>(Nf * Nf);
  const double cph = std::cos(FAR_PHI), sph = std::sin(FAR_PHI);
  const long B0 = ff.FF_B0, B1 = ff.FF_B1;
  const int na = static_cast<int>(std::min<long>(NANG, ff.FF_ETH.extent(2) - 1));
  for (int a = 0; a <= na; ++a) {
    const double th = ff.FAR_ANG(a);
    const double cth = std::cos(th), sth = std::sin(th);
    const double et[3] = {cth * cph, cth * sph, -sth}, ep[3] = {-sph, cph, 0};
    for (long n = B0; n <= B1; ++n) {
      double U[3], W[3];
      for (int c = 0; c < 3; ++c) {
        U[c] = ff.FF_U[c](n, a);
        W[c] = ff.FF_W[c](n, a);
      }
      const double wt = W[0] * et[0] + W[1] * et[1] + W[2] * et[2];
      const double wp = W[0] * ep[0] + W[1] * ep[1] + W[2] * ep[2];
      const double ut = U[0] * et[0] + U[1] * et[1] + U[2] * et[2];
      const double up = U[0] * ep[0] + U[1] * ep[1] + U[2] * ep[2];
      ff.FF_ETH(n, a) = static_cast<float>(-(Z0 * wt + up));
      ff.FF_EPH(n, a) = static_cast<float>(-Z0 * wp + ut);
    }
    double tmax = 0, tmin = 0, pmax = 0, pmin = 0;
    for (long n = ff.FF_N0; n <= ff.FF_NWIN; ++n) {
      if (WAVE_KIND == 0 && (n < static_cast<long>(NSTEP) - NPER + ff.FF_N0 + 1 ||
                             n > static_cast<long>(NSTEP) + ff.FF_N0))
        continue;
      const float dt_f = ff.FF_ETH(n + 1, a) - ff.FF_ETH(n, a);
      const float dp_f = ff.FF_EPH(n + 1, a) - ff.FF_EPH(n, a);
      const double dt = static_cast<double>(dt_f) * S, dp = static_cast<double>(dp_f) * S;
      tmax = std::max(tmax, dt);
      tmin = std::min(tmin, dt);
      pmax = std::max(pmax, dp);
      pmin = std::min(pmin, dp);
    }
    const double D = ((tmax - tmin) * (tmax - tmin) + (pmax - pmin) * (pmax - pmin)) / N2;
    rows.push_back({th / DEG, D});
  }
  return rows;
}

std::string farRecords(const std::vector<FarRow>& rows) {
  std::string out = qx::fformat("(5X,A)", {"Theta    Delta(E**2)"});
  const qx::FortranFormat row("(F10.1,1PE15.6)");
  for (const FarRow& r : rows) {
    out += '\n';
    row.append(out, {r.theta_deg, r.D});
  }
  return out;
}

void FAR360(QxfState& s) {
  std::vector<FarRow> rows;
  if (s.set.NANG >= 0 && s.set.NSTEP > 0)
    rows = farRows(s.far, s.set.NANG, s.set.FAR_PHI, s.set.WAVE_KIND, s.set.NSTEP, s.set.NPER);
  qx::platform::replaceWith(s.path("360far.out"), farRecords(rows));
}

}  // namespace qxf
