// Layer rasteriser; see raster.h.
//
// Every cell step (clearing, mask set-up, painting, complement, the final
// position update) is one parallel loop over the rows of the window with a
// static split; the steps follow each other strictly.
#include "raster.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "outline_paint.h"
#include "parallel.h"
#include "shapes.h"

namespace qx {

namespace {

using ByteMap = FArray<std::int8_t, 2>;

constexpr double MIN_SIZE = 1e-10;  // metres; smaller parametric elements paint nothing (qxr)
constexpr long SHAPE_TEST_WORK = 16;

void requireWindow(const RasterGrid& g, const ByteMap& m, const char* name) {
  if (g.WIN_I1 > g.WIN_I2 || g.WIN_J1 > g.WIN_J2) return;
  if (m.empty() || g.WIN_I1 < m.lo(1) || g.WIN_I2 > m.hi(1) || g.WIN_J1 < m.lo(2) ||
      g.WIN_J2 > m.hi(2))
    throw std::out_of_range(std::string("raster window outside the map ") + name);
}

// Cells of the window: the loops over it use a team only when it is large.
long windowCells(const RasterGrid& g) {
  return static_cast<long>(g.WIN_I2 - g.WIN_I1 + 1) * (g.WIN_J2 - g.WIN_J1 + 1);
}

void fillWindow(const RasterGrid& g, ByteMap& m, std::int8_t v) {
#pragma omp parallel for schedule(static) if (parallelWorth(windowCells(g)))
  for (int j = g.WIN_J1; j <= g.WIN_J2; ++j)
    for (int i = g.WIN_I1; i <= g.WIN_I2; ++i) m(i, j) = v;
}

// 1 becomes 0, anything else 1.
void complementWindow(const RasterGrid& g, ByteMap& m) {
#pragma omp parallel for schedule(static) if (parallelWorth(windowCells(g)))
  for (int j = g.WIN_J1; j <= g.WIN_J2; ++j)
    for (int i = g.WIN_I1; i <= g.WIN_I2; ++i) m(i, j) = m(i, j) == 1 ? 0 : 1;
}

template <class T>
T tableAt(const FArray<T, 1>& a, long r) {
  if (a.empty() || r < a.lo(1) || r > a.hi(1)) return T();
  return a(r);
}

ShapeRecord elementRecord(const Structure& st, long r) {
  ShapeRecord rec;
  rec.kind = tableAt(st.EL_KIND, r);
  rec.sub = tableAt(st.EL_SUB, r);
  rec.ang = tableAt(st.EL_ANG, r);
  rec.PX = tableAt(st.EL_PX, r);
  rec.PY = tableAt(st.EL_PY, r);
  rec.A = tableAt(st.EL_A, r);
  rec.B = tableAt(st.EL_B, r);
  rec.XC = tableAt(st.EL_XC, r);
  rec.YC = tableAt(st.EL_YC, r);
  rec.P1 = tableAt(st.EL_P1, r);
  rec.P2 = tableAt(st.EL_P2, r);
  return rec;
}

// The mask record numbered r: mask element -r for r < 0, structure element
// r for r > 0, without a second shape parameter.  A number outside
// -NMASK..NELEM names no record (kind 0, subtype 0) unless beyond_counts is
// set, when the table entry is taken as it lies (an empty record beyond the
// allocated tables).
ShapeRecord maskRecord(const Structure& st, long r, bool beyond_counts) {
  ShapeRecord rec;
  const bool counted = (r >= 1 && r <= st.NELEM) || (r <= -1 && r >= -st.NMASK);
  if (r == 0 || (!counted && !beyond_counts)) return rec;
  rec = elementRecord(st, r);
  rec.P2 = 0;
  return rec;
}

void paintParametric(const ShapeRecord& rec, int shape, const RasterGrid& g,
                     const RasterOptions& opt, double x0, double y0, ByteMap& mask) {
  const ParametricShape ps(shape, rec, opt.PI, opt.DEG);
  if (!ps.paints()) return;
    // A shape test costs about as much as SHAPE_TEST_WORK cell writes.
#pragma omp parallel for schedule(static) if (parallelWorth(SHAPE_TEST_WORK * windowCells(g)))
  for (int j = g.WIN_J1; j <= g.WIN_J2; ++j) {
    const double y = (j - g.JC) * g.DY - y0;
    for (int i = g.WIN_I1; i <= g.WIN_I2; ++i) {
      const double x = (i - g.IC) * g.DX - x0;
      if (ps.inside(x, y)) mask(i, j) = 1;
    }
  }
}

// Paints the shape of an element (as_mask false) or of a mask record.
void paintShape(const Structure& st, const ShapeRecord& rec, bool as_mask, const RasterGrid& g,
                const RasterOptions& opt, ByteMap& mask) {
  const double x0 = g.XOFF + opt.sample_dx;
  const double y0 = g.YOFF + opt.sample_dy;
  if (rec.kind == 0) {
    const long shape = std::labs(static_cast<long>(rec.sub));
    if (as_mask && (shape < 1 || shape > 9)) return;
    if (!as_mask && opt.size_test && (rec.A < MIN_SIZE || rec.B < MIN_SIZE)) return;
    if (shape < 1 || shape > 17) return;
    paintParametric(rec, static_cast<int>(shape), g, opt, x0, y0, mask);
  } else if (rec.kind == 1 || rec.kind == -1) {
    if (as_mask && rec.kind == -1 && !opt.mask_outline_negative_kind) return;
    paintOutline(st, rec, g, x0, y0, mask);
  }
}

}  // namespace

void RasterMaps::allocate(int NX, int NY) { allocate(Range(NX), Range(NY)); }

void RasterMaps::allocate(Range ix, Range jy) {
  POSMAP.allocate(ix, jy);
  SHAPE_MASK.allocate(ix, jy);
  CUT_MASK.allocate(ix, jy);
}

void clearPositions(const RasterGrid& g, const RasterOptions& opt, ByteMap& POSMAP) {
  if (opt.clear_whole_grid) {
    if (POSMAP.empty()) return;
    const long i1 = POSMAP.lo(1), i2 = POSMAP.hi(1), j1 = POSMAP.lo(2), j2 = POSMAP.hi(2);
#pragma omp parallel for schedule(static) if (parallelWorth(static_cast <long long>(POSMAP.size())))
    for (long j = j1; j <= j2; ++j)
      for (long i = i1; i <= i2; ++i) POSMAP(i, j) = 0;
    return;
  }
  requireWindow(g, POSMAP, "POSMAP");
  fillWindow(g, POSMAP, 0);
}

void paintElement(const Structure& st, int e, int pos, const RasterGrid& g,
                  const RasterOptions& opt, ByteMap& POSMAP, ByteMap& SHAPE_MASK,
                  ByteMap& CUT_MASK) {
  if (e < 1 || e > st.NELEM) return;
  requireWindow(g, POSMAP, "POSMAP");
  requireWindow(g, SHAPE_MASK, "SHAPE_MASK");
  requireWindow(g, CUT_MASK, "CUT_MASK");

  fillWindow(g, SHAPE_MASK, 0);
  fillWindow(g, CUT_MASK, 1);

  const ShapeRecord el = elementRecord(st, e);
  paintShape(st, el, false, g, opt, SHAPE_MASK);
  if (isComplemented(el.kind, el.sub)) complementWindow(g, SHAPE_MASK);

  const long m = tableAt(st.EL_MASK, e);
  if (m != 0 && m <= st.NMASK) {
    const ShapeRecord mk = maskRecord(st, -m, opt.complement_mask_always);
    fillWindow(g, CUT_MASK, 0);
    paintShape(st, mk, true, g, opt, CUT_MASK);
    if (isComplemented(mk.kind, mk.sub)) complementWindow(g, CUT_MASK);
  } else if (opt.complement_mask_always) {
    const ShapeRecord mk = maskRecord(st, -m, true);
    if (isComplemented(mk.kind, mk.sub)) complementWindow(g, CUT_MASK);
  }

  const std::int8_t value = static_cast<std::int8_t>(pos);
#pragma omp parallel for schedule(static) if (parallelWorth(windowCells(g)))
  for (int j = g.WIN_J1; j <= g.WIN_J2; ++j)
    for (int i = g.WIN_I1; i <= g.WIN_I2; ++i)
      if (SHAPE_MASK(i, j) == 1 && CUT_MASK(i, j) == 1) POSMAP(i, j) = value;
}

void IND(const Structure& st, int L, const RasterGrid& g, const RasterOptions& opt, ByteMap& POSMAP,
         ByteMap& SHAPE_MASK, ByteMap& CUT_MASK) {
  if (st.LAY_NELEM.empty() || L < st.LAY_NELEM.lo(1) || L > st.LAY_NELEM.hi(1))
    throw std::out_of_range("IND: layer " + std::to_string(L) + " outside the layer table");
  clearPositions(g, opt, POSMAP);
  int n = st.LAY_NELEM(L);
  if (n < 1) return;
  if (st.ELEM_LIST.empty() || L < st.ELEM_LIST.lo(2) || L > st.ELEM_LIST.hi(2))
    throw std::out_of_range("IND: layer " + std::to_string(L) + " outside the element lists");
  if (n > st.ELEM_LIST.hi(1)) n = static_cast<int>(st.ELEM_LIST.hi(1));
  for (int k = static_cast<int>(std::max<long>(1, st.ELEM_LIST.lo(1))); k <= n; ++k)
    paintElement(st, st.ELEM_LIST(k, L), k, g, opt, POSMAP, SHAPE_MASK, CUT_MASK);
}

void IND(const Structure& st, int L, const RasterGrid& g, const RasterOptions& opt,
         RasterMaps& maps) {
  IND(st, L, g, opt, maps.POSMAP, maps.SHAPE_MASK, maps.CUT_MASK);
}

}  // namespace qx
