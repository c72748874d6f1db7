// E side of the far-field box: the magnetic surface current M = E x n of
// every cell of one face, times the cell area, added into FF_U.
//
// Face f with normal axis d at node m and outward sign sg (-1 on the lower
// face, +1 on the upper); its tangential axes c0 = d + 1 and c1 = d + 2
// (mod 3).  The tangential E_c at the cell centre is the mean of E_c at the
// cell's lower corner and one node further along the other tangential
// axis (Ey of an x face over k and k + 1, Ez over j and j + 1).  Then
//   FF_U c0 += sg A E_c1,   FF_U c1 += -sg A E_c0,
// A the cell area (x faces DY DZ, y faces DX DZ, z faces DX DY).  Only the
// real parts of the fields are used; along the absent axis of a
// two-dimensional model every index is 1.
#include <algorithm>

#include "far_field.h"
#include "loop_hooks.h"

namespace qxf {

namespace {

template <Model M>
long at(int ax, long v) {
  if ((ax == 0 && !hasX(M)) || (ax == 1 && !hasY(M))) return 1;
  return v;
}

template <Model M, class T>
double re(const GridArray<T>& a, const long p[3]) {
  return realOf(a(at<M>(0, p[0]), at<M>(1, p[1]), at<M>(2, p[2])));
}

template <Model M, class T>
void rowsE(Face f, const FarBox& b, const double step[3], const FieldArrays<T>& fl, long o0,
           long o1, double* v) {
  const int d = faceAxis(f), c0 = (d + 1) % 3, c1 = (d + 2) % 3;
  const int ao = d == 2 ? 1 : 2, ai = d == 0 ? 1 : 0;
  const int lo[3] = {b.I1, b.J1, b.K1}, hi[3] = {b.I2, b.J2, b.K2};
  const int m = facePlus(f) ? hi[d] : lo[d];
  const double sg = facePlus(f) ? 1.0 : -1.0;
  const double A = step[std::min(c0, c1)] * step[std::max(c0, c1)];
  const GridArray<T>* E[3] = {&fl.EX, &fl.EY, &fl.EZ};
  long no, ni;
  faceCells(f, b, no, ni);
  for (long o = o0; o < o1; ++o)
    for (long i = 0; i < ni; ++i) {
      long p[3];
      p[d] = m;
      p[ao] = lo[ao] + o;
      p[ai] = lo[ai] + i;
      long q0[3] = {p[0], p[1], p[2]}, q1[3] = {p[0], p[1], p[2]};
      q0[c1] += 1;  // E_c0 averaged along c1
      q1[c0] += 1;  // E_c1 averaged along c0
      const double e0 = (re<M>(*E[c0], p) + re<M>(*E[c0], q0)) / 2;
      const double e1 = (re<M>(*E[c1], p) + re<M>(*E[c1], q1)) / 2;
      double* q = v + 4 * ((o - o0) * ni + i);
      q[0] = q[2] = sg * (A * e1);
      q[1] = q[3] = -sg * (A * e0);
    }
}

}  // namespace

void faceRowsE(Model m, Face f, const FarBox& b, const double step[3], const Fields& fl, long o0,
               long o1, double* v) {
  fl.visit([&](const auto& F) {
    dispatchModel(m, [&](auto tag) { rowsE<decltype(tag)::value>(f, b, step, F, o0, o1, v); });
  });
}

void MSUR(QxfState& s, Face f) { accumulateFace(s, f, false); }

void MSUR1(QxfState& s) { MSUR(s, Face::MinusX); }
void MSUR2(QxfState& s) { MSUR(s, Face::PlusX); }
void MSUR3(QxfState& s) { MSUR(s, Face::MinusY); }
void MSUR4(QxfState& s) { MSUR(s, Face::PlusY); }
void MSUR5(QxfState& s) { MSUR(s, Face::MinusZ); }
void MSUR6(QxfState& s) { MSUR(s, Face::PlusZ); }

}  // namespace qxf
