// MAP_FILES: the i_, a_, m_, n_ and k_ maps of the planes of the run.
//
// Levels.  All i_ maps of a run share one exponent E and base L0, and so do
// all a_ maps: over the cells 1..NX x 1..NY of the z indices 0..NZ of
// I_MAP (A_MAP), the span D = largest - smallest value (the smallest held
// in single precision), E = 0 when D < 1e-20, else DIGITS - trunc(log10 D)
// (common/map_file.h, with its clamps); the volume is multiplied in place by
// 10^E (single precision) and L0 is the smallest truncated scaled value,
// starting from 1410065408.  A cell is written as trunc(value - L0).
// m_ maps hold the material numbers, n_ and k_ maps trunc(F n) and
// trunc(F (k + margin extinction)) with F = 10^DIGITS (single precision).
//
// Planes by the highest orders: MY <= 1 the xz maps only, MY >= 2 and
// MX <= 1 the yz maps only, otherwise all five planes.  Row d = 1..NZ of a
// vertical map is the slice with z index d (between planes d+1 and d+2)
// and the materials of layer SLICE_LAYER(d+1); the xy maps get one block
// for d = 1 and one at every d where the layer of plane d+2 differs (for
// the bottom layer d = NZ).
//   xz    cells (i, JCUT), i = MAP_I1..MAP_I2
//   yz    cells (ICUT, j), j = MAP_J1..MAP_J2
//   z045  cells (i, i),    z135 cells (i, NX+1-i), i = MAP_I1..MAP_I2
// Each file is written as its header, rows and blocks in that order; the
// end stage appends the end record.
#include <omp.h>

#include <cstdio>
#include <exception>
#include <limits>
#include <vector>

#include "map_file.h"
#include "parallel.h"
#include "platform.h"
#include "profile.h"
#include "results.h"

namespace qxr {

// vi := max(vi, I(i, j, d)) and va := max(va, A(i, j, d)) over the cells
// 1..NX x 1..NY of z indices 0..NZ (an exact reduction).
void MAP_MAX(const qx::FArray<double, 3>& I, const qx::FArray<double, 3>& A, int NX, int NY, int NZ,
             double& vi, double& va) {
  double xi = vi, xa = va;
#pragma omp parallel for schedule(static) \
    reduction(max                         \
              : xi, xa) if (qx::parallelWorth(2LL * NX * NY * (NZ + 1)))
  for (int d = 0; d <= NZ; ++d)
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) {
        const double x = I(i, j, d), y = A(i, j, d);
        if (x > xi) xi = x;
        if (y > xa) xa = y;
      }
  vi = xi;
  va = xa;
}

// vi := min(vi, I(i, j, d)) and va likewise over the same cells, each
// value held in single precision (an exact reduction).
void MAP_MIN(const qx::FArray<double, 3>& I, const qx::FArray<double, 3>& A, int NX, int NY, int NZ,
             float& vi, float& va) {
  float xi = vi, xa = va;
#pragma omp parallel for schedule(static) \
    reduction(min                         \
              : xi, xa) if (qx::parallelWorth(2LL * NX * NY * (NZ + 1)))
  for (int d = 0; d <= NZ; ++d)
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) {
        const double x = I(i, j, d), y = A(i, j, d);
        if (x < static_cast<double>(xi)) xi = static_cast<float>(x);
        if (y < static_cast<double>(xa)) xa = static_cast<float>(y);
      }
  vi = xi;
  va = xa;
}

// I *= fi and A *= fa in place over the same cells; bi, ba := the minimum
// of themselves and the truncated scaled levels (an exact reduction).
void MAP_LEVELS(qx::FArray<double, 3>& I, qx::FArray<double, 3>& A, int NX, int NY, int NZ,
                double fi, double fa, std::int32_t& bi, std::int32_t& ba) {
  std::int32_t xi = bi, xa = ba;
#pragma omp parallel for schedule(static) \
    reduction(min                         \
              : xi, xa) if (qx::parallelWorth(2LL * NX * NY * (NZ + 1)))
  for (int d = 0; d <= NZ; ++d)
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) {
        double& a = A(i, j, d);
        double& x = I(i, j, d);
        a = a * fa;
        x = x * fi;
        const std::int32_t li = qx::truncLevel(x), la = qx::truncLevel(a);
        if (li < xi) xi = li;
        if (la < xa) xa = la;
      }
  bi = xi;
  ba = xa;
}

void MAP_MAX(QxrState& s) {
  MAP_MAX(s.field.I_MAP, s.field.A_MAP, s.grid.NX, s.grid.NY, s.slices.NZ, s.rs.LEVEL_MAX_I,
          s.rs.LEVEL_MAX_A);
}

void MAP_MIN(QxrState& s) {
  MAP_MIN(s.field.I_MAP, s.field.A_MAP, s.grid.NX, s.grid.NY, s.slices.NZ, s.rs.LEVEL_MIN_I,
          s.rs.LEVEL_MIN_A);
}

void MAP_LEVELS(QxrState& s) {
  MAP_LEVELS(s.field.I_MAP, s.field.A_MAP, s.grid.NX, s.grid.NY, s.slices.NZ,
             qx::powerOfTen(s.layers.EXP_I), qx::powerOfTen(s.rs.EXP_A), s.rs.LEVEL_BASE_I,
             s.rs.LEVEL_BASE_A);
}

namespace {

// The records of one map file, collected as runs of text (each run the
// records of a block of rows, in file order) and appended in one go.
struct MapText {
  std::string path;
  std::vector<std::string> runs;
  bool any = false;
  std::string& last() {
    if (runs.empty()) runs.emplace_back();
    return runs.back();
  }
  void record(const std::string& r) {
    std::string& text = last();
    if (any) text += '\n';
    text += r;
    any = true;
  }
  void row(const std::vector<std::int32_t>& v) {
    std::string& text = last();
    if (any) text += '\n';
    qx::appendMapRowRecord(text, v.data(), static_cast<long>(v.size()));
    any = true;
  }
  // Rows b = 0..n-1 of `width` levels, row b's from fill(b, levels): formatted by the
  // threads in contiguous runs of rows, each into its own text, and the
  // texts kept in row order (the same records as row() one by one).
  template <class Fill>
  void rows(int n, int width, Fill fill) {
    if (n <= 0) return;
    const int parts =
        qx::parallelWorth(static_cast<long long>(n) * width) ? omp_get_max_threads() : 1;
    std::vector<std::string> part(static_cast<std::size_t>(parts));
#pragma omp parallel for schedule(static, 1) num_threads(parts) if (parts > 1)
    for (int t = 0; t < parts; ++t) {
      const int b1 = static_cast<int>(static_cast<long long>(n) * t / parts),
                b2 = static_cast<int>(static_cast<long long>(n) * (t + 1) / parts);
      std::vector<std::int32_t> v;
      std::string& out = part[static_cast<std::size_t>(t)];
      for (int b = b1; b < b2; ++b) {
        v.clear();
        fill(b, v);
        if (any || b > 0) out += '\n';
        qx::appendMapRowRecord(out, v.data(), static_cast<long>(v.size()));
        // Room for the run's rows at the size of its first.
        if (b == b1) out.reserve(out.size() * static_cast<std::size_t>(b2 - b1) * 9 / 8 + 64);
      }
    }
    for (std::string& p : part)
      if (!p.empty()) runs.push_back(std::move(p));
    runs.emplace_back();  // the records that follow start a run of their own
    any = true;
  }
  long long bytes() const {
    long long b = 0;
    for (const std::string& r : runs) b += static_cast<long long>(r.size());
    return b;
  }
};

// Appends each file's text (its runs, then the closing newline) to it,
// the files written at the same time by the threads.  The files are opened first, in order, so that
// a missing one stops the phase before anything is written, as a write of one file after the other
// would; a failed write is reported for the first such file in order.
void appendConcurrently(const std::vector<const MapText*>& texts) {
  const int n = static_cast<int>(texts.size());
  std::vector<std::FILE*> open(static_cast<std::size_t>(n), nullptr);
  try {
    for (int k = 0; k < n; ++k) open[k] = qx::platform::openOldAppend(texts[k]->path);
  } catch (...) {
    for (std::FILE* f : open)
      if (f) std::fclose(f);
    throw;
  }
  long long bytes = 0;
  for (const MapText* t : texts) bytes += t->bytes();
  std::vector<std::exception_ptr> failed(static_cast<std::size_t>(n));
#pragma omp parallel for schedule(dynamic, 1) if (qx::parallelWorth(bytes))
  for (int k = 0; k < n; ++k) {
    try {
      try {
        for (const std::string& run : texts[k]->runs)
          qx::platform::writeText(open[k], run, texts[k]->path);
        qx::platform::writeLine(open[k], "", texts[k]->path);
      } catch (...) {
        std::fclose(open[k]);
        throw;
      }
      qx::platform::closeFile(open[k], texts[k]->path);
    } catch (...) {
      failed[k] = std::current_exception();
    }
  }
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

}  // namespace

void MAP_FILES(QxrState& s) {
  ResultArrays& r = s.rs;
  const int NZ = s.slices.NZ, NL = s.st.NL, NX = s.grid.NX;

  // Levels of the i_ and a_ maps.
  r.LEVEL_MAX_I = r.LEVEL_MAX_A = -1e10;
  MAP_MAX(s);
  r.LEVEL_MIN_I = r.LEVEL_MIN_A = 1e10f;
  MAP_MIN(s);
  r.LEVEL_MAX_I = r.LEVEL_MAX_I - static_cast<double>(r.LEVEL_MIN_I);
  s.layers.EXP_I = qx::levelExponent(r.LEVEL_MAX_I, s.hdr.DIGITS);
  r.LEVEL_MAX_A = r.LEVEL_MAX_A - static_cast<double>(r.LEVEL_MIN_A);
  r.EXP_A = qx::levelExponent(r.LEVEL_MAX_A, s.hdr.DIGITS);
  r.LEVEL_BASE_I = r.LEVEL_BASE_A = qx::LEVEL_BASE_START;
  MAP_LEVELS(s);
  qx::ScopedTimer tText(s.run.timers, "MAP_TEXT");

  const qx::MapForm form = qx::qxrProfile().mapForm(s.hdr.DIGITS);
  const char prefixes[5] = {'i', 'a', 'm', 'n', 'k'};
  using qx::MapPlane;
  std::vector<MapPlane> planes;
  if (s.harm.MY <= 1)
    planes = {MapPlane::XZ};
  else if (s.harm.MX <= 1)
    planes = {MapPlane::YZ};
  else
    planes = {MapPlane::XZ, MapPlane::YZ, MapPlane::Z045, MapPlane::Z135};
  const bool threeD = planes.size() > 1;

  // Files: [plane][prefix], xy last.
  std::vector<std::vector<MapText>> files(6, std::vector<MapText>(5));
  auto index = [](MapPlane p) { return static_cast<int>(p); };
  for (MapPlane p : {MapPlane::XY, MapPlane::XZ, MapPlane::YZ, MapPlane::Z045, MapPlane::Z135})
    for (int q = 0; q < 5; ++q) files[index(p)][q].path = s.path(qx::mapFileName(prefixes[q], p));

  // Value of prefix q at cell (i, j) of z index d and layer L.
  auto level = [&](int q, int i, int j, int d, int L) -> std::int32_t {
    switch (q) {
      case 0: return qx::writtenLevel(s.field.I_MAP(i, j, d), r.LEVEL_BASE_I);
      case 1: return qx::writtenLevel(s.field.A_MAP(i, j, d), r.LEVEL_BASE_A);
      case 2: return s.maps.MATMAP(i, j, L);
      case 3: return form.indexLevel(s.st.MAT_N(s.maps.MATMAP(i, j, L)));
      default: {
        double k = s.st.MAT_K(s.maps.MATMAP(i, j, L));
        if (s.hdr.MARGIN != 0) k = k + s.maps.MRG_EXT(i, j, L);
        return form.indexLevel(k);
      }
    }
  };
  auto header = [&](int q, long n1, long n2, double e1, double e2) {
    qx::MapHeader h;
    h.n1 = n1;
    h.n2 = n2;
    h.extent1 = e1;
    h.extent2 = e2;
    if (q == 0) {
      h.minus_e = -s.layers.EXP_I;
      h.base = r.LEVEL_BASE_I;
    } else if (q == 1) {
      h.minus_e = -r.EXP_A;
      h.base = r.LEVEL_BASE_A;
    } else if (q >= 3) {
      h.minus_e = -form.index_exponent;
    }
    return qx::mapHeaderRecord(h, form);
  };

  // Headers of the vertical maps.
  const double depth = (s.slices.ZCUM(NL) - s.slices.ZCUM(0)) / qx::qxr_const::UM;
  for (MapPlane p : planes) {
    long n1 = s.grid.NWX;
    double e1 = (s.grid.NWX - 1) * s.grid.DX / qx::qxr_const::UM;
    if (p == MapPlane::YZ) {
      n1 = s.grid.NWY;
      e1 = (s.grid.NWY - 1) * s.grid.DY / qx::qxr_const::UM;
    } else if (p == MapPlane::Z045 || p == MapPlane::Z135) {
      e1 = (s.grid.NWX - 1) * s.grid.DDIAG / qx::qxr_const::UM;
    }
    for (int q = 0; q < 5; ++q) files[index(p)][q].record(header(q, n1, NZ, e1, depth));
  }

  // Rows.
  std::vector<std::int32_t> row;
  for (int d = 1; d <= NZ; ++d) {
    const int LAY = r.SLICE_LAYER(d + 1);
    const int NEXT = d < NZ ? r.SLICE_LAYER(d + 2) : NL + 1;
    if (threeD && LAY >= 1 && LAY <= NL && (d == 1 || NEXT != LAY)) {
      for (int q = 0; q < 5; ++q) {
        MapText& f = files[index(MapPlane::XY)][q];
        f.record(header(q, s.grid.NWX, s.grid.NWY, (s.grid.NWX - 1) * s.grid.DX / qx::qxr_const::UM,
                        (s.grid.NWY - 1) * s.grid.DY / qx::qxr_const::UM));
        const int J1 = s.grid.MAP_J1, J2 = s.grid.MAP_J2, I1 = s.grid.MAP_I1, I2 = s.grid.MAP_I2;
        f.rows(J2 - J1 + 1, I2 - I1 + 1, [&](int b, std::vector<std::int32_t>& v) {
          for (int i = I1; i <= I2; ++i) v.push_back(level(q, i, J1 + b, d, LAY));
        });
      }
    }
    for (MapPlane p : planes) {
      for (int q = 0; q < 5; ++q) {
        row.clear();
        if (p == MapPlane::YZ) {
          for (int j = s.grid.MAP_J1; j <= s.grid.MAP_J2; ++j)
            row.push_back(level(q, s.grid.ICUT, j, d, LAY));
        } else {
          for (int i = s.grid.MAP_I1; i <= s.grid.MAP_I2; ++i) {
            const int j = p == MapPlane::XZ ? s.grid.JCUT : (p == MapPlane::Z045 ? i : NX + 1 - i);
            row.push_back(level(q, i, j, d, LAY));
          }
        }
        files[index(p)][q].row(row);
      }
    }
  }

  qx::ScopedTimer tWrite(s.run.timers, "MAP_WRITE");
  std::vector<const MapText*> written;
  for (auto& plane : files)
    for (MapText& f : plane)
      if (f.any) written.push_back(&f);
  appendConcurrently(written);
}

}  // namespace qxr
