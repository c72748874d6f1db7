// Set-up of the absorbing blocks.
//
// Boxes: with the region box clipped to the grid (XA = max(RX0, 0),
// XB = min(RX1, NX), and so on), block -x spans x 0..XA, +x XB..NX, -y
// 0..YA, +y YB..NY, -z 0..ZA, +z ZB..NZ, each over the whole grid along its
// other two axes (slabBox); the absent axis of a two-dimensional model is
// 1..1 and its two blocks are not built.  A side without absorbing cells
// (periodic, or NPML = 0) gets a block one node plane thick, whose walks
// are empty.
//
// Per block: the twelve split parts over the box, all zero (real in a run
// with real fields, else complex); the dispersive
// E cells numbered per component in walk order (Ex, then Ey, then Ez; k,
// then j, then i; the cells the E update visits:
//   Ex  x I0..I1-1,   y J0+1..J1-1, z K0+1..K1-1
//   Ey  x I0+1..I1-1, y J0..J1-1,   z K0+1..K1-1
//   Ez  x I0+1..I1-1, y J0+1..J1-1, z K0..K1-1),
// the numbers running on through the blocks in face order, a cell in two
// blocks numbered in each; and for each numbered cell of material m and
// each pole l the pole factors of its two parts, column n:
//   PMLPC (4c + 2p)     = POLE_C1(m, l, 0) + sigma POLE_C1(-m, l, 0)  (previous value)
//   PMLPC (4c + 2p + 1) = POLE_C2(m, l, 0) + sigma POLE_C2(-m, l, 0)  (current value)
// with sigma the part's graded conductivity at the cell; a material graded
// in displacement form (pml_profile.cpp) keeps the tables of the metal
// alone (sigma = 0 in these sums), and each of its numbered cells a split
// displacement PMLD per part, zero at the start.
#include <algorithm>

#include "pml.h"

namespace qxf {

namespace {

// The cells of component c that the E update of box b visits.
NodeBox eWalk(int c, const NodeBox& b, Model m) {
  NodeBox w{b.X0 + (c == 0 ? 0 : 1), b.X1 - 1, b.Y0 + (c == 1 ? 0 : 1), b.Y1 - 1,
            b.Z0 + (c == 2 ? 0 : 1), b.Z1 - 1};
  if (m == Model::XZ) w.Y0 = w.Y1 = 1;
  if (m == Model::YZ) w.X0 = w.X1 = 1;
  return w;
}

}  // namespace

PmlStatus ADDPML(PmlBlock& B, const NodeBox& box, const PmlSetupInputs& in, PmlBlocks& pb,
                 int cnt[3]) {
  const Grid& g = *in.grid;
  const Model model = g.model();
  B.I0 = box.X0;
  B.I1 = box.X1;
  B.J0 = box.Y0;
  B.J1 = box.Y1;
  B.K0 = box.Z0;
  B.K1 = box.Z1;
  const qx::Range ri(box.X0, box.X1), rj(box.Y0, box.Y1), rk(box.Z0, box.Z1);
  B.allocateParts(in.REAL);
  const GridArray<std::int8_t>* maps[3] = {in.MATEX, in.MATEY, in.MATEZ};
  for (int c = 0; c < 3; ++c) {
    GridArray<std::int32_t>& num = B.pnum(c);
    if (pb.SLAB_CNT[c] > 0)
      num.allocate(ri, rj, rk);
    else
      num.release();
    const NodeBox w = eWalk(c, box, model);
    for (int k = w.Z0; k <= w.Z1; ++k)
      for (int j = w.Y0; j <= w.Y1; ++j)
        for (int i = w.X0; i <= w.X1; ++i) {
          const int mc = (*maps[c])(i, j, k);
          if (mc >= 0) continue;
          const int m = -mc;
          if (cnt[c] >= pb.SLAB_CNT[c]) return PmlStatus::CountMismatch;
          const int n = ++cnt[c];
          num(i, j, k) = n;
          if (!hasPoleTables(in, m)) continue;
          const int pos[3] = {i, j, k};
          for (int p = 0; p < 2; ++p) {
            const int a = partAxis(c, p);
            const double sigma = pb.DFORM(m) ? 0.0 : partSigma(g, in.NPML, a, pos[a], false);
            auto& pc1 = pb.PMLPC[static_cast<std::size_t>(4 * c + 2 * p)];
            auto& pc2 = pb.PMLPC[static_cast<std::size_t>(4 * c + 2 * p + 1)];
            for (int l = 1; l <= (*in.NPOLE)(m); ++l) {
              pc1(l, n) = (*in.POLE_C1)(m, l, 0) + sigma * (*in.POLE_C1)(-m, l, 0);
              pc2(l, n) = (*in.POLE_C2)(m, l, 0) + sigma * (*in.POLE_C2)(-m, l, 0);
            }
          }
        }
  }
  B.built = true;
  return PmlStatus::Ok;
}

PmlStatus PML_SET(const PmlSetupInputs& in, PmlBlocks& pb) {
  const Grid& g = *in.grid;
  pmlFactorTables(in, pb);
  for (int q = 0; q < 6; ++q)
    pb.PMLD[static_cast<std::size_t>(q)].allocate(std::max(pb.SLAB_CNT[q / 2], 1));
  int cnt[3] = {0, 0, 0};
  PmlStatus st = PmlStatus::Ok;
  for (Face f : ALL_FACES) {
    PmlBlock& B = pb.block(f);
    B.built = false;
    if (!modelHasFace(g.model(), f) || st != PmlStatus::Ok) continue;
    st = ADDPML(B, slabBox(f, g), in, pb, cnt);
  }
  pb.DCNT_EX = cnt[0];
  pb.DCNT_EY = cnt[1];
  pb.DCNT_EZ = cnt[2];
  return st;
}

PmlSetupInputs pmlSetupInputs(const QxfState& s, const qx::FArray<double, 1>& EPS_INF,
                              const qx::FArray<double, 1>& EPS_RE0) {
  const Media& md = s.media;
  PmlSetupInputs in;
  in.grid = &s.grid;
  in.NPML = s.set.NPML;
  in.REAL = s.fields.REAL;
  in.NMAT = md.st.NMAT;
  in.DT = s.set.DT;
  in.MATEX = &md.MATEX;
  in.MATEY = &md.MATEY;
  in.MATEZ = &md.MATEZ;
  in.MATHX = &md.MATHX;
  in.MATHY = &md.MATHY;
  in.MATHZ = &md.MATHZ;
  in.EPS_M = &md.EPS_M;
  in.MU_M = &md.MU_M;
  in.NPOLE = &md.NPOLE;
  in.POLE_S1 = &md.POLE_S1;
  in.POLE_S2 = &md.POLE_S2;
  in.POLE_C1 = &md.POLE_C1;
  in.POLE_C2 = &md.POLE_C2;
  in.EPS_INF = &EPS_INF;
  in.EPS_RE0 = &EPS_RE0;
  in.MAT_CODE = &md.st.MAT_CODE;
  return in;
}

PmlStepInputs pmlStepInputs(QxfState& s) {
  Media& md = s.media;
  Fields& f = s.fields;
  PmlStepInputs in;
  in.model = s.grid.model();
  if (f.REAL) {
    in.EXR = &f.RE.EX;
    in.EYR = &f.RE.EY;
    in.EZR = &f.RE.EZ;
    in.HXR = &f.RE.HX;
    in.HYR = &f.RE.HY;
    in.HZR = &f.RE.HZ;
  } else {
    in.EX = &f.CX.EX;
    in.EY = &f.CX.EY;
    in.EZ = &f.CX.EZ;
    in.HX = &f.CX.HX;
    in.HY = &f.CX.HY;
    in.HZ = &f.CX.HZ;
  }
  in.MATEX = &md.MATEX;
  in.MATEY = &md.MATEY;
  in.MATEZ = &md.MATEZ;
  in.MATHX = &md.MATHX;
  in.MATHY = &md.MATHY;
  in.MATHZ = &md.MATHZ;
  in.NMAT = md.st.NMAT;
  in.NPOLE = &md.NPOLE;
  in.POLE_A = &md.POLE_A;
  in.DT = s.set.DT;
  in.DZ = s.grid.DZ;
  in.DZK = &s.grid.DZK;
  in.KSRC = s.set.KSRC;
  return in;
}

}  // namespace qxf
