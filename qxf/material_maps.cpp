// The seven material maps of the region box, the used materials, the
// incidence medium and the far-field transform buffers.
//
// For every plane K = RZ0..RZ1 and the codes 0, 1, 2, 3, -1, -2, -3 in this
// order, the painted list positions become material numbers: the material
// of the covering element, or the background of the layer the painting
// used.  MATC and the H maps hold the number m, the E maps -m for a
// material with a negative model code (the mark of a dispersive cell).
// Materials found in MATC are marked used (per-row flags merged after the
// loop, so no two threads write one flag).
//
// Far-field grid of a continuous-wave run, per present axis with step s:
//   P(s) = 2^e, e = trunc(ceil(ln(22.5 LAMBDA / n / s) / ln2_single)) + 1,
// n the index of the incidence medium; square (the larger size) in the
// three-dimensional model; one element in a pulsed run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "constants.h"
#include "input_error.h"
#include "parallel.h"
#include "phases.h"
#include "saturate.h"

namespace qxf {

GridArray<std::int8_t>& mapOfCode(Media& md, int comp) {
  switch (comp) {
    case 0: return md.MATC;
    case 1: return md.MATEX;
    case 2: return md.MATEY;
    case 3: return md.MATEZ;
    case -1: return md.MATHX;
    case -2: return md.MATHY;
    default: return md.MATHZ;
  }
}

int fillMapPlane(int comp, int K, int LAY, const qx::Structure& st,
                 const qx::FArray<std::int8_t, 2>& POSMAP, int RX0, int RX1, int RY0, int RY1,
                 GridArray<std::int8_t>& map, std::vector<char>& used) {
  const bool electric = comp >= 1;
  const long work = static_cast<long>(RX1 - RX0 + 1) * (RY1 - RY0 + 1);
  const int NMAT = st.NMAT;
  std::vector<std::vector<char>> row_used(comp == 0 ? static_cast<std::size_t>(RY1 - RY0 + 1) : 0);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(work))
  for (int j = RY0; j <= RY1; ++j) {
    std::vector<char>* u = comp == 0 ? &row_used[static_cast<std::size_t>(j - RY0)] : nullptr;
    if (u) u->assign(static_cast<std::size_t>(NMAT) + 1, 0);
    for (int i = RX0; i <= RX1; ++i) {
      const int p = POSMAP(i, j);
      const int m = p != 0 ? st.EL_MAT(st.ELEM_LIST(p, LAY)) : st.LAY_BG(LAY);
      const int v = electric && st.MAT_CODE(m) < 0 ? -m : m;
      map(i, j, K) = static_cast<std::int8_t>(v);
      if (u && m >= 0 && m <= NMAT) (*u)[static_cast<std::size_t>(m)] = 1;
    }
  }
  for (const auto& u : row_used)
    for (std::size_t m = 0; m < u.size(); ++m)
      if (u[m]) used[m] = 1;
  return 0;
}

int farGridExponent(double LAMBDA, double n, double step) {
  const double q = std::log(22.5 * LAMBDA / n / step) / qx::qxf_const::LN2;
  return static_cast<int>(std::min<long long>(std::max<long long>(ceilSat(q), -1000000), 1000000)) +
         1;
}

qx::PhaseStatus MATERIAL_MAPS(QxfState& s) {
  Grid& g = s.grid;
  Media& md = s.media;
  qx::Structure& st = md.st;
  std::vector<char> used(static_cast<std::size_t>(st.NMAT) + 1, 0);
  static const int codes[7] = {0, 1, 2, 3, -1, -2, -3};
  for (int K = g.RZ0; K <= g.RZ1; ++K)
    for (int comp : codes) {
      const int LAY = IND(s, comp, K);
      fillMapPlane(comp, K, LAY, st, md.POSMAP, g.RX0, g.RX1, g.RY0, g.RY1, mapOfCode(md, comp),
                   used);
    }
  for (int m = 0; m <= st.NMAT; ++m)
    if (used[static_cast<std::size_t>(m)]) st.MAT_USED(m) = 1;

  const SetupValues& h = s.set;
  md.INC_MAT = md.MATC(h.ISRC, h.JSRC, h.KSRC);

  FarField& f = s.far;
  if (h.WAVE_KIND != 0) {
    f.NFX = f.NFY = 1;
    f.FARFFT.allocate(1, 1);
    f.FARFFT_W.allocate(1, 1);
    f.FARPL2.allocate(1, 1);
    f.FARPL1.allocate(1, 1);
    return qx::PhaseStatus::Next;
  }
  const double n = st.MAT_N(md.INC_MAT);
  auto size = [&](double step) {
    const int e = farGridExponent(h.LAMBDA, n, step);
    if (e < 0 || e > 30)
      throw qx::InputError("qxf.dat", 11,
                           "the far-field grid of the wavelength, the index " + std::to_string(n) +
                               " of the incidence medium and the grid step needs 2^" +
                               std::to_string(e) + " points, outside 2^0..2^30");
    return 1 << e;
  };
  const Model m = g.model();
  if (m == Model::XZ) {
    f.NFX = size(g.DX);
    f.NFY = 1;
  } else if (m == Model::YZ) {
    f.NFX = 1;
    f.NFY = size(g.DY);
  } else {
    f.NFX = f.NFY = std::max(size(g.DX), size(g.DY));
  }
  const double bytes = 2.0 * 16 * f.NFX * static_cast<double>(f.NFY);
  if (!(bytes <= machineMemoryBytes()))
    throw qx::InputError("qxf.dat", 11,
                         "the far-field transform arrays of " + std::to_string(f.NFX) + " x " +
                             std::to_string(f.NFY) +
                             " points need more memory than this machine has");
  try {
    f.FARFFT.allocate(f.NFX, f.NFY);
    f.FARFFT_W.allocate(f.NFX, f.NFY);
    f.FARPL2.allocate(qx::Range(g.RX0, g.RX1), qx::Range(g.RY0, g.RY1));
    f.FARPL1.allocate(qx::Range(g.RX0, g.RX1), qx::Range(g.RY0, g.RY1));
  } catch (const std::bad_alloc&) {
    throw qx::InputError("qxf.dat", 11,
                         "the far-field transform arrays of " + std::to_string(f.NFX) + " x " +
                             std::to_string(f.NFY) + " points cannot be allocated");
  }
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
