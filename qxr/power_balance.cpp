// Power balance per material: the face inflows of every material in every
// layer, the flows through the outer faces of the grid and the source
// power, summed cell by cell during the field walk (balance_cells.cpp);
// after it their normalisation by the source power and the two report
// tables.
//
// Sums (real parts of the cell face flows of cell_flows.cpp, positive when
// power enters):
//   MATFLOW(L, m, f), L = 1..NL, f = 1..6: inflow into material m of layer L
//       through its cell faces facing -x, +x, -y, +y, -z (top), +z (bottom);
//       after the walk divided by the source power D; entry 0 := the sum of
//       1..6, the absorbed power (negative: a divergence).  Row 0 holds the
//       totals over the layers.
//   BND_FLOW(1..4): inflows through the outer columns and rows of the grid
//       (planes 0..NZ+1); 5, 6: the top and bottom measuring planes (on the
//       side of incidence the half-space plane, which carries only the
//       outgoing wave; on the far side the surface of the stack, except
//       where the source sheet lies on that surface: its wave then exists
//       only in the half-space plane, which measures that side); 7: D;
//       entry 0 := the sum of 1..6 after the division by D.
//
// Control volumes.  A material region of a layer is bounded by the faces
// where the material changes and by the layer's interfaces:
//   - lateral: every cell face between cells of different materials of the
//     layer is counted for both cells (outflow of one, inflow of the
//     other), and the edge columns of the analysed window (WIN_I1, WIN_I2
//     with a margin, 1 and NX without) always count their outer face;
//     rows likewise;
//   - vertical: the slices of a layer are those between its interfaces
//     (BAL_LAYER), and its top and bottom faces lie on the interface planes
//     (IFACE_PLANE): the top surface of the stack counts into face 5 of
//     layer 1, the bottom surface into face 6 of layer NL, an inner
//     interface where the material changes into face 6 of the material
//     above and face 5 of the material below.  Only cells of the analysed
//     window count vertical faces.
// The half-space slices (planes 0, 1 and NZ+2) belong to no layer.
//
// Source power: the jump of the z flux at the source interface SRC_IFACE:
// with light from the top the flux at the top surface (plane 1) minus the
// flux of the reflected wave (plane 0); with light from the bottom the flux
// of the wave leaving downwards (plane NZ+2) minus the flux at the bottom
// surface (plane NZ+1); for a source sheet at an inner interface the flux
// of the field just below it minus that of the field just above it, both
// on the interface plane (the field walk builds that plane twice, from the
// layer above and from the layer below).
#include <cmath>
#include <string>
#include <vector>

#include "fortran_format.h"
#include "report.h"
#include "results.h"

namespace qxr {

namespace {

// One report record of several lines: whole to the console, then whole to
// the report file.
void echoRecord(qx::Report& r, const std::string& text) {
  std::size_t a = 0;
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t b = text.find('\n', a);
    if (b == std::string::npos) {
      lines.push_back(text.substr(a));
      break;
    }
    lines.push_back(text.substr(a, b - a));
    a = b + 1;
  }
  for (const std::string& l : lines) r.consoleLine(l);
  for (const std::string& l : lines) r.fileLine(l);
}

}  // namespace

// BAL_LAYER and IFACE_PLANE over the planes 0..NZ+2 from the slice steps
// SLICE_DZ(k) = PLANE_STEP(k + 1), k = 1..NZ, and the layer thicknesses
// THICK(1..NL) (both in metres).
void BALANCE_PLANES(const qx::FArray<double, 1>& PLANE_STEP, const qx::FArray<double, 1>& THICK,
                    int NZ, int NL, qx::FArray<int, 1>& BAL_LAYER,
                    qx::FArray<int, 1>& IFACE_PLANE) {
  // Layer of every slice 1..NZ: the reader gives layer L its slices of
  // equal thickness THICK(L)/n in turn, so n follows from the first one.
  std::vector<int> slab(static_cast<std::size_t>(NZ) + 2, NL);
  int k = 1;
  for (int L = 1; L <= NL && k <= NZ; ++L) {
    int n = 1;
    const double sl = PLANE_STEP(k + 1), th = THICK(L);
    if (sl != 0.0 && th != 0.0) {
      const double q = th / sl;
      if (std::isfinite(q) && q >= 1.0)
        n = static_cast<int>(std::lround(std::min(q, static_cast<double>(NZ - k + 1))));
    }
    if (L == NL) n = NZ - k + 1;
    n = std::max(1, std::min(n, NZ - k + 1));
    for (int c = 0; c < n; ++c) slab[static_cast<std::size_t>(k++)] = L;
  }
  BAL_LAYER.allocate(qx::Range(0, NZ + 2));
  IFACE_PLANE.allocate(qx::Range(0, NZ + 2));
  for (int p = 0; p <= NZ + 2; ++p) {
    BAL_LAYER(p) = p <= 1 ? 0 : (p == NZ + 2 ? NL + 1 : slab[static_cast<std::size_t>(p - 1)]);
    int iface = -1;
    if (p == 1) {
      iface = 0;
    } else if (p == NZ + 1) {
      iface = NL;
    } else if (p >= 2 && p <= NZ &&
               slab[static_cast<std::size_t>(p - 1)] != slab[static_cast<std::size_t>(p)]) {
      iface = slab[static_cast<std::size_t>(p - 1)];
    }
    IFACE_PLANE(p) = iface;
  }
}

void BALANCE_PLANES(QxrState& s) {
  BALANCE_PLANES(s.slices.PLANE_STEP, s.st.THICK, s.slices.NZ, s.st.NL, s.rs.BAL_LAYER,
                 s.rs.IFACE_PLANE);
}

// MATFLOW(L, m, f) /= D for f = 1..6, then their sum (in face order) is
// added to MATFLOW(L, m, 0) and MATFLOW(0, m, 0), for m = 0..NMAT.  Each
// material is one thread's; the sums do not depend on the thread count.
void MATFLOW_NORM(qx::FArray<double, 3>& MATFLOW, int NMAT, int L, double D) {
#pragma omp parallel for schedule(static) if (qx::parallelWorth(7LL * (NMAT + 1)))
  for (int m = 0; m <= NMAT; ++m) {
    double sum = 0.0;
    for (int f = 1; f <= 6; ++f) {
      MATFLOW(L, m, f) = MATFLOW(L, m, f) / D;
      sum += MATFLOW(L, m, f);
    }
    MATFLOW(L, m, 0) += sum;
    MATFLOW(0, m, 0) += sum;
  }
}

void MATFLOW_NORM(QxrState& s, int L, double D) {
  MATFLOW_NORM(s.balance.MATFLOW, s.st.NMAT, L, D);
}

// The divergence/absorption table of MATFLOW(L, m, 0), L = 1..NL, and the
// totals of row 0, for m = 0..NMAT.
std::string MATDIV_TABLE(const qx::FArray<double, 3>& MATFLOW, int NL, int NMAT) {
  std::vector<qx::FValue> heads;
  for (int m = 0; m <= NMAT; ++m) heads.emplace_back(m);
  std::string text = qx::fformat(
      "('* Divergence(-)/absorptions(+) at Materials ...',/,12X,1(9X,'an(',I2.2,')'),"
      "<NMAT>(4X,'an(',I2.2,')'))",
      heads, {NMAT});
  const qx::FortranFormat row("(4X,'L =',I3,' /',I3,2X,<NMAT+1>F10.6)", {NMAT + 1});
  for (int L = 1; L <= NL; ++L) {
    std::vector<qx::FValue> v{L, NL};
    for (int m = 0; m <= NMAT; ++m) v.emplace_back(MATFLOW(L, m, 0));
    text += '\n';
    row.append(text, v);
  }
  std::vector<qx::FValue> v;
  for (int m = 0; m <= NMAT; ++m) v.emplace_back(MATFLOW(0, m, 0));
  text += '\n';
  text += qx::fformat("(4X,'Total',8X,<NMAT+1>F10.6)", v, {NMAT + 1});
  return text;
}

std::string MATDIV_TABLE(const QxrState& s) {
  return MATDIV_TABLE(s.balance.MATFLOW, s.st.NL, s.st.NMAT);
}

// The outflow table of the boundary sums b = BND_FLOW(0..7); the faces by
// the highest orders MX, MY.
std::string OUTFLOW_TABLE(const qx::FArray<double, 1>& b, int MX, int MY) {
  const char* title = "('* Outflows from analytic boundaries including absorbers ...',/,";
  if (MY == 0)
    return qx::fformat(
        std::string(title) + "5X,'Outflow_B',6X,'B_-x',6X,'B_+x',6X,'B_-z',6X,'B_+z',/,4X,6F10.6)",
        {-b(0), -b(1), -b(2), -b(5), -b(6)});
  if (MX != 0)
    return qx::fformat(std::string(title) +
                           "5X,'Outflow_B',6X,'B_-x',6X,'B_+x',6X,'B_-y',6X,'B_+y',6X,'B_-z',6X,"
                           "'B_+z',/,4X,8F10.6)",
                       {-b(0), -b(1), -b(2), -b(3), -b(4), -b(5), -b(6)});
  return qx::fformat(
      std::string(title) + "5X,'Outflow_B',6X,'B_-y',6X,'B_+y',6X,'B_-z',6X,'B_+z',/,4X,6F10.6)",
      {-b(0), -b(3), -b(4), -b(5), -b(6)});
}

std::string OUTFLOW_TABLE(const QxrState& s) {
  return OUTFLOW_TABLE(s.rs.BND_FLOW, s.harm.MX, s.harm.MY);
}

void POWER_BALANCE(QxrState& s) {
  ResultArrays& r = s.rs;
  const int NL = s.st.NL, NMAT = s.st.NMAT;
  // 1. Boundary sums.
  const double D = r.BND_FLOW(7);
  double sum = 0.0;
  for (int f = 1; f <= 6; ++f) {
    r.BND_FLOW(f) = r.BND_FLOW(f) / D;
    sum += r.BND_FLOW(f);
  }
  r.BND_FLOW(0) += sum;
  // 2. Layers, with the absorbed totals in row 0.
  for (int L = 1; L <= NL; ++L) MATFLOW_NORM(s, L, D);
  // 3. Face totals over the layers.
  for (int L = 1; L <= NL; ++L)
    for (int f = 1; f <= 6; ++f)
      for (int m = 0; m <= NMAT; ++m) s.balance.MATFLOW(0, m, f) += s.balance.MATFLOW(L, m, f);

  // 4, 5. The tables: each head (two lines) as one record, each row alone.
  const std::string div = MATDIV_TABLE(s);
  const std::size_t second = div.find('\n');
  const std::size_t third = div.find('\n', second + 1);
  echoRecord(*s.run.report, div.substr(0, third));
  std::size_t a = third;
  while (a != std::string::npos) {
    const std::size_t b = div.find('\n', a + 1);
    s.run.report->line(div.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
    a = b;
  }
  const std::string out = OUTFLOW_TABLE(s);
  const std::size_t head = out.find('\n', out.find('\n') + 1);
  echoRecord(*s.run.report, out.substr(0, head));
  s.run.report->line(out.substr(head + 1));
}

}  // namespace qxr
