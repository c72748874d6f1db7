// The incident plane wave of a qxf run: its constants (made once, before
// the time loop, by SRC_SET) and its evaluators at the current time.
//
// Grid coordinates: x = i DX from node 0, y = j DY from node 0, z = ZK(k);
// the absent axis of a two-dimensional model has the coordinate 0.  The
// wave at a point has the retarded time
//   tau = TNOW + (KVX x + KVY y + KVZ z - TDELAY) / VPHASE,
// so a point of constant phase moves along -(KVX, KVY, KVZ), and the
// value AMP f(tau) with the time form f of WAVE_KIND.  E of the wave is
// POL1 e1 + POL2 e2 times that value, H is -(k x E)/Z with the wave
// impedance Z of the incidence medium (EDIR, HDIR).
//
// A run with Bloch walls whose phase is not real (oblique incidence)
// steps complex fields; its source is then the complex wave
//   s(tau0) exp(-i (KX_B x + KY_B y)),  tau0 = tau without the lateral terms,
// whose lateral phase matches the walls' phase exp(+i KX_B Lx) across a
// period and whose real part is the real wave above for a continuous wave:
// s is the analytic signal of f where f has a carrier (-i exp(-i w tau0)
// for sin(-w tau0), kinds 0 and 5), f itself for the pulses without one.
#pragma once

#include <complex>
#include <vector>

#include "model.h"

namespace qxf {

struct IncidentWave {
  // Direction, polarisation, medium.
  double POL1 = 0, POL2 = 0, KVX = 0, KVY = 0, KVZ = 0, VPHASE = 1;
  struct {
    double E1X = 0, E1Y = 0, E1Z = 0, E2X = 0, E2Y = 0;
  } EDIR;
  struct {
    double H1X = 0, H1Y = 0, H2X = 0, H2Y = 0, H2Z = 0;
  } HDIR;
  // Node extent of the source and last half-offset indices inside it.
  int SBX0 = 0, SBX1 = 0, SBY0 = 0, SBY1 = 0, SBZ0 = 0, SBZ1 = 0;
  int SBX1H = 0, SBY1H = 0, SBZ1H = 0;
  double TDELAY = 0;  // metres
  double AMP = 0;
  // Time form.
  int WAVE_KIND = 0;
  double T0 = 0, PWIDTH = 1, FREQ0 = 0;
  // Positions.
  Model model = Model::D3;
  double DX = 1, DY = 1;
  std::vector<double> ZK;  // ZK(0..NZ+1) at ZK[k]
  // Bloch-consistent complex source (see above).
  bool COMPLEX = false;
  double KX_B = 0, KY_B = 0;  // rad/m

  // Time form f(tau).
  double f(double tau) const;
  // The complex signal s(tau) of a complex run.
  std::complex<double> signal(double tau) const;

  double WAVE_AT(double X, double Y, double Z, double TNOW) const;
  // Incident components at the staggered positions of cell (I, J, K).
  double EINC_X(int I, int J, int K, double TNOW) const;
  double EINC_Y(int I, int J, int K, double TNOW) const;
  double EINC_Z(int I, int J, int K, double TNOW) const;
  double HINC_X(int I, int J, int K, double TNOW) const;
  double HINC_Y(int I, int J, int K, double TNOW) const;
  double HINC_Z(int I, int J, int K, double TNOW) const;

  // The incident value of component c (0 Ex .. 2 Ez, 3 Hx .. 5 Hz) at the
  // point (x, y, z): real in a real run, the complex wave in a complex run.
  std::complex<double> at(int c, double x, double y, double z, double TNOW) const;
  // Coordinates of the staggered position of component c of cell (I, J, K).
  void position(int c, int I, int J, int K, double& x, double& y, double& z) const;
  double mid(int K) const {
    return (ZK[static_cast<std::size_t>(K)] + ZK[static_cast<std::size_t>(K) + 1]) / 2;
  }
  double zk(int K) const { return ZK[static_cast<std::size_t>(K)]; }
};

}  // namespace qxf
