// Cell kernels of the per-step monitors: the field at a grid node, its
// Poynting magnitude as a cell power, the map quantity, and the power
// through the six faces of the cell around the node.
//
// Inputs (CellInputs, RealCellInputs for real fields, whose values are
// read as x + 0i): the six field components and the three H copies of
// the step start, all on the same node layout (i, j, k) -> i + j sj + k sk
// - off, x fastest; MATC on the same layout; DZK(k) as DZK[k]; MAT_N(m)
// as MAT_N[m].  E is taken after the step's electric update, H half a time
// step later, the H copies half a time step earlier, so the mean of H and
// its copy is H at the time level of E.
//
// Neighbours of node (I, J, K): Im = max(I-1, 0), Ip = min(I+1, NX), and
// likewise along y and z; along the absent axis of a two-dimensional model
// both are 1.  Products are plain complex products, Re(ab) = Re a Re b -
// Im a Im b, with no conjugate.
//
// cellIntensity (CELL_INTENSITY):
//   node field  Ex = (EX(I) + EX(Im))/2 along x (Ey, Ez alike); Hx = the
//               sum of HX and its copy at (I,J,K), (I,Jm,K), (I,J,Km),
//               (I,Jm,Km) over 8 (Hy over x and z, Hz over x and y);
//   |S|         S = (Re EyHz - Re EzHy, Re EzHx - Re ExHz, Re ExHy - Re EyHx);
//   CELLPOW     ((|S| DX) DY) DZK(K) / DT EPS0 Z0;
//   CELLQ       MAP_QTY 0: CELLPOW; 1, 2, 3: c |P_E + P_H|, c |P_E|, c |P_H|
//               with c = EPS0 ((DZK(K) (DX DY)) / DT 0.5 / n), n =
//               MAT_N(MATC), P_E = n^2 (Ex^2 + Ey^2 + Ez^2), P_H = Z0^2
//               (Hx^2 + Hy^2 + Hz^2) (complex squares); another MAP_QTY: 0.
//   The averages and the complex products and squares are double; the
//   differences, squares, sum and root of |S|, the scale chains and the
//   modulus are extended precision (long double), rounded once when stored.
// Face products (double): E at the lower node along the face normal, H
// averaged from the node and that lower node over both time levels:
//   X0(p) = 0 - Re(Ez Hy), X1(p) = Re(Ey Hz)   (x faces)
//   Y0(q) = 0 - Re(Ex Hz), Y1(q) = Re(Ez Hx)   (y faces)
//   Z0(r) = 0 - Re(Ey Hx), Z1(r) = Re(Ex Hy)   (z faces)
// Face powers in the positive axis direction (double):
//   Fx(p) = 1/2 [1/2 (X0(p,J,K) + X0(p,Jm,K)) + 1/2 (X1(p,J,K) + X1(p,Jm,K))] DY DZK(K)
//   Fy(q) = 1/2 [1/2 (Y0(I,q,K) + Y0(I,q,Km)) + 1/2 (Y1(I,q,K) + Y1(Im,q,K))] DZK(K) DX
//   Fz(r) = 1/2 [1/2 (Z0(I,J,r) + Z0(Im,J,r)) + 1/2 (Z1(I,J,r) + Z1(Im,J,r))] DX DY
// CELLFLUX = Fx(I), Fx(Ip), Fy(J), Fy(Jp), Fz(K), Fz(Kp): the faces -x, +x,
// -y, +y, -z, +z.  The +x face of a node away from the upper edge is the -x
// face of its +x neighbour (the same numbers, bit for bit), and so on: the
// per-plane monitor pass computes each face once.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>

#include "constants.h"
#include "field_kind.h"
#include "model.h"

namespace qxf {

// T: the element type of the fields, cplx or double (a real run, read as
// x + 0i; field_kind.h).
template <class T>
struct CellInputsOf {
  const T *EX = nullptr, *EY = nullptr, *EZ = nullptr;
  const T *HX = nullptr, *HY = nullptr, *HZ = nullptr;
  const T *HXPREV = nullptr, *HYPREV = nullptr, *HZPREV = nullptr;
  const std::int8_t* MATC = nullptr;
  long sj = 0, sk = 0, off = 0;  // node (i, j, k) at i + j sj + k sk - off
  int NX = 0, NY = 0, NZ = 0;
  double DX = 1, DY = 1, DT = 1;
  const double* DZK = nullptr;    // DZK[k], k = 0..NZ
  const double* MAT_N = nullptr;  // MAT_N[m], m = 0..NMAT
  int MAP_QTY = 0;

  long at(int i, int j, int k) const { return i + j * sj + k * sk - off; }
  template <Model M>
  int xm(int I) const {
    return M == Model::YZ ? 1 : std::max(I - 1, 0);
  }
  template <Model M>
  int xp(int I) const {
    return M == Model::YZ ? 1 : std::min(I + 1, NX);
  }
  template <Model M>
  int ym(int J) const {
    return M == Model::XZ ? 1 : std::max(J - 1, 0);
  }
  template <Model M>
  int yp(int J) const {
    return M == Model::XZ ? 1 : std::min(J + 1, NY);
  }
  int zm(int K) const { return std::max(K - 1, 0); }
  int zp(int K) const { return std::min(K + 1, NZ); }
};

using CellInputs = CellInputsOf<cplx>;
using RealCellInputs = CellInputsOf<double>;

// Results of the kernels at one node.
struct CellResult {
  cplx CELLEH[6];  // Ex, Ey, Ez, Hx, Hy, Hz at the node
  double CELLPOW = 0;
  double CELLQ = 0;
  double CELLFLUX[6] = {0, 0, 0, 0, 0, 0};  // -x, +x, -y, +y, -z, +z
};

// Re(ab) of the plain product.
inline double reProd(const cplx& a, const cplx& b) {
  return a.real() * b.real() - a.imag() * b.imag();
}

// CELLPOW from the six products of the node field (p1 - p2, p3 - p4 and
// p5 - p6 are the components of S), in extended precision.
inline double cellPowerChain(double p1, double p2, double p3, double p4, double p5, double p6,
                             double DX, double DY, double dzk, double DT) {
  using LD = long double;
  const LD Sx = static_cast<LD>(p1) - static_cast<LD>(p2);
  const LD Sy = static_cast<LD>(p3) - static_cast<LD>(p4);
  const LD Sz = static_cast<LD>(p5) - static_cast<LD>(p6);
  const LD S = std::sqrt(Sx * Sx + Sy * Sy + Sz * Sz);
  return static_cast<double>(((((S * DX) * DY) * dzk) / DT) * qx::qxf_const::EPS0 *
                             qx::qxf_const::Z0);
}

// cellPowerChain for n nodes at once: pow[s] from p[0][s] .. p[5][s], s =
// 0..n-1, the same doubles as the chain node by node (cell_power_row.cpp).
void cellPowerRow(const double* const p[6], long n, double DX, double DY, double dzk, double DT,
                  double* pow);

// Vector width in bits of the row kernels of the monitor pass (cellPowerRow
// and the row loops of the output pass): 512 where the processor has
// AVX-512, 256 where it has AVX2 with FMA, else 0 (plain code), at most the
// cap.  capMonitorVectorWidth(bits) sets the cap (512, 256 or 0; -1 lifts
// it).  Every width gives the same bits; the tests run each one.  Not to be
// called while a pass runs.
int monitorVectorWidth();
void capMonitorVectorWidth(int bits);

// QTY = false skips CELLQ (the region energy needs CELLPOW alone).
template <Model M, bool QTY = true, class T>
inline void cellIntensity(const CellInputsOf<T>& c, int I, int J, int K, CellResult& r) {
  using LD = long double;
  const int Im = c.template xm<M>(I), Jm = c.template ym<M>(J), Km = c.zm(K);
  const long n = c.at(I, J, K);
  const long nx = c.at(Im, J, K), ny = c.at(I, Jm, K), nz = c.at(I, J, Km);
  const cplx Ex = (asCplx(c.EX[n]) + asCplx(c.EX[nx])) / 2.0;
  const cplx Ey = (asCplx(c.EY[n]) + asCplx(c.EY[ny])) / 2.0;
  const cplx Ez = (asCplx(c.EZ[n]) + asCplx(c.EZ[nz])) / 2.0;
  auto mean8 = [n](const T* H, const T* P, long a, long b, long d) {
    cplx s = asCplx(H[n]);
    s += asCplx(P[n]);
    s += asCplx(H[a]);
    s += asCplx(P[a]);
    s += asCplx(H[b]);
    s += asCplx(P[b]);
    s += asCplx(H[d]);
    s += asCplx(P[d]);
    return s / 8.0;
  };
  const cplx Hx = mean8(c.HX, c.HXPREV, ny, nz, c.at(I, Jm, Km));
  const cplx Hy = mean8(c.HY, c.HYPREV, nx, nz, c.at(Im, J, Km));
  const cplx Hz = mean8(c.HZ, c.HZPREV, nx, ny, c.at(Im, Jm, K));
  r.CELLEH[0] = Ex;
  r.CELLEH[1] = Ey;
  r.CELLEH[2] = Ez;
  r.CELLEH[3] = Hx;
  r.CELLEH[4] = Hy;
  r.CELLEH[5] = Hz;
  const double dzk = c.DZK[K];
  r.CELLPOW = cellPowerChain(reProd(Ey, Hz), reProd(Ez, Hy), reProd(Ez, Hx), reProd(Ex, Hz),
                             reProd(Ex, Hy), reProd(Ey, Hx), c.DX, c.DY, dzk, c.DT);
  if (!QTY) return;
  const int q = c.MAP_QTY;
  if (q == 0) {
    r.CELLQ = r.CELLPOW;
    return;
  }
  if (q < 1 || q > 3) {
    r.CELLQ = 0;
    return;
  }
  auto sq = [](const cplx& a) {
    return cplx(a.real() * a.real() - a.imag() * a.imag(),
                a.real() * a.imag() + a.imag() * a.real());
  };
  const double nr = c.MAT_N[c.MATC[n]];
  const double n2 = nr * nr, z2 = qx::qxf_const::Z0 * qx::qxf_const::Z0;
  const cplx PE = n2 * (sq(Ex) + sq(Ey) + sq(Ez));
  const cplx PH = z2 * (sq(Hx) + sq(Hy) + sq(Hz));
  const cplx P = q == 1 ? PE + PH : q == 2 ? PE : PH;
  const LD mod =
      std::sqrt(static_cast<LD>(P.real()) * P.real() + static_cast<LD>(P.imag()) * P.imag());
  const LD cf = static_cast<LD>(qx::qxf_const::EPS0) *
                ((((static_cast<LD>(dzk) * (static_cast<LD>(c.DX) * c.DY)) / c.DT) * 0.5L) / nr);
  r.CELLQ = static_cast<double>(cf * mod);
}

// Mean of H and its copy at the two positions a and b.
template <class T>
inline cplx mean4(const T* H, const T* P, long a, long b) {
  cplx s = asCplx(H[a]);
  s += asCplx(P[a]);
  s += asCplx(H[b]);
  s += asCplx(P[b]);
  return s / 4.0;
}

// The face products X0, X1 at (p, j, k), Y0, Y1 at (i, q, k), Z0, Z1 at (i, j, r).
template <Model M, class T>
inline double faceX0(const CellInputsOf<T>& c, int p, int j, int k) {
  const long a = c.at(p, j, k), b = c.at(c.template xm<M>(p), j, k);
  return 0.0 - reProd(asCplx(c.EZ[b]), mean4(c.HY, c.HYPREV, a, b));
}
template <Model M, class T>
inline double faceX1(const CellInputsOf<T>& c, int p, int j, int k) {
  const long a = c.at(p, j, k), b = c.at(c.template xm<M>(p), j, k);
  return reProd(asCplx(c.EY[b]), mean4(c.HZ, c.HZPREV, a, b));
}
template <Model M, class T>
inline double faceY0(const CellInputsOf<T>& c, int i, int q, int k) {
  const long a = c.at(i, q, k), b = c.at(i, c.template ym<M>(q), k);
  return 0.0 - reProd(asCplx(c.EX[b]), mean4(c.HZ, c.HZPREV, a, b));
}
template <Model M, class T>
inline double faceY1(const CellInputsOf<T>& c, int i, int q, int k) {
  const long a = c.at(i, q, k), b = c.at(i, c.template ym<M>(q), k);
  return reProd(asCplx(c.EZ[b]), mean4(c.HX, c.HXPREV, a, b));
}
template <class T>
inline double faceZ0(const CellInputsOf<T>& c, int i, int j, int r) {
  const long a = c.at(i, j, r), b = c.at(i, j, c.zm(r));
  return 0.0 - reProd(asCplx(c.EY[b]), mean4(c.HX, c.HXPREV, a, b));
}
template <class T>
inline double faceZ1(const CellInputsOf<T>& c, int i, int j, int r) {
  const long a = c.at(i, j, r), b = c.at(i, j, c.zm(r));
  return reProd(asCplx(c.EX[b]), mean4(c.HY, c.HYPREV, a, b));
}

// Power through the x face at p of the cell row (J, K); the y face at q of
// (I, K); the z face at r of (I, J).
template <Model M, class T>
inline double faceFluxX(const CellInputsOf<T>& c, int p, int J, int K) {
  const int Jm = c.template ym<M>(J);
  return 0.5 *
         (0.5 * (faceX0<M>(c, p, J, K) + faceX0<M>(c, p, Jm, K)) +
          0.5 * (faceX1<M>(c, p, J, K) + faceX1<M>(c, p, Jm, K))) *
         c.DY * c.DZK[K];
}
template <Model M, class T>
inline double faceFluxY(const CellInputsOf<T>& c, int I, int q, int K) {
  const int Im = c.template xm<M>(I), Km = c.zm(K);
  return 0.5 *
         (0.5 * (faceY0<M>(c, I, q, K) + faceY0<M>(c, I, q, Km)) +
          0.5 * (faceY1<M>(c, I, q, K) + faceY1<M>(c, Im, q, K))) *
         c.DZK[K] * c.DX;
}
template <Model M, class T>
inline double faceFluxZ(const CellInputsOf<T>& c, int I, int J, int r) {
  const int Im = c.template xm<M>(I);
  return 0.5 *
         (0.5 * (faceZ0(c, I, J, r) + faceZ0(c, Im, J, r)) +
          0.5 * (faceZ1(c, I, J, r) + faceZ1(c, Im, J, r))) *
         c.DX * c.DY;
}

template <Model M, class T>
inline void cellFlux(const CellInputsOf<T>& c, int I, int J, int K, CellResult& r) {
  cellIntensity<M>(c, I, J, K, r);
  r.CELLFLUX[0] = faceFluxX<M>(c, I, J, K);
  r.CELLFLUX[1] = faceFluxX<M>(c, c.template xp<M>(I), J, K);
  r.CELLFLUX[2] = faceFluxY<M>(c, I, J, K);
  r.CELLFLUX[3] = faceFluxY<M>(c, I, c.template yp<M>(J), K);
  r.CELLFLUX[4] = faceFluxZ<M>(c, I, J, K);
  r.CELLFLUX[5] = faceFluxZ<M>(c, I, J, c.zp(K));
}

// The kernels for the model of a run.
void CELL_INTENSITY(const CellInputs& c, Model m, int I, int J, int K, CellResult& r);
void CELL_INTENSITY(const RealCellInputs& c, Model m, int I, int J, int K, CellResult& r);
// CELL_INTENSITY first, then the six face powers (CELLEH stays the node field).
void CELL_FLUX(const CellInputs& c, Model m, int I, int J, int K, CellResult& r);
void CELL_FLUX(const RealCellInputs& c, Model m, int I, int J, int K, CellResult& r);

struct QxfState;
template <class T>
struct FieldArrays;
// The kernels' view of the run's fields f (complex or real), grid and
// materials.
template <class T>
CellInputsOf<T> cellInputs(const QxfState& s, const FieldArrays<T>& f);

}  // namespace qxf
