// Fresnel, Airy and characteristic-matrix references for planar stacks.
#include "ref_planar.h"

#include <cmath>

#include "constants.h"

namespace ref {

namespace {
constexpr double PI = qx::shared_const::PI;
}

cplx kzOf(cplx eps, double kx) {
  cplx q = eps - kx * kx;
  if (q.imag() == 0.0) {  // never let the sign of a zero choose the branch
    // For a real q below zero the root is taken as decaying towards +z: eps = 1 and kx = 1.5 give
    // q = -1.25 and kz = -1.118i.
    return q.real() >= 0 ? cplx(std::sqrt(q.real()), 0) : cplx(0, -std::sqrt(-q.real()));
  }
  cplx kz = std::sqrt(q);
  if (kz.imag() > 0) kz = -kz;
  return kz;
}

cplx admittance(cplx eps, double kx, Pol pol) {
  const cplx kz = kzOf(eps, kx);
  return pol == Pol::TE ? kz : eps / kz;
}

RTA planarRTA(const PlanarCase& c0) {
  PlanarCase c = c0;
  // Turning the stack over lets the rest assume light from the top; kx must be taken after the
  // swap, since theta belongs to the incidence medium.
  if (c.from_bottom) {
    std::swap(c.n_top, c.n_bot);
    std::vector<Film> rev(c.films.rbegin(), c.films.rend());
    c.films = rev;
  }
  const double th = c.theta_deg * PI / 180.0;
  const double kx = c.n_top.real() * std::sin(th);
  const double shift = c.qxr_half_spaces ? QXR_HALF_SPACE_SHIFT : 0.0;
  const cplx nt = c.n_top + shift, nb = c.n_bot + shift;
  const cplx Ytop = admittance(nt * nt, kx, c.pol);
  const cplx Ysub = admittance(nb * nb, kx, c.pol);
  cplx Yinc = Ytop;
  // Only the incident wave uses the unshifted medium; the reflected wave keeps Ytop, so the two
  // admittances differ here.
  if (c.qxr_half_spaces) {
    const double n = c.n_top.real(), kz0 = n * std::cos(th);
    Yinc = c.pol == Pol::TE ? cplx(kz0) : cplx(n * n / kz0);
  }
  // [e; h](top) = M [e; h](bottom), M = product of the film matrices.
  cplx M11 = 1, M12 = 0, M21 = 0, M22 = 1;
  const double k0 = 2 * PI / c.lambda_um;
  for (const Film& f : c.films) {
    const cplx eps = f.n * f.n;
    const cplx kz = kzOf(eps, kx);
    const cplx Y = c.pol == Pol::TE ? kz : eps / kz;
    // Y and sin(d) both change sign with kz, so the film matrix does not depend on the branch kzOf
    // picks.
    const cplx d = k0 * kz * f.d_um;
    const cplx a11 = std::cos(d), a12 = cplx(0, 1) * std::sin(d) / Y;
    const cplx a21 = cplx(0, 1) * Y * std::sin(d), a22 = std::cos(d);
    const cplx n11 = M11 * a11 + M12 * a21, n12 = M11 * a12 + M12 * a22;
    const cplx n21 = M21 * a11 + M22 * a21, n22 = M21 * a12 + M22 * a22;
    M11 = n11;
    M12 = n12;
    M21 = n21;
    M22 = n22;
  }
  // Below the films only an outgoing wave exists, h = Ysub e, which fixes h/e at the top. Without
  // films M stays the identity and Yin = Ysub.
  const cplx Yin = (M21 + M22 * Ysub) / (M11 + M12 * Ysub);
  const cplx Ei = 1.0;
  // Follows from continuity of h at the top: Yinc Ei - Ytop Er = Yin (Ei + Er).
  const cplx Er = Ei * (Yinc - Yin) / (Ytop + Yin);
  const cplx E0 = Ei + Er;
  const cplx Eb = E0 / (M11 + M12 * Ysub);
  const double Pstack = (E0 * std::conj(Yin * E0)).real();
  const double Pr = Ytop.real() * std::norm(Er);
  const double Pt = Ysub.real() * std::norm(Eb);
  // With this divisor R + T + A is 1 by construction, so that sum alone does not check the
  // solution.
  const double Pin = Pr + Pstack;
  RTA r;
  r.R = Pr / Pin;
  r.T = Pt / Pin;
  r.A = (Pstack - Pt) / Pin;
  return r;
}

double fresnelR(double n1, double n2, double theta_deg, Pol pol) {
  const double t1 = theta_deg * PI / 180.0;
  const double c1 = std::cos(t1);
  const double s2 = n1 * std::sin(t1) / n2;
  // Needs n1 sin(theta) <= n2; beyond the critical angle the root is NaN.
  const double c2 = std::sqrt(1 - s2 * s2);
  double r;
  if (pol == Pol::TE) {
    r = (n1 * c1 - n2 * c2) / (n1 * c1 + n2 * c2);
  } else {
    r = (n2 * c1 - n1 * c2) / (n2 * c1 + n1 * c2);
  }
  // Squaring drops the sign convention: from 1 into 1.5 at normal incidence r is -0.2 for TE and
  // 0.2 for TM, both giving 0.04.
  return r * r;
}

RTA airySlab(double n0, cplx n1, double d_um, double n2, double lambda_um, double theta_deg,
             Pol pol) {
  const double kx = n0 * std::sin(theta_deg * PI / 180.0);
  const cplx Y0 = admittance(n0 * n0, kx, pol);
  const cplx Y1 = admittance(n1 * n1, kx, pol);
  const cplx Y2 = admittance(n2 * n2, kx, pol);
  const cplx r01 = (Y0 - Y1) / (Y0 + Y1), r12 = (Y1 - Y2) / (Y1 + Y2);
  const cplx t01 = 2.0 * Y0 / (Y0 + Y1), t12 = 2.0 * Y1 / (Y1 + Y2);
  const cplx delta = 2 * PI / lambda_um * kzOf(n1 * n1, kx) * d_um;
  // One pass through the film; ph * ph below is the round trip, and the denominator sums all the
  // repeated reflections.
  const cplx ph = std::exp(cplx(0, -1) * delta);
  const cplx r = (r01 + r12 * ph * ph) / (1.0 + r01 * r12 * ph * ph);
  const cplx t = t01 * t12 * ph / (1.0 + r01 * r12 * ph * ph);
  RTA out;
  out.R = std::norm(r);
  // The admittance ratio turns the squared field amplitude into a flux relative to the incident
  // one.
  out.T = Y2.real() / Y0.real() * std::norm(t);
  out.A = 1 - out.R - out.T;
  return out;
}

}  // namespace ref
