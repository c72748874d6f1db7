// MEN: the incident beam on the lateral grid, left in WORK.
//
// The profile (cosine fall-off to the edge intensity, rectangular or
// elliptic outline) is placed at the beam centre (X0, Y0) and scaled by the
// power of the centred profile.  A z shift or a tilt takes the field to the
// angular grid by the backward transform; there the coordinates of a cell
// are BEAM_REF_Z = Z0 times the direction sines of its plane wave, and the
// spherical phases of -Z0 and Z0 + BEAM_ZSHIFT move the beam along z by
// the path difference |K0| (L(Z0 + shift) - L(Z0)).  The forward transform
// brings it back, and the tilt multiplies by
// exp(i K0 n_top sin(THETA) (x cos PHI + y sin PHI)).  Each transform is
// bracketed by the half shift and scaled by 1 / sqrt(NX NY).
#include <cmath>

#include "beam_kernels.h"
#include "phases.h"
#include "field_pairs.h"

namespace qxb {

namespace {
// The bracketed transform of WORK, with DX, DY turned into the steps of
// the other domain by dx := lambda f / (dx N).
void transformWork(QxbState& s, qx::Transform2D& plan, double f) {
  Fields& F = s.fields;
  EXCG(F.WORK_RE, F.WORK_IM, F.FFTWORK);
  plan.shifted(F.FFTSAVE);
  s.grid.DX = s.run.LAMBDA * f / (s.grid.DX * s.grid.NX);
  s.grid.DY = s.run.LAMBDA * f / (s.grid.DY * s.grid.NY);
  unpackScaled(F.FFTWORK, F.WORK_RE, F.WORK_IM);
}
}  // namespace

void MEN(QxbState& s) {
  const RunValues& r = s.run;
  Beam& b = s.beam;
  b.EDGE_EXP_X = (2 / r.PI) * std::acos(std::sqrt(r.SRC_EDGE_X));
  b.EDGE_EXP_Y = static_cast<float>((2 / r.PI) * std::acos(std::sqrt(r.SRC_EDGE_Y)));
  BeamShape shape;
  shape.WX = r.SRC_WX;
  shape.WY = r.SRC_WY;
  shape.EX = b.EDGE_EXP_X;
  shape.EY = b.EDGE_EXP_Y;
  shape.ellipse = r.SRC_ELLIPSE != 0 && s.grid.DX_UM * s.grid.DY_UM != 0;
  fillBeamProfile(shape, pointsOf(s.grid), r.X0, r.Y0, s.fields.WORK_RE, s.fields.WORK_IM);
  if (r.THETA == 0 && r.BEAM_ZSHIFT == 0) return;

  const double Z0 = r.BEAM_REF_Z;
  transformWork(s, s.fields.PLAN_BWD, Z0);
  sphericalPhase(pointsOf(s.grid), Z0, -Z0, r.K0, s.fields.WORK_RE, s.fields.WORK_IM);
  sphericalPhase(pointsOf(s.grid), Z0, Z0 + r.BEAM_ZSHIFT, r.K0, s.fields.WORK_RE,
                 s.fields.WORK_IM);
  transformWork(s, s.fields.PLAN_FWD, Z0);
  const double n_top = s.st.MAT_N(r.MAT_TOP);
  tiltPhase(pointsOf(s.grid), r.K0 * n_top * std::sin(r.THETA), r.PHI, s.fields.WORK_RE,
            s.fields.WORK_IM);
}

}  // namespace qxb
