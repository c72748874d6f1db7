// Electric update: Ampere's law on the staggered grid,
//   eps0 eps dE/dt = curl H - J_pol,
// advanced with the per-material rows (coefficients.cpp):
//   Ex <- (CA Ex + CBY (Hz(j) - Hz(j-1))) - (CBZ f(k)) (Hy(k) - Hy(k-1))
//   Ey <- (CA Ey - CBX (Hz(i) - Hz(i-1))) + (CBZ f(k)) (Hx(k) - Hx(k-1))
//   Ez <- (CA Ez + CBX (Hy(i) - Hy(i-1))) - CBY (Hx(j) - Hx(j-1))
// with f(k) = DZ/DZK(k) and the parentheses the order of evaluation; the
// x-z model drops the y differences, the y-z model the x differences.
// Ranges, from the update box x0..x1, y0..y1, z0..z1 (the region box
// grown by one node and clipped; the absent axis the single index 1):
//   Ex  i x0..x1-1,   j y0+1..y1-1, k z0+1..z1-1
//   Ey  i x0+1..x1-1, j y0..y1-1,   k z0+1..z1-1
//   Ez  i x0+1..x1-1, j y0+1..y1-1, k z0..z1-1
// The layer of positions beyond the region box lies in the absorbing
// blocks, whose update overwrites it later in the same half step.
//
// Dispersive positions (negative map entry -m) take the row of m and, in
// a pass before the sweep, advance their pole states from the field before
// the update (piecewise-linear recursive convolution, dispersion.h):
//   psi_p <- (C2 E + C1 EOLD) + psi_p exp(a_p DT),  sum = sum_p Re psi_p,
//   EOLD <- E;
// a pass after the sweep adds sum CC(m) to the real part (the pole terms
// follow the real field; the imaginary part of a complex run evolves
// without them).  The fields are complex, or real in a run whose periodic
// phases are 1 (a real value E is the complex E + 0i of the formulas).
//
// The three components are swept together, plane by plane, the planes cut
// into one contiguous range of k per thread by the threads' paces
// (thread_pace.h); every new value depends only on its own old value, H and
// its own pole data, so the result is that of three separate sweeps, and
// it does not depend on the cut.
#include <algorithm>
#include <vector>

#include "stepping.h"
#include "update_line.h"

namespace qxf {

namespace {

// The sweep of one plane k = Z0..Z1-1 of the update box b, with the rows
// of `rows` (may be null) after each of its own rows.
template <Model M, class T>
struct ESweep {
  static constexpr bool X = hasX(M), Y = hasY(M);
  const NodeBox& b;
  const Stepping& t;
  const Media& md;
  FieldArrays<T>& f;
  const SweepRows* rows;

  void plane(int k) const {
    const long sj = f.EX.stride(2), sk = f.EX.stride(3);
    // Index ranges per component (the absent axis the single index 1).
    const int xa = X ? b.X0 : 1, xb = X ? b.X1 - 1 : 1;      // Ex i
    const int xc = X ? b.X0 + 1 : 1;                         // Ey, Ez i from
    const int ya = Y ? b.Y0 + 1 : 1, yb = Y ? b.Y1 - 1 : 1;  // Ex, Ez j
    const int yc = Y ? b.Y0 : 1;                             // Ey j from
    T *ex = f.EX.data(), *ey = f.EY.data(), *ez = f.EZ.data();
    const T *hx = f.HX.data(), *hy = f.HY.data(), *hz = f.HZ.data();
    const std::int8_t *mx = md.MATEX.data(), *my = md.MATEY.data(), *mz = md.MATEZ.data();
    const double fz = t.FZ(k);
    if (k >= b.Z0 + 1) {
      planeRows<M>(
          f.EX, xa, xb, ya, yb, k,
          [&](long o, long n) {
            if constexpr (Y)
              updateLine<T, 1, -1, false>(n, ex + o, mx + o, t.CA[0], t.CB1[0], t.CB2[0], 1.0, fz,
                                          hz + o, hz + o - sj, hy + o, hy + o - sk);
            else
              updateLine<T, 0, -1, false>(n, ex + o, mx + o, t.CA[0], t.CB1[0], t.CB2[0], 1.0, fz,
                                          hz + o, hz + o, hy + o, hy + o - sk);
          },
          rows, 0);
      planeRows<M>(
          f.EY, xc, X ? b.X1 - 1 : 1, yc, Y ? b.Y1 - 1 : 1, k,
          [&](long o, long n) {
            if constexpr (X)
              updateLine<T, -1, 1, false>(n, ey + o, my + o, t.CA[1], t.CB1[1], t.CB2[1], 1.0, fz,
                                          hz + o, hz + o - 1, hx + o, hx + o - sk);
            else
              updateLine<T, 0, 1, false>(n, ey + o, my + o, t.CA[1], t.CB1[1], t.CB2[1], 1.0, fz,
                                         hz + o, hz + o, hx + o, hx + o - sk);
          },
          rows, 1);
    }
    planeRows<M>(
        f.EZ, xc, X ? b.X1 - 1 : 1, ya, yb, k,
        [&](long o, long n) {
          if constexpr (M == Model::D3)
            updateLine<T, 1, -1, false>(n, ez + o, mz + o, t.CA[2], t.CB1[2], t.CB2[2], 1.0, 1.0,
                                        hy + o, hy + o - 1, hx + o, hx + o - sj);
          else if constexpr (M == Model::XZ)
            updateLine<T, 1, 0, false>(n, ez + o, mz + o, t.CA[2], t.CB1[2], t.CB2[2], 1.0, 1.0,
                                       hy + o, hy + o - 1, hx + o, hx + o);
          else
            updateLine<T, 0, -1, false>(n, ez + o, mz + o, t.CA[2], t.CB1[2], t.CB2[2], 1.0, 1.0,
                                        hy + o, hy + o, hx + o, hx + o - sj);
        },
        rows, 2);
  }
};

}  // namespace

template <Model M, class T>
void eUpdate(const NodeBox& b, const Stepping& t, const Media& md, FieldArrays<T>& f,
             const SweepRows* rows) {
  const long work = static_cast<long long>(b.X1 - b.X0 + 1) * (b.Y1 - b.Y0 + 1) * (b.Z1 - b.Z0 + 1);
  const ESweep<M, T> sweep{b, t, md, f, rows};
  const std::vector<double> cost(static_cast<std::size_t>(std::max(0, b.Z1 - b.Z0)), 1.0);
  pacedPlanes(b.Z0, cost, t.paceE, work, [&](int k) { sweep.plane(k); });
}

template <class T>
void dispersivePrepass(const std::vector<DispersiveCell>& cells, const GridArray<T>& E,
                       const qx::FArray<std::int8_t, 1>& NPOLE, const qx::FArray<cplx, 3>& POLE_C1,
                       const qx::FArray<cplx, 3>& POLE_C2, const qx::FArray<cplx, 2>& EXPA,
                       qx::FArray<cplx, 2>& PSI, qx::FArray<cplx, 1>& EOLD, double* sums) {
  const long nc = static_cast<long>(cells.size());
  const T* e = E.data();
#pragma omp parallel for schedule(static) if (qx::parallelWorth(nc * 8))
  for (long q = 0; q < nc; ++q) {
    const DispersiveCell& c = cells[static_cast<std::size_t>(q)];
    const cplx En = asCplx(e[c.off]);
    double sum = 0;
    for (int p = 1; p <= NPOLE(c.mat); ++p) {
      cplx& psi = PSI(p, c.n);
      psi = (POLE_C2(c.mat, p, 0) * En + POLE_C1(c.mat, p, 0) * EOLD(c.n)) + psi * EXPA(c.mat, p);
      sum = sum + psi.real();
    }
    EOLD(c.n) = En;
    sums[q] = sum;
  }
}

namespace {

// The pole sums of the cells q0..q1-1 added to the real parts of their
// field; cells of component comp that the rows of a hook own keep the
// hook's value.
template <class T>
void postCells(const std::vector<DispersiveCell>& cells, long q0, long q1, const double* sums,
               const qx::FArray<double, 1>& CC, GridArray<T>& E, const SweepRows* rows, int comp) {
  constexpr long W = fieldWidth<T>();
  double* e = doubles(E.data());
  const long sj = E.stride(2), nj = E.extent(2), sk = E.stride(3);
  for (long q = q0; q < q1; ++q) {
    const DispersiveCell& c = cells[static_cast<std::size_t>(q)];
    if (rows) {
      const int i = static_cast<int>(c.off % sj + E.lo(1));
      const int j = static_cast<int>((c.off / sj) % nj + E.lo(2));
      const int k = static_cast<int>(c.off / sk + E.lo(3));
      if (rows->owns(comp, i, j, k)) continue;
    }
    e[W * c.off] = e[W * c.off] + sums[q] * CC(c.mat);
  }
}

template <class T>
void dispersivePostpass(const std::vector<DispersiveCell>& cells, const double* sums,
                        const qx::FArray<double, 1>& CC, GridArray<T>& E, const SweepRows* rows,
                        int comp) {
  const long nc = static_cast<long>(cells.size());
#pragma omp parallel for schedule(static) if (qx::parallelWorth(nc * 8))
  for (long q = 0; q < nc; ++q) postCells(cells, q, q + 1, sums, CC, E, rows, comp);
}

// First cell of each plane k0..k1+1 in a list ordered by offset (k slowest), at [k - k0].
template <class T>
std::vector<long> planeStarts(const std::vector<DispersiveCell>& cells, const GridArray<T>& E,
                              int k0, int k1) {
  std::vector<long> s;
  for (int k = k0; k <= k1 + 1; ++k) {
    const long off = static_cast<long>(k - E.lo(3)) * E.stride(3);
    s.push_back(static_cast<long>(
        std::lower_bound(cells.begin(), cells.end(), off,
                         [](const DispersiveCell& c, long o) { return c.off < o; }) -
        cells.begin()));
  }
  return s;
}

template <class T>
void eCal(const Grid& g, Stepping& t, Media& md, FieldArrays<T>& f, const SweepRows* rows,
          const SweepPlanes* planes) {
  qx::FArray<cplx, 2>* psi[3] = {&md.PSI_EX, &md.PSI_EY, &md.PSI_EZ};
  qx::FArray<cplx, 1>* eold[3] = {&md.EOLD_EX, &md.EOLD_EY, &md.EOLD_EZ};
  GridArray<T>* fld[3] = {&f.EX, &f.EY, &f.EZ};
  const qx::FArray<double, 1>* cc[3] = {&md.CC_EX, &md.CC_EY, &md.CC_EZ};
  for (int c = 0; c < 3; ++c)
    if (!t.DLIST[c].empty())
      dispersivePrepass(t.DLIST[c], *fld[c], md.NPOLE, md.POLE_C1, md.POLE_C2, t.EXPA, *psi[c],
                        *eold[c], t.PSUM[c].data());
  const NodeBox b = updateBox(g);
  if (!planes) {
    dispatchModel(g.model(), [&](auto tag) { eUpdate<decltype(tag)::value>(b, t, md, f, rows); });
    for (int c = 0; c < 3; ++c)
      if (!t.DLIST[c].empty())
        dispersivePostpass(t.DLIST[c], t.PSUM[c].data(), *cc[c], *fld[c], rows, c);
    return;
  }
  // Plane by plane: the sweep's rows, the pole sums of the plane's cells,
  // then the planes' own work.
  const int k0 = std::min(b.Z0, planes->lo()), k1 = std::max(b.Z1 - 1, planes->hi());
  std::vector<long> starts[3];
  for (int c = 0; c < 3; ++c)
    if (!t.DLIST[c].empty()) starts[c] = planeStarts(t.DLIST[c], *fld[c], k0, k1);
  dispatchModel(g.model(), [&](auto tag) {
    const ESweep<decltype(tag)::value, T> sweep{b, t, md, f, rows};
    overPlanes(b, k0, k1, *planes, t.paceE, [&](int k) {
      if (k >= b.Z0 && k <= b.Z1 - 1) sweep.plane(k);
      for (int c = 0; c < 3; ++c)
        if (!starts[c].empty())
          postCells(t.DLIST[c], starts[c][static_cast<std::size_t>(k - k0)],
                    starts[c][static_cast<std::size_t>(k - k0 + 1)], t.PSUM[c].data(), *cc[c],
                    *fld[c], rows, c);
      planes->plane(k);
    });
  });
}

}  // namespace

void E_CAL(const Grid& g, Stepping& t, Media& md, Fields& f, const SweepRows* rows,
           const SweepPlanes* planes) {
  f.visit([&](auto& F) { eCal(g, t, md, F, rows, planes); });
}

template void dispersivePrepass(const std::vector<DispersiveCell>&, const GridArray<double>&,
                                const qx::FArray<std::int8_t, 1>&, const qx::FArray<cplx, 3>&,
                                const qx::FArray<cplx, 3>&, const qx::FArray<cplx, 2>&,
                                qx::FArray<cplx, 2>&, qx::FArray<cplx, 1>&, double*);
template void dispersivePrepass(const std::vector<DispersiveCell>&, const GridArray<cplx>&,
                                const qx::FArray<std::int8_t, 1>&, const qx::FArray<cplx, 3>&,
                                const qx::FArray<cplx, 3>&, const qx::FArray<cplx, 2>&,
                                qx::FArray<cplx, 2>&, qx::FArray<cplx, 1>&, double*);
template void eUpdate<Model::D3, double>(const NodeBox&, const Stepping&, const Media&,
                                         FieldArrays<double>&, const SweepRows*);
template void eUpdate<Model::D3, cplx>(const NodeBox&, const Stepping&, const Media&,
                                       FieldArrays<cplx>&, const SweepRows*);
template void eUpdate<Model::XZ, double>(const NodeBox&, const Stepping&, const Media&,
                                         FieldArrays<double>&, const SweepRows*);
template void eUpdate<Model::XZ, cplx>(const NodeBox&, const Stepping&, const Media&,
                                       FieldArrays<cplx>&, const SweepRows*);
template void eUpdate<Model::YZ, double>(const NodeBox&, const Stepping&, const Media&,
                                         FieldArrays<double>&, const SweepRows*);
template void eUpdate<Model::YZ, cplx>(const NodeBox&, const Stepping&, const Media&,
                                       FieldArrays<cplx>&, const SweepRows*);

}  // namespace qxf
