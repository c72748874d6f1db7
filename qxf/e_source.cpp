// Source terms on E: the incident wave enters the electric update as
// difference terms of that update applied to the incident H (hx, hy, hz
// below: the incident H at the staggered positions at TNOW), with the
// coefficient of the changed element's material (|map entry|).
//
// Total-field box (TFSF != 0): on each face of the box SB*0..SB*1 the
// tangential E of the face (total field) gets the incident H of the
// half cell just outside:
//   Ex(i,j,SBZ0) += CBZ_EX r(SBZ0) hy(i,j,SBZ0-1),  Ex(i,j,SBZ1) -= CBZ_EX r(SBZ1) hy(i,j,SBZ1)
//   Ex(i,SBY0,k) -= CBY_EX hz(i,SBY0-1,k),          Ex(i,SBY1,k) += CBY_EX hz(i,SBY1,k)
//   Ey(i,j,SBZ0) -= CBZ_EY r(SBZ0) hx(i,j,SBZ0-1),  Ey(i,j,SBZ1) += CBZ_EY r(SBZ1) hx(i,j,SBZ1)
//   Ey(SBX0,j,k) += CBX_EY hz(SBX0-1,j,k),          Ey(SBX1,j,k) -= CBX_EY hz(SBX1,j,k)
//   Ez(i,SBY0,k) += CBY_EZ hx(i,SBY0-1,k),          Ez(i,SBY1,k) -= CBY_EZ hx(i,SBY1,k)
//   Ez(SBX0,j,k) -= CBX_EZ hy(SBX0-1,j,k),          Ez(SBX1,j,k) += CBX_EZ hy(SBX1,j,k)
// (r(k) = DZ/DZK(k); i, j, k over the face, the half-offset axis to
// SB*1H).  A face that lies on the grid wall (low index 0, high index N)
// has no outside: it is left out, on E and on H alike.  The two faces of
// one component run one after the other, so that an edge element gets
// both of its corrections.
//
// Source plane (TFSF = 0, normal to z, x or y by KDR): the tangential E
// strictly inside the plane's rectangle and inside the window get
// P (curl of the incident H), with the difference across the plane taken
// from the incident H on the plane's upper side alone, e.g. for KDR = 0
//   Ex(i,j,KSRC) += P [CBY_EX (hz(j) - hz(j-1)) - CBZ_EX r(KSRC) hy'],
//   Ey(i,j,KSRC) += P [CBZ_EY r(KSRC) hx' - CBX_EY (hz(i) - hz(i-1))].
// The plane launches the wave towards +z, against the direction of the
// incident-wave formula; hx', hy' are therefore the incident H where the
// launched wave has it, half a cell above the plane: the formula's value
// at the position mirrored through the plane.  With the formula's own
// value at KSRC + 1/2 the H term would be a whole cell out of step with
// the E term and the plane would radiate backwards with the relative
// amplitude sin(pi n dz/lambda).
//
// In a real run the terms add to the real parts only; in a complex run
// (Bloch walls at oblique incidence) the incident field is the complex
// wave of incident_wave.h and the terms are complex.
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
  cplx h(int c, int i, int j, int k) const { return incidentAt(w, c, i, j, k, t); }
};

int matOf(const GridArray<std::int8_t>& map, int i, int j, int k) {
  return std::abs(int(map(i, j, k)));
}

template <class T>
void boxE(const Grid& g, const Ctx<T>& c) {
  const IncidentWave& w = c.w;
  const Media& md = c.md;
  const SourceFields<T> f = c.f;
  const Model m = g.model();
  const bool X = hasX(m), Y = hasY(m);
  const Span ix = span(X, w.SBX0, w.SBX1), ixh = span(X, w.SBX0, w.SBX1H);
  const Span jy = span(Y, w.SBY0, w.SBY1), jyh = span(Y, w.SBY0, w.SBY1H);
  const Span kz{w.SBZ0, w.SBZ1}, kzh{w.SBZ0, w.SBZ1H};
  const bool zlo = w.SBZ0 >= 1, zhi = w.SBZ1 <= g.NZ - 1;
  const bool ylo = Y && w.SBY0 >= 1, yhi = Y && w.SBY1 <= g.NY - 1;
  const bool xlo = X && w.SBX0 >= 1, xhi = X && w.SBX1 <= g.NX - 1;
  const auto& FZ = c.FZ;
  // 1: Ex on the z faces (3: Hy index 4, 3: Hx, 5: Hz).
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(8L * (jy.hi - jy.lo + 1) * (ixh.hi - ixh.lo + 1)))
  for (int j = jy.lo; j <= jy.hi; ++j)
    for (int i = ixh.lo; i <= ixh.hi; ++i) {
      if (zlo)
        f.EX(i, j, w.SBZ0) +=
            (md.CBZ_EX(matOf(md.MATEX, i, j, w.SBZ0)) * FZ(w.SBZ0)) * c.h(4, i, j, w.SBZ0 - 1);
      if (zhi)
        f.EX(i, j, w.SBZ1) -=
            (md.CBZ_EX(matOf(md.MATEX, i, j, w.SBZ1)) * FZ(w.SBZ1)) * c.h(4, i, j, w.SBZ1);
    }
  if (Y) {
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(8L * (kz.hi - kz.lo + 1) * (ixh.hi - ixh.lo + 1)))
    for (int k = kz.lo; k <= kz.hi; ++k)
      for (int i = ixh.lo; i <= ixh.hi; ++i) {
        if (ylo)
          f.EX(i, w.SBY0, k) -= md.CBY_EX(matOf(md.MATEX, i, w.SBY0, k)) * c.h(5, i, w.SBY0 - 1, k);
        if (yhi)
          f.EX(i, w.SBY1, k) += md.CBY_EX(matOf(md.MATEX, i, w.SBY1, k)) * c.h(5, i, w.SBY1, k);
      }
  }
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(8L * (jyh.hi - jyh.lo + 1) * (ix.hi - ix.lo + 1)))
  for (int j = jyh.lo; j <= jyh.hi; ++j)
    for (int i = ix.lo; i <= ix.hi; ++i) {
      if (zlo)
        f.EY(i, j, w.SBZ0) -=
            (md.CBZ_EY(matOf(md.MATEY, i, j, w.SBZ0)) * FZ(w.SBZ0)) * c.h(3, i, j, w.SBZ0 - 1);
      if (zhi)
        f.EY(i, j, w.SBZ1) +=
            (md.CBZ_EY(matOf(md.MATEY, i, j, w.SBZ1)) * FZ(w.SBZ1)) * c.h(3, i, j, w.SBZ1);
    }
  if (X) {
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(8L * (kz.hi - kz.lo + 1) * (jyh.hi - jyh.lo + 1)))
    for (int k = kz.lo; k <= kz.hi; ++k)
      for (int j = jyh.lo; j <= jyh.hi; ++j) {
        if (xlo)
          f.EY(w.SBX0, j, k) += md.CBX_EY(matOf(md.MATEY, w.SBX0, j, k)) * c.h(5, w.SBX0 - 1, j, k);
        if (xhi)
          f.EY(w.SBX1, j, k) -= md.CBX_EY(matOf(md.MATEY, w.SBX1, j, k)) * c.h(5, w.SBX1, j, k);
      }
  }
  if (Y) {
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(8L * (kzh.hi - kzh.lo + 1) * (ix.hi - ix.lo + 1)))
    for (int k = kzh.lo; k <= kzh.hi; ++k)
      for (int i = ix.lo; i <= ix.hi; ++i) {
        if (ylo)
          f.EZ(i, w.SBY0, k) += md.CBY_EZ(matOf(md.MATEZ, i, w.SBY0, k)) * c.h(3, i, w.SBY0 - 1, k);
        if (yhi)
          f.EZ(i, w.SBY1, k) -= md.CBY_EZ(matOf(md.MATEZ, i, w.SBY1, k)) * c.h(3, i, w.SBY1, k);
      }
  }
  if (X) {
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(8L * (kzh.hi - kzh.lo + 1) * (jy.hi - jy.lo + 1)))
    for (int k = kzh.lo; k <= kzh.hi; ++k)
      for (int j = jy.lo; j <= jy.hi; ++j) {
        if (xlo)
          f.EZ(w.SBX0, j, k) -= md.CBX_EZ(matOf(md.MATEZ, w.SBX0, j, k)) * c.h(4, w.SBX0 - 1, j, k);
        if (xhi)
          f.EZ(w.SBX1, j, k) += md.CBX_EZ(matOf(md.MATEZ, w.SBX1, j, k)) * c.h(4, w.SBX1, j, k);
      }
  }
}

template <class T>
void planeE(const Grid& g, const SourceInputs& si, const Ctx<T>& c) {
  const IncidentWave& w = c.w;
  const Media& md = c.md;
  const SourceFields<T> f = c.f;
  const Model m = g.model();
  const bool X = hasX(m), Y = hasY(m);
  const PlaneProfile pr(m, si);
  const auto& FZ = c.FZ;
  const double t = c.t;
  if (si.KDR == 0) {
    const int K = si.KSRC;
    const Span jx = span(Y, w.SBY0 + 1, w.SBY1 - 1), ix = span(X, w.SBX0, w.SBX1 - 1);
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(8L * (jx.hi - jx.lo + 1) * (ix.hi - ix.lo + 1)))
    for (int j = jx.lo; j <= jx.hi; ++j)
      for (int i = ix.lo; i <= ix.hi; ++i) {
        double P;
        if (!pr.at(i, j, K, P)) continue;
        const int mm = matOf(md.MATEX, i, j, K);
        const cplx term = md.CBY_EX(mm) * (c.h(5, i, j, K) - c.h(5, i, j - 1, K)) -
                          (md.CBZ_EX(mm) * FZ(K)) * incidentMirrorZ(w, 4, i, j, K, t);
        f.EX(i, j, K) += P * term;
      }
    const Span jy = span(Y, w.SBY0, w.SBY1 - 1), iy = span(X, w.SBX0 + 1, w.SBX1 - 1);
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(8L * (jy.hi - jy.lo + 1) * (iy.hi - iy.lo + 1)))
    for (int j = jy.lo; j <= jy.hi; ++j)
      for (int i = iy.lo; i <= iy.hi; ++i) {
        double P;
        if (!pr.at(i, j, K, P)) continue;
        const int mm = matOf(md.MATEY, i, j, K);
        const cplx term = (md.CBZ_EY(mm) * FZ(K)) * incidentMirrorZ(w, 3, i, j, K, t) -
                          md.CBX_EY(mm) * (c.h(5, i, j, K) - c.h(5, i - 1, j, K));
        f.EY(i, j, K) += P * term;
      }
  } else if (si.KDR == 1 && X) {
    const int I = si.ISRC;
    const Span ky{w.SBZ0 + 1, w.SBZ1 - 1}, jy = span(Y, w.SBY0, w.SBY1 - 1);
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(8L * (ky.hi - ky.lo + 1) * (jy.hi - jy.lo + 1)))
    for (int k = ky.lo; k <= ky.hi; ++k)
      for (int j = jy.lo; j <= jy.hi; ++j) {
        double P;
        if (!pr.at(I, j, k, P)) continue;
        const int mm = matOf(md.MATEY, I, j, k);
        const cplx term = (md.CBZ_EY(mm) * FZ(k)) * (c.h(3, I, j, k) - c.h(3, I, j, k - 1)) -
                          md.CBX_EY(mm) * c.h(5, I, j, k);
        f.EY(I, j, k) += P * term;
      }
    const Span kz{w.SBZ0, w.SBZ1 - 1}, jz = span(Y, w.SBY0 + 1, w.SBY1 - 1);
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(8L * (kz.hi - kz.lo + 1) * (jz.hi - jz.lo + 1)))
    for (int k = kz.lo; k <= kz.hi; ++k)
      for (int j = jz.lo; j <= jz.hi; ++j) {
        double P;
        if (!pr.at(I, j, k, P)) continue;
        const int mm = matOf(md.MATEZ, I, j, k);
        const cplx term = md.CBX_EZ(mm) * c.h(4, I, j, k) -
                          md.CBY_EZ(mm) * (c.h(3, I, j, k) - c.h(3, I, j - 1, k));
        f.EZ(I, j, k) += P * term;
      }
  } else if (si.KDR == 2 && Y) {
    const int J = si.JSRC;
    const Span kx{w.SBZ0 + 1, w.SBZ1 - 1}, ix = span(X, w.SBX0, w.SBX1 - 1);
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(8L * (kx.hi - kx.lo + 1) * (ix.hi - ix.lo + 1)))
    for (int k = kx.lo; k <= kx.hi; ++k)
      for (int i = ix.lo; i <= ix.hi; ++i) {
        double P;
        if (!pr.at(i, J, k, P)) continue;
        const int mm = matOf(md.MATEX, i, J, k);
        const cplx term = md.CBY_EX(mm) * c.h(5, i, J, k) -
                          (md.CBZ_EX(mm) * FZ(k)) * (c.h(4, i, J, k) - c.h(4, i, J, k - 1));
        f.EX(i, J, k) += P * term;
      }
    const Span kz{w.SBZ0, w.SBZ1 - 1}, iz = span(X, w.SBX0 + 1, w.SBX1 - 1);
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(8L * (kz.hi - kz.lo + 1) * (iz.hi - iz.lo + 1)))
    for (int k = kz.lo; k <= kz.hi; ++k)
      for (int i = iz.lo; i <= iz.hi; ++i) {
        double P;
        if (!pr.at(i, J, k, P)) continue;
        const int mm = matOf(md.MATEZ, i, J, k);
        const cplx term = md.CBX_EZ(mm) * (c.h(4, i, J, k) - c.h(4, i - 1, J, k)) -
                          md.CBY_EZ(mm) * c.h(3, i, J, k);
        f.EZ(i, J, k) += P * term;
      }
  }
}

}  // namespace

SourceInputs sourceInputs(const SetupValues& h, const Grid& g) {
  SourceInputs si;
  si.TFSF = h.TFSF;
  si.KDR = h.KDR;
  si.ISRC = h.ISRC;
  si.JSRC = h.JSRC;
  si.KSRC = h.KSRC;
  si.SRC_WX = h.SRC_WX;
  si.SRC_WY = h.SRC_WY;
  si.SRC_A1 = h.SRC_A1;
  si.SRC_A2 = h.SRC_A2;
  si.SRC_PROF = h.SRC_PROF;
  si.SRC_OPT = h.SRC_OPT;
  si.DX = g.DX;
  si.DY = g.DY;
  si.DZ = g.DZ;
  return si;
}

void E_ADD(const Grid& g, const SourceInputs& si, const IncidentWave& w, double TNOW,
           const Media& md, const qx::FArray<double, 1>& FZ, Fields& f) {
  if (w.AMP == 0) return;
  f.visit([&](auto& F) {
    using T = typename std::decay_t<decltype(F.EX)>::value_type;
    const Ctx<T> c{w, TNOW, md, SourceFields<T>{F}, FZ};
    if (si.TFSF != 0)
      boxE(g, c);
    else
      planeE(g, si, c);
  });
}

}  // namespace qxf
