// Constants of the incident wave: direction, polarisation, the node
// extent of the source (the total-field box, or the window of the source
// plane), the time offset and the amplitude factor; and the Bloch phases
// of the periodic walls with the lateral wave number of the incidence
// medium, so that the walls and the source share one lateral phase.
//
// Extent of a source plane (KDR 0: normal to z at KSRC; 1: normal to x at
// ISRC; 2: normal to y at JSRC): the window SRC_XC -+ SRC_WX/2 (and
// SRC_YC -+ SRC_WY/2) in nodes from the structure origin IC, JC; a z-normal
// window reaching within one node of the region box edge spans the whole
// grid along that axis, an x- or y-normal window is clamped to the region
// (flux) box and its z extent is KSRC -+ SRC_WX/2 (SRC_WY/2) in reference
// steps.  A box source lies TFSF_M* cells inside the region box.
// AMP = 1e12 / (x nodes)(y nodes) in 3-D, 1e7 / (nodes of the lateral
// axis) in a two-dimensional model.
#include <algorithm>
#include <cmath>

#include "constants.h"
#include "saturate.h"
#include "stepping.h"

namespace qxf {

namespace {

void planeExtent(const SetupValues& h, const Grid& g, IncidentWave& w) {
  const Model m = g.model();
  const int x1 = nintSat((h.SRC_XC - h.SRC_WX / 2) / g.DX),
            x2 = nintSat((h.SRC_XC + h.SRC_WX / 2) / g.DX);
  const int y1 = nintSat((h.SRC_YC - h.SRC_WY / 2) / g.DY),
            y2 = nintSat((h.SRC_YC + h.SRC_WY / 2) / g.DY);
  auto hz = [&](double W) { return nintSat(W / 2 / g.DZ); };
  auto lateral = [&](int C, int v1, int v2, int R0, int R1, int N, bool both, int& lo, int& hi) {
    int a = C + v1, b = C + v2;
    if (a == b) {
      if (both) --a;
      ++b;
    }
    lo = a > R0 + 1 ? a : 0;
    hi = b < R1 - 1 ? b : N;
  };
  auto widen = [](int& lo, int& hi) {
    if (lo == hi) {
      --lo;
      ++hi;
    }
  };
  if (m == Model::D3) {
    if (h.KDR == 0) {
      w.SBZ0 = w.SBZ1 = h.KSRC;
      lateral(g.IC, x1, x2, g.RX0, g.RX1, g.NX, true, w.SBX0, w.SBX1);
      lateral(g.JC, y1, y2, g.RY0, g.RY1, g.NY, true, w.SBY0, w.SBY1);
    } else if (h.KDR == 1) {
      w.SBX0 = w.SBX1 = h.ISRC;
      w.SBY0 = std::max(g.FBY1, g.JC + y1);
      w.SBY1 = std::min(g.RY1, g.JC + y2);
      w.SBZ0 = std::max(g.FBZ1, h.KSRC - hz(h.SRC_WX));
      w.SBZ1 = std::min(g.RZ1, h.KSRC + hz(h.SRC_WX));
      widen(w.SBY0, w.SBY1);
      widen(w.SBZ0, w.SBZ1);
    } else if (h.KDR == 2) {
      w.SBY0 = w.SBY1 = h.JSRC;
      w.SBX0 = std::max(g.FBX1, g.IC + x1);
      w.SBX1 = std::min(g.RX1, g.IC + x2);
      w.SBZ0 = std::max(g.FBZ1, h.KSRC - hz(h.SRC_WY));
      w.SBZ1 = std::min(g.RZ1, h.KSRC + hz(h.SRC_WY));
      widen(w.SBX0, w.SBX1);
      widen(w.SBZ0, w.SBZ1);
    }
  } else if (m == Model::XZ) {
    if (h.KDR == 0) {
      w.SBZ0 = w.SBZ1 = h.KSRC;
      w.SBY0 = w.SBY1 = 1;
      lateral(g.IC, x1, x2, g.RX0, g.RX1, g.NX, false, w.SBX0, w.SBX1);
    } else if (h.KDR == 1) {
      w.SBX0 = w.SBX1 = h.ISRC;
      w.SBY0 = w.SBY1 = 1;
      w.SBZ0 = std::max(g.RZ0, h.KSRC - hz(h.SRC_WX));
      w.SBZ1 = std::min(g.RZ1, h.KSRC + hz(h.SRC_WX));
    }
  } else {
    if (h.KDR == 0) {
      w.SBZ0 = w.SBZ1 = h.KSRC;
      w.SBX0 = w.SBX1 = 1;
      lateral(g.JC, y1, y2, g.RY0, g.RY1, g.NY, false, w.SBY0, w.SBY1);
    } else if (h.KDR == 2) {
      w.SBY0 = w.SBY1 = h.JSRC;
      w.SBX0 = w.SBX1 = 1;
      w.SBZ0 = std::max(g.RZ0, h.KSRC - hz(h.SRC_WY));
      w.SBZ1 = std::min(g.RZ1, h.KSRC + hz(h.SRC_WY));
      if (w.SBZ0 == w.SBZ1) w.SBZ1 = w.SBZ0 + 1;
    }
  }
}

// Largest projection of the extent's corners on the direction.
double timeDelay(const Grid& g, const IncidentWave& w) {
  const Model m = g.model();
  const double xs[2] = {w.SBX0 * g.DX, w.SBX1 * g.DX};
  const double ys[2] = {w.SBY0 * g.DY, w.SBY1 * g.DY};
  const double zs[2] = {g.ZK(w.SBZ0) + g.NPMLZ * g.DZ, g.ZK(w.SBZ1) + g.NPMLZ * g.DZ};
  double best = 0;
  bool first = true;
  for (int c = 0; c < 2; ++c)
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) {
        if (m == Model::XZ && b == 1) continue;
        if (m == Model::YZ && a == 1) continue;
        double P;
        if (m == Model::XZ)
          P = w.KVX * xs[a] + w.KVZ * zs[c];
        else if (m == Model::YZ)
          P = w.KVY * ys[b] + w.KVZ * zs[c];
        else
          P = w.KVX * xs[a] + w.KVY * ys[b] + w.KVZ * zs[c];
        if (!first) P = static_cast<double>(static_cast<float>(P));
        if (first || P > best) best = P;
        first = false;
      }
  return best;
}

}  // namespace

void SRC_SET(const SetupValues& h, const Grid& g, const Media& md, IncidentWave& w, cplx& PHASEX,
             cplx& PHASEY, bool& REAL_FIELDS) {
  using namespace qx::qxf_const;
  const double sp = std::sin(h.PSI), cp = std::cos(h.PSI);
  const double st = std::sin(h.THETA), ct = std::cos(h.THETA);
  const double sf = std::sin(h.PHI), cf = std::cos(h.PHI);
  w.POL1 = cp;
  w.POL2 = sp;
  w.KVX = st * cf;
  w.KVY = st * sf;
  w.KVZ = ct;
  w.EDIR.E1X = ct * cf;
  w.EDIR.E1Y = ct * sf;
  w.EDIR.E1Z = -st;
  w.EDIR.E2X = -sf;
  w.EDIR.E2Y = cf;
  const double e = md.EPS_M(md.INC_MAT), mu = md.MU_M(md.INC_MAT);
  const double Z = std::sqrt(mu / e) * Z0;
  w.VPHASE = C0 / std::sqrt(e * mu);
  w.HDIR.H1X = sf / Z;
  w.HDIR.H1Y = -cf / Z;
  w.HDIR.H2X = ct * cf / Z;
  w.HDIR.H2Y = ct * sf / Z;
  w.HDIR.H2Z = -st / Z;

  const Model m = g.model();
  if (h.TFSF != 0) {
    w.SBX0 = g.RX0 + h.TFSF_MX;
    w.SBX1 = g.RX1 - h.TFSF_MX;
    w.SBY0 = g.RY0 + h.TFSF_MY;
    w.SBY1 = g.RY1 - h.TFSF_MY;
    w.SBZ0 = g.RZ0 + h.TFSF_MZ;
    w.SBZ1 = g.RZ1 - h.TFSF_MZ;
    if (m == Model::XZ) w.SBY0 = w.SBY1 = 1;
    if (m == Model::YZ) w.SBX0 = w.SBX1 = 1;
  } else {
    planeExtent(h, g, w);
  }
  w.model = m;
  w.DX = g.DX;
  w.DY = g.DY;
  w.ZK.assign(static_cast<std::size_t>(g.NZ) + 2, 0.0);
  for (int k = 0; k <= g.NZ + 1; ++k) w.ZK[static_cast<std::size_t>(k)] = g.ZK(k);
  w.TDELAY = timeDelay(g, w);
  w.SBX1H = std::max(w.SBX0, w.SBX1 - 1);
  w.SBY1H = std::max(w.SBY0, w.SBY1 - 1);
  w.SBZ1H = std::max(w.SBZ0, w.SBZ1 - 1);
  // An empty extent along an axis drives nothing.
  const int nx = w.SBX1 - w.SBX0 + 1, ny = w.SBY1 - w.SBY0 + 1, nz = w.SBZ1 - w.SBZ0 + 1;
  if (nx <= 0 || ny <= 0 || nz <= 0)
    w.AMP = 0;
  else if (m == Model::D3)
    w.AMP = 1e12 / (w.SBX1 - w.SBX0 + 1) / (w.SBY1 - w.SBY0 + 1);
  else if (m == Model::XZ)
    w.AMP = 1e7 / (w.SBX1 - w.SBX0 + 1);
  else
    w.AMP = 1e7 / (w.SBY1 - w.SBY0 + 1);
  w.WAVE_KIND = h.WAVE_KIND;
  w.T0 = h.T0;
  w.PWIDTH = h.PWIDTH;
  w.FREQ0 = h.FREQ0;

  // Bloch phases from the lateral wave number of the incidence medium.
  const double k = 2 * PI * h.FREQ0 / w.VPHASE;
  w.KX_B = m == Model::YZ ? 0.0 : k * w.KVX;
  w.KY_B = m == Model::XZ ? 0.0 : k * w.KVY;
  const bool px = hasX(m) && h.BCX == '1', py = hasY(m) && h.BCY == '1';
  PHASEX = px ? std::exp(cplx(0, w.KX_B * ((g.NX - 1) * g.DX))) : cplx(1, 0);
  PHASEY = py ? std::exp(cplx(0, w.KY_B * ((g.NY - 1) * g.DY))) : cplx(1, 0);
  REAL_FIELDS = PHASEX.imag() == 0 && PHASEY.imag() == 0;
  w.COMPLEX = !REAL_FIELDS;
}

}  // namespace qxf
