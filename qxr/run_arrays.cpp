// Allocation of the run arrays of qxr, once the sizes are known (MX, MY,
// NX, NY, FX, FY, NL, NMAT, NZ).  Index ranges, first index fastest:
//   lateral grid     POSMAP, SHAPE_MASK, CUT_MASK, FFTWORK, FFTSAVE (NX, NY);
//                    MATMAP (0..NX+1, 0..NY+1, 0..NL+1);
//                    INTENSITY_MAP (4NX or 1, 4NY or 1; on a fine far grid
//                    the far field allocates the window alone);
//                    I_MAP, A_MAP (0..NX, 0..NY, -1..NZ+1);
//                    MRG_EXT (NX, NY, NL), one cell without a margin;
//                    FLD_A, FLD_B, FLD_C (1..2, NX, NY, 0..1)
//   orders           INC_SPEC, ORD_A1..3, ORD_B1..3 (-MX..MX, -MY..MY),
//                    EPS_COEF (-2MX..2MX, -2MY..2MY), ORD_POWER (.., 1..5);
//                    an absent axis gets the indices 0..1
//   layers           TUNE1..4, CW_START, CV_START, CS_START1, CS_START2,
//                    LAYER_KIND (NL); RATE1..4 (0..NL); BAL_WORK (2NL+5);
//                    MATFLOW (0..NL+1, 0..NMAT, 0..6)
//   materials        MATREP_FLOW (NMAT, 0..6), MAT_REPLIST (NMAT)
//   far field        FARBUF, FARSAVE (FX, FY)
// The harmonic mask HMASK is allocated by READ_INPUT itself.
#include "phases.h"
#include "results.h"

namespace qxr {

void ALLOCATE_RUN_ARRAYS(QxrState& s) {
  using qx::Range;
  const int NX = s.grid.NX, NY = s.grid.NY, NL = s.st.NL, NMAT = s.st.NMAT, NZ = s.slices.NZ;

  s.maps.POSMAP.allocate(Range(NX), Range(NY));
  s.maps.MATMAP.allocate(Range(0, NX + 1), Range(0, NY + 1), Range(0, NL + 1));
  s.fft.FFTWORK.allocate(Range(NX), Range(NY));
  s.fft.FFTSAVE.allocate(Range(NX), Range(NY));
  // A fine grid's far field allocates the window it writes (FRE_ORDERS).
  if (!FAR_WINDOW_ONLY(s.grid.FX, s.grid.FY))
    s.field.INTENSITY_MAP.allocate(Range(NX == 1 ? 1 : 4 * NX), Range(NY == 1 ? 1 : 4 * NY));
  s.field.A_MAP.allocate(Range(0, NX), Range(0, NY), Range(-1, NZ + 1));
  s.field.I_MAP.allocate(Range(0, NX), Range(0, NY), Range(-1, NZ + 1));
  if (s.hdr.MARGIN != 0)
    s.maps.MRG_EXT.allocate(Range(NX), Range(NY), Range(NL));
  else
    s.maps.MRG_EXT.allocate(Range(1), Range(1), Range(1));
  s.field.FLD_C.allocate(Range(2), Range(NX), Range(NY), Range(0, 1));
  s.field.FLD_B.allocate(Range(2), Range(NX), Range(NY), Range(0, 1));
  s.field.FLD_A.allocate(Range(2), Range(NX), Range(NY), Range(0, 1));
  s.maps.CUT_MASK.allocate(Range(NX), Range(NY));
  s.maps.SHAPE_MASK.allocate(Range(NX), Range(NY));
  s.orders.BAL_WORK.allocate(Range(2 * NL + 5));

  // Order ranges: -M..M along a present axis, 0..1 along an absent one.
  Range ox(-s.harm.MX, s.harm.MX), oy(-s.harm.MY, s.harm.MY), ex(-2 * s.harm.MX, 2 * s.harm.MX),
      ey(-2 * s.harm.MY, 2 * s.harm.MY);
  if (s.harm.MY == 0) {
    oy = Range(0, 1);
    ey = Range(0, 1);
  } else if (s.harm.MX == 0) {
    ox = Range(0, 1);
    ex = Range(0, 1);
  }
  s.orders.INC_SPEC.allocate(ox, oy);
  s.orders.ORD_B3.allocate(ox, oy);
  s.orders.ORD_B2.allocate(ox, oy);
  s.orders.ORD_B1.allocate(ox, oy);
  s.orders.ORD_A3.allocate(ox, oy);
  s.orders.ORD_A2.allocate(ox, oy);
  s.orders.ORD_A1.allocate(ox, oy);
  s.layers.EPS_COEF.allocate(ex, ey);
  s.orders.ORD_POWER.allocate(ox, oy, Range(1, 5));

  s.stores.TUNE4.allocate(Range(NL));
  s.stores.TUNE3.allocate(Range(NL));
  s.stores.TUNE2.allocate(Range(NL));
  s.stores.TUNE1.allocate(Range(NL));
  s.stores.RATE4.allocate(Range(0, NL));
  s.stores.RATE3.allocate(Range(0, NL));
  s.stores.RATE2.allocate(Range(0, NL));
  s.stores.RATE1.allocate(Range(0, NL));
  s.stores.CW_START.allocate(Range(NL));
  s.stores.CV_START.allocate(Range(NL));
  s.stores.CS_START1.allocate(Range(NL));
  s.stores.CS_START2.allocate(Range(NL));
  s.layers.LAYER_KIND.allocate(Range(NL));
  s.balance.MATFLOW.allocate(Range(0, NL + 1), Range(0, NMAT), Range(0, 6));
  s.balance.MATREP_FLOW.allocate(Range(NMAT), Range(0, 6));
  s.balance.MAT_REPLIST.allocate(Range(NMAT));
  if (!FAR_WINDOW_ONLY(s.grid.FX, s.grid.FY)) {  // a fine grid transforms only the window
    s.fft.FARBUF.allocate(Range(s.grid.FX), Range(s.grid.FY));
    s.fft.FARSAVE.allocate(Range(s.grid.FX), Range(s.grid.FY));
  }
}

}  // namespace qxr
