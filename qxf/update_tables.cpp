// Lookup data of the field updates, made once before the time loop.
//
// The coefficient rows are copied into 256-entry tables indexed by the
// signed byte of a material map (an electric entry -m of a dispersive
// material takes the row of m), so that an update reads one byte and
// three table entries per position.  The dispersive cells of each
// electric component inside its update ranges are listed once, in walk
// order (x fastest, then y, then z), with their element offset (the
// field arrays and the maps share one layout), their number in the pole
// states and their material.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "stepping.h"

namespace qxf {

NodeBox updateBox(const Grid& g) { return numberingBox(g); }

namespace {

void fill(ByteTable& t, const qx::FArray<double, 1>& row, int NMAT) {
  for (int b = -128; b <= 127; ++b) {
    const int m = std::abs(b);
    t.v[static_cast<std::uint8_t>(static_cast<std::int8_t>(b))] = m <= NMAT ? row(m) : 0.0;
  }
}

// Ranges of electric component c inside box b, as the update walks them.
void eRanges(int c, Model M, const NodeBox& b, int& x0, int& x1, int& y0, int& y1, int& z0,
             int& z1) {
  x0 = b.X0 + (c == 0 ? 0 : 1);
  x1 = b.X1 - 1;
  y0 = b.Y0 + (c == 1 ? 0 : 1);
  y1 = b.Y1 - 1;
  z0 = b.Z0 + (c == 2 ? 0 : 1);
  z1 = b.Z1 - 1;
  if (M == Model::XZ) y0 = y1 = 1;
  if (M == Model::YZ) x0 = x1 = 1;
}

}  // namespace

void prepareUpdates(const Grid& g, const Media& md, double DT, Stepping& t) {
  const int NMAT = md.st.NMAT;
  fill(t.CA[0], md.CA_EX, NMAT);
  fill(t.CA[1], md.CA_EY, NMAT);
  fill(t.CA[2], md.CA_EZ, NMAT);
  fill(t.CB1[0], md.CBY_EX, NMAT);
  fill(t.CB2[0], md.CBZ_EX, NMAT);
  fill(t.CB1[1], md.CBX_EY, NMAT);
  fill(t.CB2[1], md.CBZ_EY, NMAT);
  fill(t.CB1[2], md.CBX_EZ, NMAT);
  fill(t.CB2[2], md.CBY_EZ, NMAT);
  fill(t.DA[0], md.DA_HX, NMAT);
  fill(t.DA[1], md.DA_HY, NMAT);
  fill(t.DA[2], md.DA_HZ, NMAT);
  fill(t.DB1[0], md.DBY_HX, NMAT);
  fill(t.DB2[0], md.DBZ_HX, NMAT);
  fill(t.DB1[1], md.DBZ_HY, NMAT);
  fill(t.DB2[1], md.DBX_HY, NMAT);
  fill(t.DB1[2], md.DBX_HZ, NMAT);
  fill(t.DB2[2], md.DBY_HZ, NMAT);

  t.FZ.allocate(qx::Range(0, g.NZ));
  for (int k = 0; k <= g.NZ; ++k) t.FZ(k) = g.DZ / g.DZK(k);

  const bool poles = md.POLE_A.extent(1) > 1 || md.POLE_A.extent(2) > 1;
  t.EXPA.allocate(qx::Range(0, NMAT), qx::Range(1, MAX_POLE_TERMS));
  if (poles)
    for (int m = 1; m <= NMAT; ++m)
      for (int p = 1; p <= md.NPOLE(m); ++p) t.EXPA(m, p) = std::exp(md.POLE_A(m, p) * DT);

  const Model M = g.model();
  const NodeBox b = updateBox(g);
  const GridArray<std::int8_t>* maps[3] = {&md.MATEX, &md.MATEY, &md.MATEZ};
  const GridArray<std::int32_t>* idx[3] = {&md.DIDX_EX, &md.DIDX_EY, &md.DIDX_EZ};
  for (int c = 0; c < 3; ++c) {
    t.DLIST[c].clear();
    int x0, x1, y0, y1, z0, z1;
    eRanges(c, M, b, x0, x1, y0, y1, z0, z1);
    for (int k = z0; k <= z1; ++k)
      for (int j = y0; j <= y1; ++j)
        for (int i = x0; i <= x1; ++i) {
          const int v = (*maps[c])(i, j, k);
          if (v >= 0) continue;
          const long off = static_cast<long>(&(*maps[c])(i, j, k) - maps[c]->data());
          t.DLIST[c].push_back({off, (*idx[c])(i, j, k), -v});
        }
    t.PSUM[c].assign(std::max<std::size_t>(t.DLIST[c].size(), 1), 0.0);
  }
}

}  // namespace qxf
