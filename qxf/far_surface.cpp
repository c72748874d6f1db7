// Accumulation of the surface currents of one face of the far-field box
// into the angle-by-bin accumulators, shared by the E side and the H side.
//
// Face f has the normal axis d at node m; its cells run over the outer
// tangential axis, then the inner one (x faces: z then y; y faces: z then
// x; z faces: y then x), from the lower face node to one below the upper.
// The centre of cell (p_outer, p_inner) lies at s = (m - centre_d) step_d
// along the normal and (p - centre + 1/2) step along each tangential axis.
// For each angle, rhat = (sin th cos ph, sin th sin ph, cos th), and each
// cell gives R = t - (rhat_x x' + rhat_y y' + rhat_z z') / C_DT, n =
// BIN_FLOOR(R), f = R - n; each of the cell's two values v is added as
// (1 - f) v into bin n and f v into bin n + 1, every addition done in
// double precision on the stored single-precision value and rounded back.
//
// The angles are split statically among the threads; the bins of an angle
// form one row, written by its thread alone, so no two threads touch the
// same value and each bin receives its additions in the cell order.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "far_field.h"
#include "parallel.h"

namespace qxf {

namespace {

// Normal, outer and inner axis of a face.
constexpr int normalAxis(Face f) { return faceAxis(f); }
constexpr int outerAxis(Face f) { return faceAxis(f) == 2 ? 1 : 2; }
constexpr int innerAxis(Face f) { return faceAxis(f) == 0 ? 1 : 0; }

void faceNodes(const FarBox& b, int ax, int& lo, int& hi, int& c) {
  if (ax == 0) lo = b.I1, hi = b.I2, c = b.IC;
  else if (ax == 1) lo = b.J1, hi = b.J2, c = b.JC;
  else lo = b.K1, hi = b.K2, c = b.KC;
}

// One bin pair of one value: bin n gets w0 v, bin n + 1 gets w1 v.
inline void addPair(float* row, long n, double w0, double w1, double v) {
  row[n] = static_cast<float>(static_cast<double>(row[n]) + w0 * v);
  row[n + 1] = static_cast<float>(static_cast<double>(row[n + 1]) + w1 * v);
}

template <Face F>
void addFace(const FaceCall& c, const double* v0, const double* v1, qx::FArray<float, 2>& acc0,
             qx::FArray<float, 2>& acc1) {
  constexpr int D = normalAxis(F), AO = outerAxis(F), AI = innerAxis(F);
  const FarBox& b = *c.box;
  int lo[3], hi[3], cn[3];
  for (int ax = 0; ax < 3; ++ax) faceNodes(b, ax, lo[ax], hi[ax], cn[ax]);
  const int m = facePlus(F) ? hi[D] : lo[D];
  const long no = hi[AO] - lo[AO], ni = hi[AI] - lo[AI];
  if (no <= 0 || ni <= 0 || c.NANG < 0) return;
  const double s = static_cast<double>(m - cn[D]) * c.step[D];
  std::vector<double> po(static_cast<std::size_t>(no)), pi(static_cast<std::size_t>(ni));
  for (long o = 0; o < no; ++o)
    po[static_cast<std::size_t>(o)] = (static_cast<double>(lo[AO] + o - cn[AO]) + 0.5) * c.step[AO];
  for (long i = 0; i < ni; ++i)
    pi[static_cast<std::size_t>(i)] = (static_cast<double>(lo[AI] + i - cn[AI]) + 0.5) * c.step[AI];

  const double t = c.t, C_DT = b.C_DT;
  const double cph = std::cos(c.FAR_PHI), sph = std::sin(c.FAR_PHI);
  const long na = std::min(static_cast<long>(c.NANG) + 1, acc0.extent(2));
  const long B0 = b.B0, B1 = b.B1;
  const long bins = acc0.extent(1);
  float* base0 = acc0.data();
  float* base1 = acc1.data();
  const qx::FArray<double, 1>& ang = *c.FAR_ANG;
  // Angles are taken in groups of G: the additions of one angle form a
  // chain through its bins, and G independent chains keep the core busy.
  // Missing angles of the last group write into a scratch row.
  constexpr long G = 4;
  const long ngroups = (na + G - 1) / G;
#pragma omp parallel if (qx::parallelWorth(na * no * ni))
  {
    std::vector<double> ri(static_cast<std::size_t>(G * ni)), R(static_cast<std::size_t>(G * ni));
    std::vector<float> spare;
#pragma omp for schedule(static)
    for (long ag = 0; ag < ngroups; ++ag) {
      float* row0[G];
      float* row1[G];
      double rh[G][3];
      for (long g = 0; g < G; ++g) {
        const long a = ag * G + g;
        if (a < na) {
          const double th = ang(a);
          rh[g][0] = std::sin(th) * cph, rh[g][1] = std::sin(th) * sph, rh[g][2] = std::cos(th);
          row0[g] = base0 + a * bins - B0;
          row1[g] = base1 + a * bins - B0;
        } else {
          if (spare.empty()) spare.assign(static_cast<std::size_t>(2 * bins), 0.0f);
          rh[g][0] = rh[0][0], rh[g][1] = rh[0][1], rh[g][2] = rh[0][2];
          row0[g] = spare.data() - B0;
          row1[g] = spare.data() + bins - B0;
        }
        for (long i = 0; i < ni; ++i) ri[static_cast<std::size_t>(g * ni + i)] = rh[g][AI] * pi[static_cast<std::size_t>(i)];
      }
      for (long o = 0; o < no; ++o) {
        for (long g = 0; g < G; ++g) {
          const double rn = rh[g][D] * s, ro = rh[g][AO] * po[static_cast<std::size_t>(o)];
          const double* rig = ri.data() + g * ni;
          double* Rg = R.data() + g * ni;
          // rhat . r' with its terms in x, y, z order.
          for (long i = 0; i < ni; ++i) {
            double term[3];
            term[D] = rn;
            term[AO] = ro;
            term[AI] = rig[i];
            Rg[i] = t - (term[0] + term[1] + term[2]) / C_DT;
          }
        }
        const double* w0 = v0 + o * ni;
        const double* w1 = v1 + o * ni;
        for (long i = 0; i < ni; ++i) {
          for (long g = 0; g < G; ++g) {
            const double r = R[static_cast<std::size_t>(g * ni + i)];
            const long n = BIN_FLOOR(r);
            const double f = r - static_cast<double>(n);
#ifdef QX_BOUNDS_CHECK
            if (n < B0 || n + 1 > B1) {
              std::fprintf(stderr, "far field: bin %ld outside %ld..%ld\n", n, B0, B1);
              std::abort();
            }
#endif
            addPair(row0[g], n, 1 - f, f, w0[i]);
            addPair(row1[g], n, 1 - f, f, w1[i]);
          }
        }
      }
    }
  }
  (void)B1;
}

}  // namespace

void faceCells(Face f, const FarBox& b, long& n_outer, long& n_inner) {
  int lo, hi, c;
  faceNodes(b, outerAxis(f), lo, hi, c);
  n_outer = std::max(hi - lo, 0);
  faceNodes(b, innerAxis(f), lo, hi, c);
  n_inner = std::max(hi - lo, 0);
}

void addFaceCurrents(Face f, const FaceCall& c, const double* v0, const double* v1, qx::FArray<float, 2>& acc0,
                     qx::FArray<float, 2>& acc1) {
  switch (f) {
    case Face::MinusX: return addFace<Face::MinusX>(c, v0, v1, acc0, acc1);
    case Face::PlusX: return addFace<Face::PlusX>(c, v0, v1, acc0, acc1);
    case Face::MinusY: return addFace<Face::MinusY>(c, v0, v1, acc0, acc1);
    case Face::PlusY: return addFace<Face::PlusY>(c, v0, v1, acc0, acc1);
    case Face::MinusZ: return addFace<Face::MinusZ>(c, v0, v1, acc0, acc1);
    case Face::PlusZ: return addFace<Face::PlusZ>(c, v0, v1, acc0, acc1);
  }
}

FaceCall faceCall(const QxfState& s) {
  FaceCall c;
  c.box = nullptr;
  c.step[0] = s.grid.DX;
  c.step[1] = s.grid.DY;
  c.step[2] = s.grid.DZ;
  c.t = s.step.TNOW / s.set.DT;
  c.FAR_ANG = &s.far.FAR_ANG;
  c.NANG = s.set.NANG;
  c.FAR_PHI = s.set.FAR_PHI;
  return c;
}

}  // namespace qxf
