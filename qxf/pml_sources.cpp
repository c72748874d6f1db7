// Source corrections of the plane source k = KSRC inside an absorbing block.
//
// Inside a block the components are rebuilt from their split parts, so
// the terms the z-normal plane source adds to the fields enter the parts
// of the block instead (no window, no lateral profile; in a run whose
// fields stay real to the real parts alone, in a complex run as complex
// values),
// with r = DZ / DZK(KSRC) and hx..hz, ex..ez the incident field at the
// node (i, j, KSRC) at the current time:
//   EPML_ADD, before EPML:
//     j = J0+1..J1-1, i = I0..I1-1:  EXY += PB_EXY (hz(i,j) - hz(i,j-1)); EXZ -= PB_EXZ r hy(i,j)
//     j = J0..J1-1, i = I0+1..I1-1:  EYX -= PB_EYX (hz(i,j) - hz(i-1,j)); EYZ += PB_EYZ r hx(i,j)
//   HPML_ADD, before HPML:
//     j = J0..J1-1, i = I0+1..I1-1:  HXY -= PB_HXY (ez(i,j+1) - ez(i,j)); HXZ -= PB_HXZ r ey(i,j)
//     j = J0+1..J1-1, i = I0..I1-1:  HYZ += PB_HYZ r ex(i,j); HYX += PB_HYX (ez(i+1,j) - ez(i,j))
// The PB factors are those of the cell's material on the plane.  In a cell
// graded in displacement form (pml_profile.cpp) the term is a change of
// the part's displacement: it goes to the displacement, and DCC times it
// to the part, as if the last update had made it.  A
// two-dimensional model fixes its absent axis at 1 and drops the parts
// graded along it.  Each of the two loops is split statically over its
// rows; they write different parts and share one parallel region.
#include "parallel.h"
#include "pml.h"
#include "pml_rows.h"

namespace qxf {

namespace {

using pmlrows::axisPresent;

struct PlaneRange {
  int i0, i1, j0, j1;
};

// Rows of a loop: along x from I0 (+1 when ix), along y from J0 (+1 when jy), to the last node - 1.
template <Model M>
PlaneRange planeRange(const PmlBlock& B, bool ix, bool jy) {
  PlaneRange r{B.I0 + (ix ? 1 : 0), B.I1 - 1, B.J0 + (jy ? 1 : 0), B.J1 - 1};
  if constexpr (!hasX(M)) r.i0 = r.i1 = 1;
  if constexpr (!hasY(M)) r.j0 = r.j1 = 1;
  return r;
}

inline double pbAt(const qx::FArray<double, 2>& t, int mc, int n) { return t(mc, n); }

// Adds t to the complex value `to`, its real part alone unless cplxRun;
// to a real part (a run with real fields) its real part.
inline void addTo(cplx& to, const cplx& t, bool cplxRun) {
  if (cplxRun)
    to += t;
  else
    to.real(to.real() + t.real());
}
inline void addTo(double& to, const cplx& t, bool) { to = to + t.real(); }

// Adds v to split part q of E component c at (i, j, k), or of H
// component c (electric false): the real parts of a run with real fields,
// else the complex ones.
inline void addToPart(PmlBlock& B, bool electric, int c, int q, int i, int j, int k, const cplx& v,
                      bool cplxRun) {
  GridArray<cplx>& z = electric ? B.ePart(c, q) : B.hPart(c, q);
  if (!z.empty())
    addTo(z(i, j, k), v, cplxRun);
  else
    addTo((electric ? B.ePartOf<double>(c, q) : B.hPartOf<double>(c, q))(i, j, k), v, cplxRun);
}

// Adds v (its real part alone unless cplxRun) to split part q of E
// component c at (i, j, k).
inline void addTerm(PmlBlock& B, PmlBlocks& pb, int c, int q, int mc, int i, int j, int k,
                    const cplx& v, bool cplxRun) {
  if (mc < 0 && pb.DFORM(-mc)) {
    addTo(pb.PMLD[static_cast<std::size_t>(2 * c + q)](B.pnum(c)(i, j, k)), v, cplxRun);
    addToPart(B, true, c, q, i, j, k, pb.DCC(-mc) * v, cplxRun);
    return;
  }
  addToPart(B, true, c, q, i, j, k, v, cplxRun);
}

// The same for split part q of H component c.
inline void addTermH(PmlBlock& B, int c, int q, int i, int j, int k, const cplx& v, bool cplxRun) {
  addToPart(B, false, c, q, i, j, k, v, cplxRun);
}

template <Model M>
void eAdd(PmlBlock& B, PmlBlocks& pb, const PmlStepInputs& in, const IncidentPlane& hinc,
          double r) {
  const int K = in.KSRC;
  const bool cr = hinc.complex;
  const PlaneRange a = planeRange<M>(B, false, true);
#pragma omp for collapse(2) schedule(static) nowait
  for (int j = a.j0; j <= a.j1; ++j)
    for (int i = a.i0; i <= a.i1; ++i) {
      const int mc = (*in.MATEX)(i, j, K);
      if constexpr (axisPresent(M, 1)) {
        const cplx v = pbAt(pb.PB_E[0], mc, j) * (hinc.Z(i, j, K) - hinc.Z(i, j - 1, K));
        addTerm(B, pb, 0, 0, mc, i, j, K, v, cr);
      }
      const cplx w = pbAt(pb.PB_E[1], mc, K) * r * hinc.Y(i, j, K);
      addTerm(B, pb, 0, 1, mc, i, j, K, -w, cr);
    }
  const PlaneRange b = planeRange<M>(B, true, false);
#pragma omp for collapse(2) schedule(static) nowait
  for (int j = b.j0; j <= b.j1; ++j)
    for (int i = b.i0; i <= b.i1; ++i) {
      const int mc = (*in.MATEY)(i, j, K);
      if constexpr (axisPresent(M, 0)) {
        const cplx v = pbAt(pb.PB_E[3], mc, i) * (hinc.Z(i, j, K) - hinc.Z(i - 1, j, K));
        addTerm(B, pb, 1, 1, mc, i, j, K, -v, cr);
      }
      const cplx w = pbAt(pb.PB_E[2], mc, K) * r * hinc.X(i, j, K);
      addTerm(B, pb, 1, 0, mc, i, j, K, w, cr);
    }
}

template <Model M>
void hAdd(PmlBlock& B, const PmlBlocks& pb, const PmlStepInputs& in, const IncidentPlane& einc,
          double r) {
  const int K = in.KSRC;
  const bool cr = einc.complex;
  const PlaneRange a = planeRange<M>(B, true, false);
#pragma omp for collapse(2) schedule(static) nowait
  for (int j = a.j0; j <= a.j1; ++j)
    for (int i = a.i0; i <= a.i1; ++i) {
      const int mc = (*in.MATHX)(i, j, K);
      if constexpr (axisPresent(M, 1)) {
        const cplx v = pbAt(pb.PB_H[0], mc, j) * (einc.Z(i, j + 1, K) - einc.Z(i, j, K));
        addTermH(B, 0, 0, i, j, K, -v, cr);
      }
      const cplx w = pbAt(pb.PB_H[1], mc, K) * r * einc.Y(i, j, K);
      addTermH(B, 0, 1, i, j, K, -w, cr);
    }
  const PlaneRange b = planeRange<M>(B, false, true);
#pragma omp for collapse(2) schedule(static) nowait
  for (int j = b.j0; j <= b.j1; ++j)
    for (int i = b.i0; i <= b.i1; ++i) {
      const int mc = (*in.MATHY)(i, j, K);
      const cplx w = pbAt(pb.PB_H[2], mc, K) * r * einc.X(i, j, K);
      addTermH(B, 1, 0, i, j, K, w, cr);
      if constexpr (axisPresent(M, 0)) {
        const cplx v = pbAt(pb.PB_H[3], mc, i) * (einc.Z(i + 1, j, K) - einc.Z(i, j, K));
        addTermH(B, 1, 1, i, j, K, v, cr);
      }
    }
}

bool onBlockPlane(const PmlBlock& B, int K) { return B.built && K >= B.K0 && K <= B.K1; }

}  // namespace

PmlStatus EPML_ADD(PmlBlock& B, PmlBlocks& pb, const PmlStepInputs& in, const IncidentPlane& hinc) {
  if (!onBlockPlane(B, in.KSRC)) return PmlStatus::NotSetUp;
  const double r = in.DZ / (*in.DZK)(in.KSRC);
  const long long work = static_cast<long long>(B.I1 - B.I0 + 1) * (B.J1 - B.J0 + 1);
  dispatchModel(in.model, [&](auto tag) {
#pragma omp parallel if (qx::parallelWorth(work))
    eAdd<decltype(tag)::value>(B, pb, in, hinc, r);
  });
  return PmlStatus::Ok;
}

PmlStatus HPML_ADD(PmlBlock& B, const PmlBlocks& pb, const PmlStepInputs& in,
                   const IncidentPlane& einc) {
  if (!onBlockPlane(B, in.KSRC)) return PmlStatus::NotSetUp;
  const double r = in.DZ / (*in.DZK)(in.KSRC);
  const long long work = static_cast<long long>(B.I1 - B.I0 + 1) * (B.J1 - B.J0 + 1);
  dispatchModel(in.model, [&](auto tag) {
#pragma omp parallel if (qx::parallelWorth(work))
    hAdd<decltype(tag)::value>(B, pb, in, einc, r);
  });
  return PmlStatus::Ok;
}

}  // namespace qxf
