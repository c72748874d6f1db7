// Magnetic update: Faraday's law on the staggered grid,
//   mu0 mu dH/dt = -curl E,
// advanced with the per-material rows (coefficients.cpp):
//   Hx <- (DA Hx - DBY (Ez(j+1) - Ez)) + (DBZ f(k)) (Ey(k+1) - Ey)
//   Hy <- (DA Hy - (DBZ f(k)) (Ex(k+1) - Ex)) + DBX (Ez(i+1) - Ez)
//   Hz <- (DA Hz - DBX (Ey(i+1) - Ey)) + DBY (Ex(j+1) - Ex)
// with f(k) = DZ/DZK(k) of the row's own index k and the parentheses the
// order of evaluation.  The x-z model drops the y differences and forms
// Hy as (DA Hy + DBX dEz) - (DBZ f) dEx; the y-z model drops the x
// differences and forms Hx as (DA Hx + (DBZ f) dEy) - DBY dEz.
// Ranges, from the update box x0..x1, y0..y1, z0..z1:
//   Hx  i x0+1..x1-1, j y0..y1-1,   k z0..z1-1
//   Hy  i x0..x1-1,   j y0+1..y1-1, k z0..z1-1
//   Hz  i x0..x1-1,   j y0..y1-1,   k z0+1..z1-1
// (the absent axis the single index 1).  The components on the outer walls
// of the grid are never written here; the layer beyond the region box
// belongs to the absorbing blocks, which overwrite it.  The three
// components are swept together, plane by plane, one contiguous range of k
// per thread, cut by the threads' paces (thread_pace.h).
#include <algorithm>
#include <type_traits>

#include "stepping.h"
#include "update_line.h"

namespace qxf {

namespace {

// The sweep of one plane k = Z0..Z1-1 of the update box b, with the rows
// of `rows` (may be null) after each of its own rows.
template <Model M, class T>
struct HSweep {
  static constexpr bool X = hasX(M), Y = hasY(M);
  const NodeBox& b;
  const Stepping& t;
  const Media& md;
  FieldArrays<T>& f;
  const SweepRows* rows;

  void plane(int k) const {
    const long sj = f.HX.stride(2), sk = f.HX.stride(3);
    const int xa = X ? b.X0 + 1 : 1, xb = X ? b.X1 - 1 : 1;  // Hx i
    const int xc = X ? b.X0 : 1;                             // Hy, Hz i from (to xb)
    const int ya = Y ? b.Y0 : 1, yb = Y ? b.Y1 - 1 : 1;      // Hx, Hz j
    const int yc = Y ? b.Y0 + 1 : 1;                         // Hy j from (to yb)
    T *hx = f.HX.data(), *hy = f.HY.data(), *hz = f.HZ.data();
    const T *ex = f.EX.data(), *ey = f.EY.data(), *ez = f.EZ.data();
    const std::int8_t *mx = md.MATHX.data(), *my = md.MATHY.data(), *mz = md.MATHZ.data();
    const double fz = t.FZ(k);
    planeRows<M>(
        f.HX, xa, xb, ya, yb, k,
        [&](long o, long n) {
          if constexpr (M == Model::D3)
            updateLine<T, -1, 1, false>(n, hx + o, mx + o, t.DA[0], t.DB1[0], t.DB2[0], 1.0, fz,
                                        ez + o + sj, ez + o, ey + o + sk, ey + o);
          else if constexpr (M == Model::XZ)
            updateLine<T, 0, 1, false>(n, hx + o, mx + o, t.DA[0], t.DB1[0], t.DB2[0], 1.0, fz,
                                       ez + o, ez + o, ey + o + sk, ey + o);
          else
            updateLine<T, -1, 1, true>(n, hx + o, mx + o, t.DA[0], t.DB1[0], t.DB2[0], 1.0, fz,
                                       ez + o + sj, ez + o, ey + o + sk, ey + o);
        },
        rows, 0);
    planeRows<M>(
        f.HY, xc, xb, yc, yb, k,
        [&](long o, long n) {
          if constexpr (M == Model::D3)
            updateLine<T, -1, 1, false>(n, hy + o, my + o, t.DA[1], t.DB1[1], t.DB2[1], fz, 1.0,
                                        ex + o + sk, ex + o, ez + o + 1, ez + o);
          else if constexpr (M == Model::XZ)
            updateLine<T, -1, 1, true>(n, hy + o, my + o, t.DA[1], t.DB1[1], t.DB2[1], fz, 1.0,
                                       ex + o + sk, ex + o, ez + o + 1, ez + o);
          else
            updateLine<T, -1, 0, false>(n, hy + o, my + o, t.DA[1], t.DB1[1], t.DB2[1], fz, 1.0,
                                        ex + o + sk, ex + o, ez + o, ez + o);
        },
        rows, 1);
    if (k >= b.Z0 + 1)
      planeRows<M>(
          f.HZ, xc, xb, ya, yb, k,
          [&](long o, long n) {
            if constexpr (M == Model::D3)
              updateLine<T, -1, 1, false>(n, hz + o, mz + o, t.DA[2], t.DB1[2], t.DB2[2], 1.0, 1.0,
                                          ey + o + 1, ey + o, ex + o + sj, ex + o);
            else if constexpr (M == Model::XZ)
              updateLine<T, -1, 0, false>(n, hz + o, mz + o, t.DA[2], t.DB1[2], t.DB2[2], 1.0, 1.0,
                                          ey + o + 1, ey + o, ex + o, ex + o);
            else
              updateLine<T, 0, 1, false>(n, hz + o, mz + o, t.DA[2], t.DB1[2], t.DB2[2], 1.0, 1.0,
                                         ey + o, ey + o, ex + o + sj, ex + o);
          },
          rows, 2);
  }
};

}  // namespace

template <Model M, class T>
void hUpdate(const NodeBox& b, const Stepping& t, const Media& md, FieldArrays<T>& f,
             const SweepRows* rows) {
  const long work = static_cast<long long>(b.X1 - b.X0 + 1) * (b.Y1 - b.Y0 + 1) * (b.Z1 - b.Z0 + 1);
  const HSweep<M, T> sweep{b, t, md, f, rows};
  const std::vector<double> cost(static_cast<std::size_t>(std::max(0, b.Z1 - b.Z0)), 1.0);
  pacedPlanes(b.Z0, cost, t.paceH, work, [&](int k) { sweep.plane(k); });
}

void H_CAL(const Grid& g, const Stepping& t, const Media& md, Fields& f, const SweepRows* rows,
           const SweepPlanes* planes) {
  const NodeBox b = updateBox(g);
  f.visit([&](auto& F) {
    using T = std::remove_pointer_t<decltype(F.HX.data())>;
    dispatchModel(g.model(), [&](auto tag) {
      constexpr Model M = decltype(tag)::value;
      if (!planes) return hUpdate<M>(b, t, md, F, rows);
      // Plane by plane: the sweep's rows, then the planes' own work.
      const HSweep<M, T> sweep{b, t, md, F, rows};
      overPlanes(b, std::min(b.Z0, planes->lo()), std::max(b.Z1 - 1, planes->hi()), *planes,
                 t.paceH, [&](int k) {
                   if (k >= b.Z0 && k <= b.Z1 - 1) sweep.plane(k);
                   planes->plane(k);
                 });
    });
  });
}

template void hUpdate<Model::D3, double>(const NodeBox&, const Stepping&, const Media&,
                                         FieldArrays<double>&, const SweepRows*);
template void hUpdate<Model::D3, cplx>(const NodeBox&, const Stepping&, const Media&,
                                       FieldArrays<cplx>&, const SweepRows*);
template void hUpdate<Model::XZ, double>(const NodeBox&, const Stepping&, const Media&,
                                         FieldArrays<double>&, const SweepRows*);
template void hUpdate<Model::XZ, cplx>(const NodeBox&, const Stepping&, const Media&,
                                       FieldArrays<cplx>&, const SweepRows*);
template void hUpdate<Model::YZ, double>(const NodeBox&, const Stepping&, const Media&,
                                         FieldArrays<double>&, const SweepRows*);
template void hUpdate<Model::YZ, cplx>(const NodeBox&, const Stepping&, const Media&,
                                       FieldArrays<cplx>&, const SweepRows*);

}  // namespace qxf
