// H side of the far-field box: the electric surface current J = n x H of
// every cell of one face, times the cell area, added into FF_W.
//
// Face f with normal axis d at node m and outward sign sg (-1 on the lower
// face, +1 on the upper); its tangential axes c0 = d + 1 and c1 = d + 2
// (mod 3).  The tangential H_c lies half a cell before and after the face
// and on the cell edges along its own axis c, so the value at the cell
// centre is the mean of four: H_c at normal index m - 1 and m, at the
// cell's lower corner and one node further along c, summed in the order
// (m - 1, p), (m, p), (m - 1, p + 1), (m, p + 1).  Then
//   FF_W c0 += -sg A H_c1,   FF_W c1 += sg A H_c0,
// A the cell area.  The current H of the step is read (not the copy of the
// step start), real parts only; along the absent axis of a
// two-dimensional model every index is 1, so a face normal to that axis
// reads the same values on both sides.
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

// Mean of the four H_c values around the centre of the cell at p.
template <Model M, class T>
double mean4(const GridArray<T>& h, const long p[3], int d, int c) {
  long q[4][3];
  for (int n = 0; n < 4; ++n)
    for (int ax = 0; ax < 3; ++ax) q[n][ax] = p[ax];
  q[0][d] -= 1;
  q[2][d] -= 1;
  q[2][c] += 1;
  q[3][c] += 1;
  return (re<M>(h, q[0]) + re<M>(h, q[1]) + re<M>(h, q[2]) + re<M>(h, q[3])) / 4;
}

template <Model M, class T>
void rowsH(Face f, const FarBox& b, const double step[3], const FieldArrays<T>& fl, long o0,
           long o1, double* v) {
  const int d = faceAxis(f), c0 = (d + 1) % 3, c1 = (d + 2) % 3;
  const int ao = d == 2 ? 1 : 2, ai = d == 0 ? 1 : 0;
  const int lo[3] = {b.I1, b.J1, b.K1}, hi[3] = {b.I2, b.J2, b.K2};
  const int m = facePlus(f) ? hi[d] : lo[d];
  const double sg = facePlus(f) ? 1.0 : -1.0;
  const double A = step[std::min(c0, c1)] * step[std::max(c0, c1)];
  const GridArray<T>* H[3] = {&fl.HX, &fl.HY, &fl.HZ};
  long no, ni;
  faceCells(f, b, no, ni);
  for (long o = o0; o < o1; ++o)
    for (long i = 0; i < ni; ++i) {
      long p[3];
      p[d] = m;
      p[ao] = lo[ao] + o;
      p[ai] = lo[ai] + i;
      const double h0 = mean4<M>(*H[c0], p, d, c0);
      const double h1 = mean4<M>(*H[c1], p, d, c1);
      double* q = v + 4 * ((o - o0) * ni + i);
      q[0] = q[2] = -sg * (A * h1);
      q[1] = q[3] = sg * (A * h0);
    }
}

}  // namespace

void faceRowsH(Model m, Face f, const FarBox& b, const double step[3], const Fields& fl, long o0,
               long o1, double* v) {
  fl.visit([&](const auto& F) {
    dispatchModel(m, [&](auto tag) { rowsH<decltype(tag)::value>(f, b, step, F, o0, o1, v); });
  });
}

void JSUR(QxfState& s, Face f) { accumulateFace(s, f, true); }

void JSUR1(QxfState& s) { JSUR(s, Face::MinusX); }
void JSUR2(QxfState& s) { JSUR(s, Face::PlusX); }
void JSUR3(QxfState& s) { JSUR(s, Face::MinusY); }
void JSUR4(QxfState& s) { JSUR(s, Face::PlusY); }
void JSUR5(QxfState& s) { JSUR(s, Face::MinusZ); }
void JSUR6(QxfState& s) { JSUR(s, Face::PlusZ); }

}  // namespace qxf
