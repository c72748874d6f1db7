// Evaluators of the incident wave (see incident_wave.h).
#include "incident_wave.h"

#include <cmath>

#include "constants.h"

namespace qxf {

using cplx = std::complex<double>;

// The pulse kinds 1 to 5 live on 0 <= tau < 2 T0 with their centre at T0; kind 0 runs on without
// end once its ramp is over.
double IncidentWave::f(double tau) const {
  using qx::qxf_const::PI;
  if (tau < 0) return 0;
  if (WAVE_KIND == 0) {
    // Raised-cosine switch-on, 0.5 at tau = T0 / 2. With T0 = 0 the first branch is never taken,
    // so nothing divides by zero.
    const double ramp = tau < T0 ? (1 - std::cos(PI * tau / T0)) / 2 : 1.0;
    return std::sin(-2 * PI * FREQ0 * tau) * ramp;
  }
  // An unknown kind gives no wave. With T0 = 0 every pulse ends here too, before the divisions by
  // T0 below.
  if (WAVE_KIND < 1 || WAVE_KIND > 5 || tau >= 2 * T0) return 0;
  const double q = 1 / (PWIDTH * PWIDTH), s = tau - T0;
  switch (WAVE_KIND) {
    case 1: return std::exp(-q * s * s);
    case 2: {
      const double v = std::sin(PI * tau / (2 * T0));
      return v * v;
    }
    // One full sine period, cubed: +1 at tau = T0 / 2, 0 at T0, -1 at 3 T0 / 2.
    case 3: {
      const double v = std::sin(2 * PI * tau / (2 * T0));
      return v * v * v;
    }
    case 4:
      // Third derivative of exp(-q s^2) over a constant: odd in s, zero at s = 0 and at s^2 = 1.5
      // PWIDTH^2.
      return -8 * q * q * q * s * std::exp(-q * s * s) * (s * s - 1.5 / q) /
             (4 * std::sqrt(2 * q * q * q / 2.718280076980591));
    // Only kind 5 gets here, as the test above the switch turns the others away.
    default: return std::exp(-q * s * s) * std::sin(-2 * PI * FREQ0 * s);
  }
}

// Ramp, window and envelope must stay equal to those in f, or the real part no longer matches it
// for kinds 0 and 5.
cplx IncidentWave::signal(double tau) const {
  using qx::qxf_const::PI;
  if (WAVE_KIND == 0) {
    if (tau < 0) return 0;
    const double ramp = tau < T0 ? (1 - std::cos(PI * tau / T0)) / 2 : 1.0;
    return cplx(0, -1) * std::exp(cplx(0, -2 * PI * FREQ0 * tau)) * ramp;
  }
  if (WAVE_KIND == 5) {
    if (tau < 0 || tau >= 2 * T0) return 0;
    const double q = 1 / (PWIDTH * PWIDTH), s = tau - T0;
    return cplx(0, -1) * std::exp(cplx(0, -2 * PI * FREQ0 * s)) * std::exp(-q * s * s);
  }
  return f(tau);
}

double IncidentWave::WAVE_AT(double X, double Y, double Z, double TNOW) const {
  // TDELAY is a length, so it is subtracted before the division by VPHASE.
  const double tau = TNOW + (KVX * X + KVY * Y + KVZ * Z - TDELAY) / VPHASE;
  return AMP * f(tau);
}

// c must be 0 to 5, as it indexes the tables unchecked. For c = 4 and I = 2, x is 2.5 DX. A half
// offset in z reads ZK[K + 1] too.
void IncidentWave::position(int c, int I, int J, int K, double& x, double& y, double& z) const {
  // Half offsets per component: Ex (1/2, 0, 0), Ey (0, 1/2, 0), Ez (0, 0, 1/2),
  // Hx (0, 1/2, 1/2), Hy (1/2, 0, 1/2), Hz (1/2, 1/2, 0).
  static const bool hx[6] = {true, false, false, false, true, true};
  static const bool hy[6] = {false, true, false, true, false, true};
  static const bool hz[6] = {false, false, true, true, true, false};
  x = hx[c] ? (I + 0.5) * DX : I * DX;
  y = hy[c] ? (J + 0.5) * DY : J * DY;
  z = hz[c] ? mid(K) : zk(K);
  // Comes last so that it also clears a half offset along the absent axis.
  if (model == Model::XZ) y = 0;
  if (model == Model::YZ) x = 0;
}

double IncidentWave::EINC_X(int I, int J, int K, double TNOW) const {
  double x, y, z;
  position(0, I, J, K, x, y, z);
  const double A = WAVE_AT(x, y, z, TNOW);
  // The second term is rounded to single precision; at() does the same for c = 0, and both must
  // change together to give equal values.
  return EDIR.E1X * (POL1 * A) + EDIR.E2X * static_cast<double>(static_cast<float>(POL2 * A));
}
double IncidentWave::EINC_Y(int I, int J, int K, double TNOW) const {
  double x, y, z;
  position(1, I, J, K, x, y, z);
  const double A = WAVE_AT(x, y, z, TNOW);
  return EDIR.E1Y * (POL1 * A) + EDIR.E2Y * (POL2 * A);
}
double IncidentWave::EINC_Z(int I, int J, int K, double TNOW) const {
  double x, y, z;
  position(2, I, J, K, x, y, z);
  return EDIR.E1Z * (POL1 * WAVE_AT(x, y, z, TNOW));
}
double IncidentWave::HINC_X(int I, int J, int K, double TNOW) const {
  double x, y, z;
  position(3, I, J, K, x, y, z);
  const double A = WAVE_AT(x, y, z, TNOW);
  return HDIR.H1X * (POL1 * A) + HDIR.H2X * (POL2 * A);
}
double IncidentWave::HINC_Y(int I, int J, int K, double TNOW) const {
  double x, y, z;
  position(4, I, J, K, x, y, z);
  const double A = WAVE_AT(x, y, z, TNOW);
  return HDIR.H1Y * (POL1 * A) + HDIR.H2Y * (POL2 * A);
}
double IncidentWave::HINC_Z(int I, int J, int K, double TNOW) const {
  double x, y, z;
  position(5, I, J, K, x, y, z);
  return HDIR.H2Z * (POL2 * WAVE_AT(x, y, z, TNOW));
}

cplx IncidentWave::at(int c, double x, double y, double z, double TNOW) const {
  // A weight left at 0 stands for a direction that EDIR or HDIR does not hold, such as e2 along z.
  double w1 = 0, w2 = 0;  // weights of the two polarisations
  switch (c) {
    case 0:
      w1 = EDIR.E1X;
      w2 = EDIR.E2X;
      break;
    case 1:
      w1 = EDIR.E1Y;
      w2 = EDIR.E2Y;
      break;
    case 2: w1 = EDIR.E1Z; break;
    case 3:
      w1 = HDIR.H1X;
      w2 = HDIR.H2X;
      break;
    case 4:
      w1 = HDIR.H1Y;
      w2 = HDIR.H2Y;
      break;
    default: w2 = HDIR.H2Z; break;
  }
  if (!COMPLEX) {
    const double A = WAVE_AT(x, y, z, TNOW);
    if (c == 0) return w1 * (POL1 * A) + w2 * static_cast<double>(static_cast<float>(POL2 * A));
    return w1 * (POL1 * A) + w2 * (POL2 * A);
  }
  // The envelope depends on z alone, so points one lateral period apart differ by a pure phase
  // factor, which the next line applies.
  const double tau0 = TNOW + (KVZ * z - TDELAY) / VPHASE;
  const cplx A = AMP * signal(tau0) * std::exp(cplx(0, -(KX_B * x + KY_B * y)));
  return (w1 * POL1 + w2 * POL2) * A;
}

}  // namespace qxf
