// GRPDRW: the text maps of qxb.
//
// After pass p (p >= 1) one block per vertical plane of the intensity of the
// pass (INT_STEP; in coherent mode |FLD_SUM(1 or 2)|^2, the coherent sum of
// the passes so far in the direction of the pass) and of its absorption
// (ABS_STEP), appended to "i_xz.out", "i_yz.out", "i_z045.out",
// "i_z135.out", "a_yz.out", "a_xz.out", "a_z045.out", "a_z135.out".
// At the end (p = 0) the end-of-run intensity is formed in INT_STEP (and in
// coherent mode the squared moduli of the two direction sums in INT_PASS),
// then, in a three-dimensional run, per xy step the blocks of "i_xy_f.out"
// (NPASS >= 3), "i_xy_b.out" (NPASS >= 4), "i_xy.out", "a_xy.out",
// "m_xy.out", "n_xy.out", "k_xy.out"; then per vertical plane (xz, yz,
// z045, z135) the end-of-run i_ and a_ blocks (NPASS >= 2) and the m_, n_
// and k_ blocks.
//
// Planes: xy and the diagonals z045 (cells (i, i)) and z135 (cells
// (i, NX + 1 - i)) need both axes; xz (cells (i, JCUT)) the x axis; yz
// (cells (ICUT, j)) the y axis.  Vertical rows are the steps 1..NZSTEP with
// the materials of STEP_LAYER(k); the sampled cells are MAP_I1, MAP_I1 +
// MAP_STEP, ... (MAP_NX cells), likewise along y.  Step s is an xy step when
// its layer L lies in 1..NL and s = 1 or L differs from the layer of s + 1
// (the layer after NZSTEP counting as NL + 1).
// Levels (map_levels.h) are shared by every block of one quantity in one
// call; n_ and k_ hold trunc(10000 n) and trunc(10000 (k + margin
// extinction)) with -E = -4, m_ the material numbers with -E = 0; L0 = 0.
// Each file receives all its blocks of one call in one append.
#include <cmath>
#include <string>
#include <vector>

#include "map_file.h"
#include "map_levels.h"
#include "parallel.h"
#include "phases.h"
#include "platform.h"
#include "profile.h"

namespace qxb {

namespace {

using qx::MapPlane;

// The records of one map file, appended in one write.
struct MapText {
  std::string text;
  void record(const std::string& r) {
    if (!text.empty()) text += '\n';
    text += r;
  }
  void row(const std::vector<std::int32_t>& v) {
    if (!text.empty()) text += '\n';
    qx::appendMapRowRecord(text, v.data(), static_cast<long>(v.size()));
  }
};

struct Planes {
  bool x = false, y = false, both = false;
  bool has(MapPlane p) const {
    switch (p) {
      case MapPlane::XZ: return x;
      case MapPlane::YZ: return y;
      default: return both;
    }
  }
};

Planes planesOf(const QxbState& s) {
  Planes p;
  p.x = s.grid.DX_UM != 0;
  p.y = s.grid.DY_UM != 0;
  p.both = s.grid.DX_UM > 0 && s.grid.DY_UM > 0;
  return p;
}

class Writer {
 public:
  explicit Writer(const QxbState& s) : s_(s), form_(qx::qxbProfile().mapForm(s.run.DIGITS)) {}

  qx::MapHeader header(long n1, long n2, double e1, double e2, long minus_e, long base) const {
    qx::MapHeader h;
    h.n1 = n1;
    h.n2 = n2;
    h.extent1 = e1;
    h.extent2 = e2;
    h.minus_e = minus_e;
    h.base = base;
    return h;
  }

  // One vertical block: rows k = 1..NZSTEP of the sampled cells of the plane.
  template <class F>
  void vertical(MapText& out, MapPlane p, long minus_e, long base, F&& value) const {
    const Grid& g = s_.grid;
    const int NZ = s_.steps.NZSTEP, STEP = s_.run.MAP_STEP;
    const double depth = (s_.steps.STEP_Z(NZ) - s_.steps.STEP_Z(1)) / s_.run.UM;
    long n1 = g.MAP_NX;
    double e1 = static_cast<double>((g.MAP_NX - 1) * STEP) * g.DX_UM;
    if (p == MapPlane::YZ) {
      n1 = g.MAP_NY;
      e1 = static_cast<double>((g.MAP_NY - 1) * STEP) * g.DY_UM;
    } else if (p == MapPlane::Z045 || p == MapPlane::Z135) {
      e1 = static_cast<double>((g.MAP_NX - 1) * STEP) * g.DDIAG_UM;
    }
    out.record(qx::mapHeaderRecord(header(n1, NZ, e1, depth, minus_e, base), form_));
    std::vector<std::int32_t> row;
    for (int k = 1; k <= NZ; ++k) {
      const int L = s_.steps.STEP_LAYER(k);
      row.clear();
      if (p == MapPlane::YZ) {
        for (int j = g.MAP_J1, n = 0; n < g.MAP_NY; j += STEP, ++n)
          row.push_back(value(g.ICUT, j, k, L));
      } else {
        for (int i = g.MAP_I1, n = 0; n < g.MAP_NX; i += STEP, ++n) {
          const int j = p == MapPlane::XZ ? g.JCUT : (p == MapPlane::Z045 ? i : g.NX + 1 - i);
          row.push_back(value(i, j, k, L));
        }
      }
      out.row(row);
    }
  }

  // One x-y block of step k: rows j, values i, over the sampled cells.
  template <class F>
  void plan(MapText& out, int k, long minus_e, long base, F&& value) const {
    const Grid& g = s_.grid;
    const int STEP = s_.run.MAP_STEP, L = s_.steps.STEP_LAYER(k);
    out.record(qx::mapHeaderRecord(
        header(g.MAP_NX, g.MAP_NY, static_cast<double>((g.MAP_NX - 1) * STEP) * g.DX_UM,
               static_cast<double>((g.MAP_NY - 1) * STEP) * g.DY_UM, minus_e, base),
        form_));
    std::vector<std::int32_t> row;
    for (int j = g.MAP_J1, b = 0; b < g.MAP_NY; j += STEP, ++b) {
      row.clear();
      for (int i = g.MAP_I1, a = 0; a < g.MAP_NX; i += STEP, ++a) row.push_back(value(i, j, k, L));
      out.row(row);
    }
  }

  const qx::MapForm& form() const { return form_; }

 private:
  const QxbState& s_;
  qx::MapForm form_;
};

void flush(const QxbState& s, char prefix, MapPlane p, const MapText& t) {
  if (!t.text.empty()) qx::platform::appendTo(s.path(qx::mapFileName(prefix, p)), t.text);
}

const MapPlane VERTICAL[] = {MapPlane::XZ, MapPlane::YZ, MapPlane::Z045, MapPlane::Z135};

MapLevels levelsOf(const QxbState& s, const qx::FArray<double, 3>& q) {
  return mapLevels(&q(1, 1, 0), 1, s.grid.NX, s.grid.NY, s.steps.NZSTEP, s.run.DIGITS);
}
MapLevels levelsOfPass(const QxbState& s, int part) {
  return mapLevels(&s.results.INT_PASS(part, 1, 1, 0), 2, s.grid.NX, s.grid.NY, s.steps.NZSTEP,
                   s.run.DIGITS);
}

// INT_STEP(:, :, k) := |FLD_SUM(part, :, :, k)|^2, k = 1..NZSTEP.
void coherentPassIntensity(QxbState& s, int part) {
  Results& r = s.results;
  const int NX = s.grid.NX, NY = s.grid.NY, NZ = s.steps.NZSTEP;
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(static_cast <long long>(NX) * NY * NZ))
  for (int k = 1; k <= NZ; ++k)
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) r.INT_STEP(i, j, k) = std::norm(r.FLD_SUM(part, i, j, k));
}

// End-of-run intensity of every cell at the steps 1..NZSTEP.
void endOfRunIntensity(QxbState& s) {
  Results& r = s.results;
  const int NX = s.grid.NX, NY = s.grid.NY, NZ = s.steps.NZSTEP;
  const bool coherent = s.run.COHERENT == 1;
  const int mode = s.hdr.COH_IN;
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(static_cast <long long>(NX) * NY * NZ))
  for (int k = 1; k <= NZ; ++k)
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) {
        if (!coherent) {
          r.INT_STEP(i, j, k) = r.INT_PASS(1, i, j, k) + r.INT_PASS(2, i, j, k);
          continue;
        }
        const cplx F = r.FLD_SUM(1, i, j, k), B = r.FLD_SUM(2, i, j, k);
        r.INT_PASS(1, i, j, k) = std::norm(F);
        r.INT_PASS(2, i, j, k) = std::norm(B);
        if (mode == 1)
          r.INT_STEP(i, j, k) = 0.5 * std::abs((F + B) * (F + B) + (F - B) * (F - B));
        else if (mode == 2)
          r.INT_STEP(i, j, k) = std::norm(F + B);
        else if (mode == 3)
          r.INT_STEP(i, j, k) = std::norm(F - B);
        // Any other selector keeps the coherent intensity of the last pass.
      }
}

void passMaps(QxbState& s, int pass) {
  if (s.run.COHERENT == 1) coherentPassIntensity(s, pass % 2 == 1 ? 1 : 2);
  const Results& r = s.results;
  const MapLevels li = levelsOf(s, r.INT_STEP), la = levelsOf(s, r.ABS_STEP);
  const Writer w(s);
  const Planes pl = planesOf(s);
  auto iv = [&](int i, int j, int k, int) { return li.level(r.INT_STEP(i, j, k)); };
  auto av = [&](int i, int j, int k, int) { return la.level(r.ABS_STEP(i, j, k)); };
  for (MapPlane p : VERTICAL) {
    if (!pl.has(p)) continue;
    MapText t;
    w.vertical(t, p, -li.E, li.L0, iv);
    flush(s, 'i', p, t);
  }
  for (MapPlane p : {MapPlane::YZ, MapPlane::XZ, MapPlane::Z045, MapPlane::Z135}) {
    if (!pl.has(p)) continue;
    MapText t;
    w.vertical(t, p, -la.E, la.L0, av);
    flush(s, 'a', p, t);
  }
}

void finalMaps(QxbState& s) {
  endOfRunIntensity(s);
  const Results& r = s.results;
  const int NPASS = s.run.NPASS, NZ = s.steps.NZSTEP, NL = s.st.NL;
  const Planes pl = planesOf(s);
  const bool f_file = pl.both && NPASS >= 3, b_file = pl.both && NPASS >= 4;
  MapLevels lf, lb;
  if (f_file) lf = levelsOfPass(s, 1);
  if (b_file) lb = levelsOfPass(s, 2);
  const MapLevels li = levelsOf(s, r.INT_STEP), la = levelsOf(s, r.ABS_SUM);
  const Writer w(s);
  const qx::MapForm& form = w.form();
  const bool margin = s.run.MARGIN != 0;

  auto fv = [&](int i, int j, int k, int) { return lf.level(r.INT_PASS(1, i, j, k)); };
  auto bv = [&](int i, int j, int k, int) { return lb.level(r.INT_PASS(2, i, j, k)); };
  auto iv = [&](int i, int j, int k, int) { return li.level(r.INT_STEP(i, j, k)); };
  auto av = [&](int i, int j, int k, int) { return la.level(r.ABS_SUM(i, j, k)); };
  auto mv = [&](int i, int j, int, int L) { return s.maps.MATMAP(i, j, L); };
  auto nv = [&](int i, int j, int, int L) {
    return form.indexLevel(s.st.MAT_N(s.maps.MATMAP(i, j, L)));
  };
  auto kv = [&](int i, int j, int, int L) {
    double k = s.st.MAT_K(s.maps.MATMAP(i, j, L));
    if (margin) k = k + s.maps.MRG_EXT(i, j, L);
    return form.indexLevel(k);
  };
  const long nE = -form.index_exponent;

  if (pl.both) {
    MapText tf, tb, ti, ta, tm, tn, tk;
    for (int k = 1; k <= NZ; ++k) {
      const int L = s.steps.STEP_LAYER(k);
      const int next = k < NZ ? s.steps.STEP_LAYER(k + 1) : NL + 1;
      if (L < 1 || L > NL || (k != 1 && next == L)) continue;
      if (f_file) w.plan(tf, k, -lf.E, lf.L0, fv);
      if (b_file) w.plan(tb, k, -lb.E, lb.L0, bv);
      w.plan(ti, k, -li.E, li.L0, iv);
      w.plan(ta, k, -la.E, la.L0, av);
      w.plan(tm, k, 0, 0, mv);
      w.plan(tn, k, nE, 0, nv);
      w.plan(tk, k, nE, 0, kv);
    }
    if (!tf.text.empty()) qx::platform::appendTo(s.path("i_xy_f.out"), tf.text);
    if (!tb.text.empty()) qx::platform::appendTo(s.path("i_xy_b.out"), tb.text);
    flush(s, 'i', MapPlane::XY, ti);
    flush(s, 'a', MapPlane::XY, ta);
    flush(s, 'm', MapPlane::XY, tm);
    flush(s, 'n', MapPlane::XY, tn);
    flush(s, 'k', MapPlane::XY, tk);
  }
  for (MapPlane p : VERTICAL) {
    if (!pl.has(p)) continue;
    if (NPASS >= 2) {
      MapText ti, ta;
      w.vertical(ti, p, -li.E, li.L0, iv);
      w.vertical(ta, p, -la.E, la.L0, av);
      flush(s, 'i', p, ti);
      flush(s, 'a', p, ta);
    }
    MapText tm, tn, tk;
    w.vertical(tm, p, 0, 0, mv);
    w.vertical(tn, p, nE, 0, nv);
    w.vertical(tk, p, nE, 0, kv);
    flush(s, 'm', p, tm);
    flush(s, 'n', p, tn);
    flush(s, 'k', p, tk);
  }
}

}  // namespace

void GRPDRW(QxbState& s, int pass) {
  if (pass >= 1)
    passMaps(s, pass);
  else
    finalMaps(s);
}

}  // namespace qxb
