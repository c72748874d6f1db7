// FAR: the far field of the light leaving the last step of a pass.
//
// The propagating part FPROP of the field after the last step (the
// evanescent part does not enter) is padded PADF times along each present
// axis, transformed, and the central NX x NY directions are kept; the
// intensity of every direction that propagates in the exit medium of its
// cell is added to FAR_SUM_F (code 1, forward passes) or FAR_SUM_B (code 2,
// backward passes).  In coherent mode only the last two passes take part.
// The last pass of each direction (pass >= NPASS - 1) writes its sum as one
// block of "i_far.out"; with NPASS odd and at least 3 the backward block so
// comes first.  A field without power adds nothing and writes nothing.
// DX, DY are left holding the direction steps of the far field.
#include "far_field.h"
#include "input_error.h"
#include "parallel.h"
#include "phases.h"
#include "platform.h"
#include "structure.h"

namespace qxb {

void FAR(QxbState& s, int code, int step, int pass) {
  if (s.run.COHERENT == 1 && pass < s.run.NPASS - 1) return;
  const int L = s.steps.STEP_LAYER(step);
  Fields& f = s.fields;
  Grid& g = s.grid;
  const int NX = g.NX, NY = g.NY, PADF = s.run.PADF;

  // Field and its power (fixed-order row sums).
  std::vector<double> rows(static_cast<std::size_t>(NY), 0.0);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NX) * NY))
  for (int j = 1; j <= NY; ++j) {
    double r = 0;
    for (int i = 1; i <= NX; ++i) {
      f.WORK_RE(i, j) = f.FPROP_RE(i, j);
      f.WORK_IM(i, j) = f.FPROP_IM(i, j);
      r += f.FPROP_RE(i, j) * f.FPROP_RE(i, j) + f.FPROP_IM(i, j) * f.FPROP_IM(i, j);
    }
    rows[static_cast<std::size_t>(j - 1)] = r;
  }
  double S = 0;
  for (double r : rows) S += r;
  if (S == 0) return;

  SET_DXDY(s);
  const int status =
      f.FAR_REDUCED
          ? farWindowLines(f.WORK_RE.data(), f.WORK_IM.data(), NX, NY, PADF, f.FFTWORK.data(),
                           f.WORK_RE.data(), f.WORK_IM.data())
          : farWindowFull(f.WORK_RE.data(), f.WORK_IM.data(), NX, NY, PADF, s.run.kind, f.FARBUF,
                          f.FARSAVE, f.PLAN_FAR, f.WORK_RE.data(), f.WORK_IM.data());
  if (status != 0)
    throw qx::RunTimeError(" *** run-time error: the far-field transform cannot be made");
  g.DX = s.run.LAMBDA / (g.DX * PADF * NX);
  g.DY = s.run.LAMBDA / (g.DY * PADF * NY);

  // Exit medium of every slot of the last step's layer.
  int slot_mat[qx::MAX_LIST + 1];
  for (int k = 0; k <= qx::MAX_LIST; ++k) {
    if (L == 0) {
      slot_mat[k] = s.run.MAT_TOP;
      continue;
    }
    const int e = k == 0 ? 0 : s.layers.LAYER_ELEM(k, L);
    slot_mat[k] = (e >= 1 && e <= s.st.NELEM) ? s.st.EL_MAT(e) : s.st.LAY_BG(L);
  }
  FarIntensityInput in;
  in.NX = NX;
  in.NY = NY;
  in.IC = g.IC;
  in.JC = g.JC;
  in.DXF = g.DX;
  in.DYF = g.DY;
  in.x_present = g.DX_UM != 0;
  in.y_present = g.DY_UM != 0;
  in.slot = s.maps.SLOT_CUR.data();
  in.slot_mat = slot_mat;
  in.MAT_N = &s.st.MAT_N(0);
  Results& r = s.results;
  double* sum = code == 1 ? r.FAR_SUM_F.data() : r.FAR_SUM_B.data();
  int mx = 0, my = 0;
  farIntensity(in, f.WORK_RE.data(), f.WORK_IM.data(), sum, &mx, &my);

  r.FAR_N1 = farBlockSize(mx);
  r.FAR_N2 = farBlockSize(my);
  r.FAR_I1 = g.IC - r.FAR_N1 / 2;
  r.FAR_I2 = r.FAR_I1 + r.FAR_N1 - 1;
  r.FAR_J1 = g.JC - r.FAR_N2 / 2;
  r.FAR_J2 = r.FAR_J1 + r.FAR_N2 - 1;
  if (pass < s.run.NPASS - 1) return;

  FarBlockWindow w{r.FAR_N1, r.FAR_N2, r.FAR_I1, r.FAR_I2, r.FAR_J1, r.FAR_J2};
  qx::platform::appendTo(s.path("i_far.out"), farBlockText(sum, NX, w, s.run.kind, s.run.DIGITS));
}

}  // namespace qxb
