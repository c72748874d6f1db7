// CUT: the incident field of the run.  The beam of MEN goes to the
// spectrum (forward transform; DX, DY become the steps of the direction
// sines a = kx / K0, b = ky / K0), every sample outside the cone of the
// top medium (n_top^2 < a^2 + b^2) is removed, the rest is scaled to unit
// power, and the backward transform gives FPROP.  PK = PK0 is its peak
// intensity.  Then the run header and the head of the step table.
#include <cmath>
#include <vector>

#include "beam_kernels.h"
#include "fortran_format.h"
#include "input_error.h"
#include "number_text.h"
#include "parallel.h"
#include "phases.h"
#include "profile.h"
#include "report.h"
#include "field_pairs.h"

namespace qxb {

const char* const STEP_HEAD =
    "      Step Layer        z(um)  neff    pk/pk0 Transmitted Reflected  Absorbed Scattered     "
    "Total   Compens";

namespace {

void transformWork(QxbState& s, qx::Transform2D& plan) {
  Fields& F = s.fields;
  EXCG(F.WORK_RE, F.WORK_IM, F.FFTWORK);
  plan.shifted(F.FFTSAVE);
  s.grid.DX = s.run.LAMBDA / (s.grid.DX * s.grid.NX);
  s.grid.DY = s.run.LAMBDA / (s.grid.DY * s.grid.NY);
  unpackScaled(F.FFTWORK, F.WORK_RE, F.WORK_IM);
}

// FPROP := WORK; the peak of |FPROP|^2 (row maxima, then the rows).
double storeAndPeak(Fields& F, long NX, long NY) {
  std::vector<double> rows(static_cast<std::size_t>(NY), 0.0);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(NX * NY))
  for (long j = 1; j <= NY; ++j) {
    double pk = 0;
    for (long i = 1; i <= NX; ++i) {
      F.FPROP_RE(i, j) = F.WORK_RE(i, j);
      F.FPROP_IM(i, j) = F.WORK_IM(i, j);
      const double v = F.FPROP_RE(i, j) * F.FPROP_RE(i, j) + F.FPROP_IM(i, j) * F.FPROP_IM(i, j);
      if (v > pk) pk = v;
    }
    rows[static_cast<std::size_t>(j - 1)] = pk;
  }
  double pk = 0;
  for (double v : rows)
    if (v > pk) pk = v;
  return pk;
}

}  // namespace

std::string RUN_HEADER(const QxbState& s) {
  const Grid& g = s.grid;
  const double E6 = s.run.UM_INV;
  const double ztot = s.st.NL >= 1 ? s.layers.ZCUM(s.st.NL) : 0.0;
  return qx::fformat(
             "(4X,'Analyzed range(x/y/z)=',F7.2,'/',F7.2,'/',F7.2,'(um)',/,"
             "4X,'Grid size (dx/dy/dz) =',F7.4,'/',F7.4,'/',F7.4,'(um), m=',I2,/,"
             "4X,'Lamda=',F6.3,'(um), Source-size=',F7.2,'/',F7.2,'(um)',', pk0=',1P,E11.4,3X)",
             {(g.NX - 1) * g.DX * E6, (g.NY - 1) * g.DY * E6, ztot * E6, g.DX * E6, g.DY * E6,
              s.run.DZ * E6, g.MEXP, s.run.LAMBDA * E6, s.run.SRC_WX * E6, s.run.SRC_WY * E6,
              s.beam.PK0}) +
         "\n" + STEP_HEAD;
}

void CUT(QxbState& s) {
  Fields& F = s.fields;
  transformWork(s, F.PLAN_FWD);
  const double n_top = s.st.MAT_N(s.run.MAT_TOP);
  s.beam.PWR_T = cutToCone(pointsOf(s.grid), n_top, F.WORK_RE, F.WORK_IM);
  if (!(s.beam.PWR_T > 0)) {
    const Header& h = s.hdr;
    throw qx::InputError(
        qx::qxbProfile().input_name, 9,
        "the beam (widths " + numberText(h.SRC_WX) + " / " + numberText(h.SRC_WY) + " um, centre " +
            numberText(h.X0) + " / " + numberText(h.Y0) +
            " um) has no power on the grid in directions that propagate in the top medium");
  }
  scalePair(1 / std::sqrt(s.beam.PWR_T), F.WORK_RE, F.WORK_IM);
  transformWork(s, F.PLAN_BWD);
  s.beam.PK = s.beam.PK0 = storeAndPeak(F, s.grid.NX, s.grid.NY);
  s.ctl.report->lines(RUN_HEADER(s));
}

}  // namespace qxb
