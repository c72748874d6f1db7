// Bloch-periodic side walls.  A periodic x side has a period of NX - 1
// cells: node planes 0 and NX-1 stand for the same place, as do 1 and NX,
// and a field one period further along x is the field times 1/PHASEX
// (PHASEX = exp(+i kx Lx)).  Once per step the tangential components on
// the wall planes are set from the opposite side:
//   F(NX) := F(1) / PHASEX,   F(0) := F(NX-1) PHASEX     (E: Ey, Ez)
//   F(0)  := F(NX-1) PHASEX                               (H: Hy, Hz)
// over the listed lines of the wall, likewise along y with PHASEY (E: Ex,
// Ez; H: Hx, Hz); the x walls first, then the y walls.  The normal
// component of a wall is never wrapped, nor are the four corner lines of
// Ez.  A wall character other than '1' leaves that wall alone; the x-z
// model looks at BCX only, the y-z model at BCY only.  Real fields (every
// phase 1) take the real part of the complex product.
#include "stepping.h"

namespace qxf {

namespace {

// Lines of one wrapped component: for k = k0..k1 and the wall line index
// l = l0..l1 (j for an x wall, i for a y wall).
// F / P as F conj(P) / |P|^2 (exact for P = 1).
cplx divPhase(cplx F, cplx P) {
  return (F * std::conj(P)) / (P.real() * P.real() + P.imag() * P.imag());
}

template <class T>
struct WallPass {
  GridArray<T>* F;
  int k0, k1, l0, l1;
};

template <class T>
void wrapX(const WallPass<T>& p, int NX, cplx P, bool both) {
  GridArray<T>& F = *p.F;
  const long work = static_cast<long>(p.k1 - p.k0 + 1) * (p.l1 - p.l0 + 1);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(work))
  for (int k = p.k0; k <= p.k1; ++k)
    for (int j = p.l0; j <= p.l1; ++j) {
      if (both) store(F(NX, j, k), divPhase(asCplx(F(1, j, k)), P));
      store(F(0, j, k), asCplx(F(NX - 1, j, k)) * P);
    }
}

template <class T>
void wrapY(const WallPass<T>& p, int NY, cplx P, bool both) {
  GridArray<T>& F = *p.F;
  const long work = static_cast<long>(p.k1 - p.k0 + 1) * (p.l1 - p.l0 + 1);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(work))
  for (int k = p.k0; k <= p.k1; ++k)
    for (int i = p.l0; i <= p.l1; ++i) {
      if (both) store(F(i, NY, k), divPhase(asCplx(F(i, 1, k)), P));
      store(F(i, 0, k), asCplx(F(i, NY - 1, k)) * P);
    }
}

template <class T>
void ePbc(const Grid& g, char BCX, char BCY, cplx PHASEX, cplx PHASEY, FieldArrays<T>& f) {
  const Model m = g.model();
  const int NX = g.NX, NY = g.NY, NZ = g.NZ;
  // Lines of the x walls: Ey j = 0..NY-1, Ez j = 1..NY-1 (j = 1 in x-z);
  // of the y walls: Ex i = 0..NX-1, Ez i = 1..NX-1 (i = 1 in y-z).
  const int jy0 = m == Model::XZ ? 1 : 0, jy1 = m == Model::XZ ? 1 : NY - 1;
  const int jz0 = 1, jz1 = m == Model::XZ ? 1 : NY - 1;
  const int ix0 = m == Model::YZ ? 1 : 0, ix1 = m == Model::YZ ? 1 : NX - 1;
  const int iz0 = 1, iz1 = m == Model::YZ ? 1 : NX - 1;
  if (hasX(m) && BCX == '1') {
    wrapX<T>({&f.EY, 1, NZ - 1, jy0, jy1}, NX, PHASEX, true);
    wrapX<T>({&f.EZ, 0, NZ - 1, jz0, jz1}, NX, PHASEX, true);
  }
  if (hasY(m) && BCY == '1') {
    wrapY<T>({&f.EX, 1, NZ - 1, ix0, ix1}, NY, PHASEY, true);
    wrapY<T>({&f.EZ, 0, NZ - 1, iz0, iz1}, NY, PHASEY, true);
  }
}

template <class T>
void hPbc(const Grid& g, char BCX, char BCY, cplx PHASEX, cplx PHASEY, FieldArrays<T>& f) {
  const Model m = g.model();
  const int NX = g.NX, NY = g.NY, NZ = g.NZ;
  if (hasX(m) && BCX == '1') {
    const int a0 = m == Model::XZ ? 1 : 1,
              a1 = m == Model::XZ ? 1 : NY - 1;  // Hy lines j = 1..NY-1
    const int b0 = m == Model::XZ ? 1 : 0,
              b1 = m == Model::XZ ? 1 : NY - 1;  // Hz lines j = 0..NY-1
    wrapX<T>({&f.HY, 0, NZ - 1, a0, a1}, NX, PHASEX, false);
    wrapX<T>({&f.HZ, 1, NZ - 1, b0, b1}, NX, PHASEX, false);
  }
  if (hasY(m) && BCY == '1') {
    const int a0 = 1, a1 = m == Model::YZ ? 1 : NX - 1;  // Hx lines i = 1..NX-1
    const int b0 = m == Model::YZ ? 1 : 0,
              b1 = m == Model::YZ ? 1 : NX - 1;  // Hz lines i = 0..NX-1
    wrapY<T>({&f.HX, 0, NZ - 1, a0, a1}, NY, PHASEY, false);
    wrapY<T>({&f.HZ, 1, NZ - 1, b0, b1}, NY, PHASEY, false);
  }
}

}  // namespace

void E_PBC(const Grid& g, char BCX, char BCY, cplx PHASEX, cplx PHASEY, Fields& f) {
  f.visit([&](auto& F) { ePbc(g, BCX, BCY, PHASEX, PHASEY, F); });
}

void H_PBC(const Grid& g, char BCX, char BCY, cplx PHASEX, cplx PHASEY, Fields& f) {
  f.visit([&](auto& F) { hPbc(g, BCX, BCY, PHASEX, PHASEY, F); });
}

}  // namespace qxf
