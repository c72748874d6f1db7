// Grid, boxes, source nodes, angles, Bloch phases and the time step.
//
// Along x, with A = MODE_YZ window cells and t = NPMLX absorbing cells:
//   NX = A + 2t + 1, IC = (A + 2t)/2, region box RX0 = t .. RX1 = t + A + 1,
//   flux box and map window t+1 .. t+A (NWX = A),
//   ISRC = IC + nint(SRC_XC/DX), MAP_IX = trunc(MAP_XPOS/DX + IC) in 0..NX;
// y likewise with MODE_XZ and NPMLY; along z RZ0 = P .. RZ1 = NZ - P with
// the flux box one node inside.  An absent axis has every index 1 and the
// step 1.  KSRC is the node of RZ0..RZ1 nearest to ZSRC (the upper one on a
// tie) if one lies within 1.5 DZ.  The box source puts the source node at
// the corner of the region box and turns the polar angle by 180 degrees;
// the orientation rules bring the angles of each model and source normal
// into the stepping's convention.
//
// Time step: Delta = COURANT / C0 / sqrt(sum of 1/step^2 over the model's
// axes, DZ_MIN along z); NPER = ceil(1/(Delta FREQ0)) steps per period,
// DT = 1/(FREQ0 NPER) <= Delta, NSTEP = trunc(DIST/(C0 DT) + 1).
#include <algorithm>
#include <cmath>
#include <string>

#include "constants.h"
#include "input_error.h"
#include "phases.h"
#include "report.h"
#include "saturate.h"

namespace qxf {

int windowCells(double W_um, double D_um) {
  if (W_um == 0) return 1;
  return static_cast<int>(
      std::min<long long>(2LL * nintSat(W_um / (2 * D_um)), MAX_AXIS_NODES + 1LL));
}

void lateralAxis(int A, int t, double D, double src_off, double map_pos, AxisBox& a) {
  a.N = A + 2 * t + 1;
  a.C = (A + 2 * t) / 2;
  a.R0 = t;
  a.R1 = t + A + 1;
  a.F1 = t + 1;
  a.F2 = t + A;
  a.NW = A;
  a.SRC = static_cast<int>(std::max<long long>(
      INT32_MIN,
      std::min<long long>(INT32_MAX, static_cast<long long>(a.C) + nintSat(src_off / D))));
  a.MAP = std::min(std::max(truncSat(map_pos / D + a.C), 0), a.N);
}

int nearestNode(double ZSRC, const qx::FArray<double, 1>& ZK, int k0, int k1, double DZ, int KSRC) {
  double best = 1.5 * DZ;
  for (int k = k0; k <= k1; ++k) {
    const double d = std::fabs(ZSRC - ZK(k));
    if (d < best) {
      KSRC = k;
      best = d;
    }
  }
  return KSRC;
}

void farAngles(int NANG, double FAR_ANG0, qx::FArray<double, 1>& FAR_ANG) {
  FAR_ANG.allocate(qx::Range(0, std::max(NANG, -1)));
  for (int a = 0; a <= NANG; ++a) {
    // With NANG = 0 (far field off) the quotient is taken as 0.
    const float q = NANG > 0 ? static_cast<float>(a) * 360.0f / static_cast<float>(NANG) : 0.0f;
    FAR_ANG(a) = (static_cast<double>(q) + FAR_ANG0) * qx::qxf_const::DEG;
  }
}

void blochPhases(Model m, int NX, int NY, double DX, double DY, double THETA, double PHI,
                 double LAMBDA, cplx& PHASEX, cplx& PHASEY) {
  const double s = std::sin(THETA);
  const float kx = static_cast<float>(s * std::cos(PHI));
  const float ky = static_cast<float>(s * std::sin(PHI));
  float Lx = static_cast<float>((NX - 1) * DX);
  float Ly = static_cast<float>((NY - 1) * DY);
  if (m == Model::YZ) Lx = 0;
  if (m == Model::XZ) Ly = 0;
  const double k0 = (2 * qx::qxf_const::PI) / LAMBDA;
  const float px = Lx * kx, py = Ly * ky;  // single-precision products
  PHASEX = std::exp(cplx(0, 1) * (static_cast<double>(px) * k0));
  PHASEY = std::exp(cplx(0, 1) * (static_cast<double>(py) * k0));
}

void timeStep(Model m, double COURANT, double DX, double DY, double DZ_MIN, double LAMBDA,
              double DIST_um, double& FREQ0, int& NPER, double& DT, int& NSTEP) {
  using qx::qxf_const::C0;
  FREQ0 = C0 / LAMBDA;
  double delta;
  if (m == Model::XZ)
    delta = COURANT / C0 / std::sqrt(1 / (DZ_MIN * DZ_MIN) + 1 / (DX * DX));
  else if (m == Model::YZ)
    delta = COURANT / C0 / std::sqrt(1 / (DY * DY) + 1 / (DZ_MIN * DZ_MIN));
  else
    delta = COURANT / C0 / std::sqrt(1 / (DY * DY) + 1 / (DX * DX) + 1 / (DZ_MIN * DZ_MIN));
  NPER = ceilSat(1 / (delta * FREQ0));
  DT = 1 / (FREQ0 * NPER);
  NSTEP = truncSat(DIST_um * 1e-6 / (C0 * DT) + 1);
}

namespace {

void orientation(Model m, SetupValues& h) {
  switch (m) {
    case Model::XZ:
      if (h.KDR == 0)
        h.THETA_IN = -h.THETA_IN;
      else if (h.KDR == 1)
        h.THETA_IN = -h.THETA_IN - 90;
      h.PHI_IN = 0;
      h.FAR_PHI_IN = 0;
      break;
    case Model::YZ:
      if (h.KDR == 0)
        h.THETA_IN = -h.THETA_IN;
      else if (h.KDR == 2)
        h.THETA_IN = -(h.THETA_IN + 90);
      h.PHI_IN = 90;
      h.PSI_IN = h.PSI_IN + 90;
      h.FAR_PHI_IN = 90;
      break;
    case Model::D3:
      if (h.KDR == 0) {
        h.THETA_IN = -h.THETA_IN;
      } else if (h.KDR == 1) {
        h.THETA_IN = -h.THETA_IN - 90;
      } else if (h.KDR == 2) {
        h.THETA_IN = 90 - h.THETA_IN;
        h.PHI_IN = -h.PHI_IN - 90;
      }
      break;
  }
}

}  // namespace

qx::PhaseStatus GRID_TIME(QxfState& s) {
  using namespace qx::qxf_const;
  SetupValues& h = s.set;
  Grid& g = s.grid;

  // Conversions.
  h.LAMBDA *= 1e-6;
  if (h.LAM1 == h.LAM2) h.DFT_ON = 0;
  h.LAM1 *= 1e-6;
  h.LAM2 *= 1e-6;
  h.LAM0 = std::min(h.LAM1, h.LAM2);
  if (h.NLAM > 0) h.DLAM = std::fabs(h.LAM2 - h.LAM1) / h.NLAM;
  g.DX = h.DX_IN * 1e-6;
  g.DY = g.DX;
  g.DDIAG = std::sqrt(g.DY * g.DY + g.DX * g.DX);
  h.XOFF *= 1e-6;
  h.YOFF *= 1e-6;
  h.MAP_XPOS *= 1e-6;
  h.MAP_YPOS *= 1e-6;
  h.SRC_XC *= 1e-6;
  h.SRC_YC *= 1e-6;
  h.SRC_WX *= 1e-6;
  if (h.SRC_WX == 0) h.SRC_WX = g.DX;
  h.SRC_WY *= 1e-6;
  if (h.SRC_WY == 0) h.SRC_WY = g.DY;
  g.PML_ORDER = PML_ORDER;

  // Sizes the grid arrays can index.
  for (long long n : {static_cast<long long>(g.MODE_YZ) + 2LL * g.NPMLX,
                      static_cast<long long>(g.MODE_XZ) + 2LL * g.NPMLY})
    if (n > MAX_AXIS_NODES)
      throw qx::InputError("qxf.dat", 11,
                           "the window with the step DX and the absorbing layers needs " +
                               std::to_string(n + 1) + " nodes along one axis, more than " +
                               std::to_string(MAX_AXIS_NODES) + " the grid can index");

  AxisBox ax, ay;
  lateralAxis(g.MODE_YZ, g.NPMLX, g.DX, h.SRC_XC, h.MAP_XPOS, ax);
  lateralAxis(g.MODE_XZ, g.NPMLY, g.DY, h.SRC_YC, h.MAP_YPOS, ay);
  g.NX = ax.N;
  g.IC = ax.C;
  g.RX0 = ax.R0;
  g.RX1 = ax.R1;
  g.FBX1 = g.MAP_I1 = ax.F1;
  g.FBX2 = g.MAP_I2 = ax.F2;
  g.NWX = ax.NW;
  h.ISRC = ax.SRC;
  g.MAP_IX = ax.MAP;
  g.NY = ay.N;
  g.JC = ay.C;
  g.RY0 = ay.R0;
  g.RY1 = ay.R1;
  g.FBY1 = g.MAP_J1 = ay.F1;
  g.FBY2 = g.MAP_J2 = ay.F2;
  g.NWY = ay.NW;
  h.JSRC = ay.SRC;
  g.MAP_JY = ay.MAP;
  const int P = g.NPMLZ;
  g.RZ0 = P;
  g.RZ1 = g.NZ - P;
  g.FBZ1 = g.MAP_K1 = P + 1;
  g.FBZ2 = g.MAP_K2 = g.NZ - P - 1;
  g.NWZ = g.NZ - 2 * P - 1;

  h.KSRC = nearestNode(h.ZSRC, g.ZK, g.RZ0, g.RZ1, g.DZ, h.KSRC);

  if (h.TFSF == 1) {
    h.KSRC = g.NPMLZ;
    h.SRC_FIELD = 0;
    h.KDR = 0;
    h.SRC_LAYER = 1;
    h.ISRC = g.NPMLX;
    h.JSRC = g.NPMLY;
    h.THETA_IN = -180 - h.THETA_IN;
  }
  const Model m = g.model();
  if (m == Model::XZ) {
    g.NY = 1;
    g.NPMLY = 0;
    h.TFSF_MY = 0;
    g.RY0 = g.RY1 = g.JC = 1;
    g.FBY1 = g.FBY2 = 1;
    g.MAP_J1 = g.MAP_J2 = 1;
    g.NWY = 1;
    h.JSRC = 1;
    g.MAP_JY = 1;
    g.DY = 1;
  } else if (m == Model::YZ) {
    g.NX = 1;
    g.NPMLX = 0;
    h.TFSF_MX = 0;
    g.RX0 = g.RX1 = g.IC = 1;
    g.FBX1 = g.FBX2 = 1;
    g.MAP_I1 = g.MAP_I2 = 1;
    g.NWX = 1;
    h.ISRC = 1;
    g.MAP_IX = 1;
    g.DX = 1;
  }
  orientation(m, h);
  h.THETA = h.THETA_IN * DEG;
  h.PHI = h.PHI_IN * DEG;
  h.PSI = h.PSI_IN * DEG;
  h.FAR_PHI = h.FAR_PHI_IN * DEG;

  // The source node indexes the grid arrays.
  const qx::Range rx = g.xRange(), ry = g.yRange();
  if (h.ISRC < rx.lo || h.ISRC > rx.hi || h.JSRC < ry.lo || h.JSRC > ry.hi)
    throw qx::InputError("qxf.dat", 15,
                         "the source centre (SRC_XC, SRC_YC) gives the source node (" +
                             std::to_string(h.ISRC) + ", " + std::to_string(h.JSRC) +
                             ") outside the grid 0.." + std::to_string(g.NX) + " x 0.." +
                             std::to_string(g.NY));

  farAngles(h.NANG, h.FAR_ANG0, s.far.FAR_ANG);
  blochPhases(m, g.NX, g.NY, g.DX, g.DY, h.THETA, h.PHI, h.LAMBDA, h.PHASEX, h.PHASEY);
  timeStep(m, h.COURANT, g.DX, g.DY, g.DZ_MIN, h.LAMBDA, h.DIST, h.FREQ0, h.NPER, h.DT, h.NSTEP);
  h.NOUT = h.NOUT > h.NSTEP ? h.NSTEP : std::max(h.NOUT, 1);

  s.report().line(STEP_TIME_LINE(h.DT, h.NPER, C0));

  const double p = h.PULSE * 1e-6 / (C0 * h.DT);
  h.T0 = p * h.DT;
  h.PWIDTH = 0.25 * h.T0;
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
