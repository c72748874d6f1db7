// Source terms on H: the incident wave enters the magnetic update as
// difference terms of that update applied to the incident E (ex, ey, ez:
// the incident E at the staggered positions at TNOW), with the
// coefficient of the changed element's material.
//
// Total-field box: the tangential H of the half cell just outside each
// face (scattered field) loses the incident E of the face:
//   Hx(i,j,SBZ0-1) -= DBZ_HX r(SBZ0-1) ey(i,j,SBZ0),  Hx(i,j,SBZ1) += DBZ_HX r(SBZ1) ey(i,j,SBZ1)
//   Hx(i,SBY0-1,k) += DBY_HX ez(i,SBY0,k),            Hx(i,SBY1,k) -= DBY_HX ez(i,SBY1,k)
//   Hy(i,j,SBZ0-1) += DBZ_HY r(SBZ0-1) ex(i,j,SBZ0),  Hy(i,j,SBZ1) -= DBZ_HY r(SBZ1) ex(i,j,SBZ1)
//   Hy(SBX0-1,j,k) -= DBX_HY ez(SBX0,j,k),            Hy(SBX1,j,k) += DBX_HY ez(SBX1,j,k)
//   Hz(SBX0-1,j,k) += DBX_HZ ey(SBX0,j,k),            Hz(SBX1,j,k) -= DBX_HZ ey(SBX1,j,k)
//   Hz(i,SBY0-1,k) -= DBY_HZ ex(i,SBY0,k),            Hz(i,SBY1,k) += DBY_HZ ex(i,SBY1,k)
// A face on the grid wall is left out (as on E).
//
// Source plane: the H tangential to the plane half a cell above it,
// strictly inside the plane's rectangle and inside the window, get
// P (curl of the incident E) with the difference across the plane taken
// from the incident E at the plane's nodes, e.g. for KDR = 0
//   Hx(i,j,KSRC) += P [-DBY_HX (ez(j+1) - ez(j)) - DBZ_HX r(KSRC) ey(KSRC)],
//   Hy(i,j,KSRC) += P [DBX_HY (ez(i+1) - ez(i)) + DBZ_HY r(KSRC) ex(KSRC)].
#include "source_terms.h"

namespace qxf {

namespace {

template <class T>
struct Ctx {
  const IncidentWave& w;
  double t;
  const Media& md;
  SourceFields<T> f;
  const qx::FArray<double, 1>& FZ;
  cplx e(int c, int i, int j, int k) const { return incidentAt(w, c, i, j, k, t); }
};

int matOf(const GridArray<std::int8_t>& map, int i, int j, int k) { return map(i, j, k); }

#define QXF_WORK(a, b) qx::parallelWorth(8L * ((a).hi - (a).lo + 1) * ((b).hi - (b).lo + 1))

template <class T>
void boxH(const Grid& g, const Ctx<T>& c) {
  const IncidentWave& w = c.w;
  const Media& md = c.md;
  const SourceFields<T> f = c.f;
  const Model m = g.model();
  const bool X = hasX(m), Y = hasY(m);
  const Span ix = span(X, w.SBX0, w.SBX1),
             ixm = span(X, w.SBX0, m == Model::XZ ? w.SBX1H : w.SBX1 - 1);
  const Span ixh = span(X, w.SBX0, w.SBX1H);
  const Span jy = span(Y, w.SBY0, w.SBY1), jym = span(Y, w.SBY0, w.SBY1 - 1),
             jyh = span(Y, w.SBY0, w.SBY1H);
  const Span kz{w.SBZ0, w.SBZ1}, kzh{w.SBZ0, w.SBZ1H};
  const bool zlo = w.SBZ0 >= 1, zhi = w.SBZ1 <= g.NZ - 1;
  const bool ylo = Y && w.SBY0 >= 1, yhi = Y && w.SBY1 <= g.NY - 1;
  const bool xlo = X && w.SBX0 >= 1, xhi = X && w.SBX1 <= g.NX - 1;
  const auto& FZ = c.FZ;
  const int z0 = w.SBZ0, z1 = w.SBZ1;
#pragma omp parallel for schedule(static) if (QXF_WORK(jyh, ix))
  for (int j = jyh.lo; j <= jyh.hi; ++j)
    for (int i = ix.lo; i <= ix.hi; ++i) {
      if (zlo)
        f.HX(i, j, z0 - 1) -=
            (md.DBZ_HX(matOf(md.MATHX, i, j, z0 - 1)) * FZ(z0 - 1)) * c.e(1, i, j, z0);
      if (zhi) f.HX(i, j, z1) += (md.DBZ_HX(matOf(md.MATHX, i, j, z1)) * FZ(z1)) * c.e(1, i, j, z1);
    }
  if (Y) {
#pragma omp parallel for schedule(static) if (QXF_WORK(kzh, ix))
    for (int k = kzh.lo; k <= kzh.hi; ++k)
      for (int i = ix.lo; i <= ix.hi; ++i) {
        if (ylo)
          f.HX(i, w.SBY0 - 1, k) +=
              md.DBY_HX(matOf(md.MATHX, i, w.SBY0 - 1, k)) * c.e(2, i, w.SBY0, k);
        if (yhi)
          f.HX(i, w.SBY1, k) -= md.DBY_HX(matOf(md.MATHX, i, w.SBY1, k)) * c.e(2, i, w.SBY1, k);
      }
  }
#pragma omp parallel for schedule(static) if (QXF_WORK(jy, ixm))
  for (int j = jy.lo; j <= jy.hi; ++j)
    for (int i = ixm.lo; i <= ixm.hi; ++i) {
      if (zlo)
        f.HY(i, j, z0 - 1) +=
            (md.DBZ_HY(matOf(md.MATHY, i, j, z0 - 1)) * FZ(z0 - 1)) * c.e(0, i, j, z0);
      if (zhi) f.HY(i, j, z1) -= (md.DBZ_HY(matOf(md.MATHY, i, j, z1)) * FZ(z1)) * c.e(0, i, j, z1);
    }
  if (X) {
#pragma omp parallel for schedule(static) if (QXF_WORK(kzh, jy))
    for (int k = kzh.lo; k <= kzh.hi; ++k)
      for (int j = jy.lo; j <= jy.hi; ++j) {
        if (xlo)
          f.HY(w.SBX0 - 1, j, k) -=
              md.DBX_HY(matOf(md.MATHY, w.SBX0 - 1, j, k)) * c.e(2, w.SBX0, j, k);
        if (xhi)
          f.HY(w.SBX1, j, k) += md.DBX_HY(matOf(md.MATHY, w.SBX1, j, k)) * c.e(2, w.SBX1, j, k);
      }
#pragma omp parallel for schedule(static) if (QXF_WORK(kz, jym))
    for (int k = kz.lo; k <= kz.hi; ++k)
      for (int j = jym.lo; j <= jym.hi; ++j) {
        if (xlo)
          f.HZ(w.SBX0 - 1, j, k) +=
              md.DBX_HZ(matOf(md.MATHZ, w.SBX0 - 1, j, k)) * c.e(1, w.SBX0, j, k);
        if (xhi)
          f.HZ(w.SBX1, j, k) -= md.DBX_HZ(matOf(md.MATHZ, w.SBX1, j, k)) * c.e(1, w.SBX1, j, k);
      }
  }
  if (Y) {
#pragma omp parallel for schedule(static) if (QXF_WORK(kz, ixh))
    for (int k = kz.lo; k <= kz.hi; ++k)
      for (int i = ixh.lo; i <= ixh.hi; ++i) {
        if (ylo)
          f.HZ(i, w.SBY0 - 1, k) -=
              md.DBY_HZ(matOf(md.MATHZ, i, w.SBY0 - 1, k)) * c.e(0, i, w.SBY0, k);
        if (yhi)
          f.HZ(i, w.SBY1, k) += md.DBY_HZ(matOf(md.MATHZ, i, w.SBY1, k)) * c.e(0, i, w.SBY1, k);
      }
  }
}

template <class T>
void planeH(const Grid& g, const SourceInputs& si, const Ctx<T>& c) {
  const IncidentWave& w = c.w;
  const Media& md = c.md;
  const SourceFields<T> f = c.f;
  const Model m = g.model();
  const bool X = hasX(m), Y = hasY(m);
  const PlaneProfile pr(m, si);
  const auto& FZ = c.FZ;
  if (si.KDR == 0) {
    const int K = si.KSRC;
    const Span jx = span(Y, w.SBY0, w.SBY1 - 1), ix = span(X, w.SBX0 + 1, w.SBX1 - 1);
#pragma omp parallel for schedule(static) if (QXF_WORK(jx, ix))
    for (int j = jx.lo; j <= jx.hi; ++j)
      for (int i = ix.lo; i <= ix.hi; ++i) {
        double P;
        if (!pr.at(i, j, K, P)) continue;
        const int mm = matOf(md.MATHX, i, j, K);
        const cplx term = -(md.DBY_HX(mm) * (c.e(2, i, j + 1, K) - c.e(2, i, j, K))) -
                          (md.DBZ_HX(mm) * FZ(K)) * c.e(1, i, j, K);
        f.HX(i, j, K) += P * term;
      }
    const Span jy = span(Y, w.SBY0 + 1, w.SBY1 - 1), iy = span(X, w.SBX0, w.SBX1 - 1);
#pragma omp parallel for schedule(static) if (QXF_WORK(jy, iy))
    for (int j = jy.lo; j <= jy.hi; ++j)
      for (int i = iy.lo; i <= iy.hi; ++i) {
        double P;
        if (!pr.at(i, j, K, P)) continue;
        const int mm = matOf(md.MATHY, i, j, K);
        const cplx term = md.DBX_HY(mm) * (c.e(2, i + 1, j, K) - c.e(2, i, j, K)) +
                          (md.DBZ_HY(mm) * FZ(K)) * c.e(0, i, j, K);
        f.HY(i, j, K) += P * term;
      }
  } else if (si.KDR == 1 && X) {
    const int I = si.ISRC;
    const Span ky{w.SBZ0, w.SBZ1 - 1}, jy = span(Y, w.SBY0 + 1, w.SBY1 - 1);
#pragma omp parallel for schedule(static) if (QXF_WORK(ky, jy))
    for (int k = ky.lo; k <= ky.hi; ++k)
      for (int j = jy.lo; j <= jy.hi; ++j) {
        double P;
        if (!pr.at(I, j, k, P)) continue;
        const int mm = matOf(md.MATHY, I, j, k);
        const cplx term = md.DBX_HY(mm) * c.e(2, I, j, k) -
                          (md.DBZ_HY(mm) * FZ(k)) * (c.e(0, I, j, k + 1) - c.e(0, I, j, k));
        f.HY(I, j, k) += P * term;
      }
    const Span kz{w.SBZ0 + 1, w.SBZ1 - 1}, jz = span(Y, w.SBY0, w.SBY1 - 1);
#pragma omp parallel for schedule(static) if (QXF_WORK(kz, jz))
    for (int k = kz.lo; k <= kz.hi; ++k)
      for (int j = jz.lo; j <= jz.hi; ++j) {
        double P;
        if (!pr.at(I, j, k, P)) continue;
        const int mm = matOf(md.MATHZ, I, j, k);
        const cplx term = -(md.DBX_HZ(mm) * c.e(1, I, j, k)) +
                          md.DBY_HZ(mm) * (c.e(0, I, j + 1, k) - c.e(0, I, j, k));
        f.HZ(I, j, k) += P * term;
      }
  } else if (si.KDR == 2 && Y) {
    const int J = si.JSRC;
    const Span kx{w.SBZ0, w.SBZ1 - 1}, ix = span(X, w.SBX0 + 1, w.SBX1 - 1);
#pragma omp parallel for schedule(static) if (QXF_WORK(kx, ix))
    for (int k = kx.lo; k <= kx.hi; ++k)
      for (int i = ix.lo; i <= ix.hi; ++i) {
        double P;
        if (!pr.at(i, J, k, P)) continue;
        const int mm = matOf(md.MATHX, i, J, k);
        const cplx term = -(md.DBY_HX(mm) * c.e(2, i, J, k)) +
                          (md.DBZ_HX(mm) * FZ(k)) * (c.e(1, i, J, k + 1) - c.e(1, i, J, k));
        f.HX(i, J, k) += P * term;
      }
    const Span kz{w.SBZ0 + 1, w.SBZ1 - 1}, iz = span(X, w.SBX0, w.SBX1 - 1);
#pragma omp parallel for schedule(static) if (QXF_WORK(kz, iz))
    for (int k = kz.lo; k <= kz.hi; ++k)
      for (int i = iz.lo; i <= iz.hi; ++i) {
        double P;
        if (!pr.at(i, J, k, P)) continue;
        const int mm = matOf(md.MATHZ, i, J, k);
        const cplx term = -(md.DBX_HZ(mm) * (c.e(1, i + 1, J, k) - c.e(1, i, J, k))) +
                          md.DBY_HZ(mm) * c.e(0, i, J, k);
        f.HZ(i, J, k) += P * term;
      }
  }
}

#undef QXF_WORK

}  // namespace

void H_ADD(const Grid& g, const SourceInputs& si, const IncidentWave& w, double TNOW,
           const Media& md, const qx::FArray<double, 1>& FZ, Fields& f) {
  if (w.AMP == 0) return;
  f.visit([&](auto& F) {
    using T = typename std::decay_t<decltype(F.EX)>::value_type;
    const Ctx<T> c{w, TNOW, md, SourceFields<T>{F}, FZ};
    if (si.TFSF != 0)
      boxH(g, c);
    else
      planeH(g, si, c);
  });
}

}  // namespace qxf
