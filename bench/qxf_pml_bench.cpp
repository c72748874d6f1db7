// Absorbing blocks of qxf on the 200^3 grid with all six blocks of 12
// cells, for complex fields (Bloch-periodic runs) and for the real field
// arrays of the other runs (whose blocks' split parts are real too).
//
// BM_QxfInteriorCell* and BM_QxfBlockCell* time the interior sweeps of the
// time loop (eUpdate, hUpdate) per interior cell and the six block updates
// on their own (EPML, HPML over every row of each block) per block cell.
//
// BM_QxfBlockOverInterior measures the block cost as the time loop has it:
// the x blocks' cells lie at both ends of the x rows and are updated inside
// the interior sweep, so their cost is not a pass of its own.  On the grid
// with the six blocks it times in turn, within each iteration, the plain
// interior sweep of the N_in cells of the update box (no block rows) and
// the half step of the time loop (one pass over the z planes: each
// plane's interior rows with the x blocks' rows, then its rows of the y
// and z blocks and the x blocks' rows left), and reports from the
// smallest times
//   interior ns per cell  t_i = T_in / N_in
//   block ns per cell     t_b = (T_blocks - T_in) / N_b,
// N_b the cells of the six blocks' walks (each block counted whole, as
// its update walks it), i.e. what the step with blocks costs beyond its
// interior cells, per block cell; and the ratio t_b / t_i (E and H apart).
// Both times are taken on the same arrays, so the memory the machine gives
// them is the same.  (The extra interior sweeps only add to the field of a
// benchmark whose values nothing reads.)  The second pair of runs (OWN)
// times the half step with every block updated on its own after the
// interior sweep, the x blocks' 12-cell rows then read scattered across the
// field arrays.  BM_QxfBlockPairs times each pair of blocks on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdint>
#include <vector>

#include "constants.h"
#include "parallel.h"
#include "platform.h"
#include "pml.h"
#include "stepping.h"

namespace {

using qxf::cplx;

struct BenchGrid {
  qxf::Grid g;
  qxf::Media md;
  qxf::Fields f;
  qxf::Stepping t;
  qxf::PmlBlocks pb;
  qxf::PmlStepInputs in;
  qxf::NodeBox box;
  double DT = 0;

  // Absorbing blocks of w cells on the six sides (none with w = 0).
  BenchGrid(bool real, int w) {
    // Subnormals flushed to zero, as the program runs its steps.
    qx::platform::setFlushToZeroAllThreads();
    const int N = 200;
    g.NX = g.NY = g.NZ = N;
    g.NPMLX = g.NPMLY = g.NPMLZ = w;
    g.MODE_XZ = g.MODE_YZ = 0;
    g.RX0 = g.RY0 = g.RZ0 = w;
    g.RX1 = g.RY1 = g.RZ1 = N - w;
    g.DX = g.DY = g.DZ = 20e-9;
    g.DZK.allocate(qx::Range(0, N + 1));
    g.DZK.fill(20e-9);
    DT = 0.5 * g.DZ / qx::qxf_const::C0;
    const qx::Range r(0, N);
    for (auto* a : {&md.MATEX, &md.MATEY, &md.MATEZ, &md.MATHX, &md.MATHY, &md.MATHZ})
      a->allocate(r, r, r);
    f.allocate(real, r, r, r);
    // One vacuum material; the interior coefficient rows of the time loop.
    md.st.NMAT = 0;
    const qx::Range m0(0, 0);
    for (auto* a :
         {&md.EPS_M,  &md.SIG_M,  &md.MU_M,   &md.SIGM_M, &md.CA_EX,  &md.CA_EY,  &md.CA_EZ,
          &md.CC_EX,  &md.CC_EY,  &md.CC_EZ,  &md.CBY_EX, &md.CBZ_EX, &md.CBX_EY, &md.CBZ_EY,
          &md.CBX_EZ, &md.CBY_EZ, &md.DA_HX,  &md.DA_HY,  &md.DA_HZ,  &md.DBY_HX, &md.DBZ_HX,
          &md.DBX_HY, &md.DBZ_HY, &md.DBX_HZ, &md.DBY_HZ})
      a->allocate(m0);
    md.EPS_M(0) = md.MU_M(0) = 1;
    qx::FArray<int, 1> kind(m0), code(m0);
    qxf::EH_COEF(0, kind, code, DT, 5e14, g.DX, g.DY, g.DZ, md);
    qxf::prepareUpdates(g, md, DT, t);
    box = qxf::updateBox(g);

    qxf::PmlSetupInputs s;
    s.grid = &g;
    s.NPML = w;
    s.DT = DT;
    s.MATEX = &md.MATEX;
    s.MATEY = &md.MATEY;
    s.MATEZ = &md.MATEZ;
    s.MATHX = &md.MATHX;
    s.MATHY = &md.MATHY;
    s.MATHZ = &md.MATHZ;
    s.EPS_M = &md.EPS_M;
    s.MU_M = &md.MU_M;
    s.REAL = real;
    if (w > 0) qxf::PML_SET(s, pb);
    in.model = qxf::Model::D3;
    if (real) {
      in.EXR = &f.RE.EX, in.EYR = &f.RE.EY, in.EZR = &f.RE.EZ;
      in.HXR = &f.RE.HX, in.HYR = &f.RE.HY, in.HZR = &f.RE.HZ;
    } else {
      in.EX = &f.CX.EX, in.EY = &f.CX.EY, in.EZ = &f.CX.EZ;
      in.HX = &f.CX.HX, in.HY = &f.CX.HY, in.HZ = &f.CX.HZ;
    }
    in.MATEX = s.MATEX;
    in.MATEY = s.MATEY;
    in.MATEZ = s.MATEZ;
    in.MATHX = s.MATHX;
    in.MATHY = s.MATHY;
    in.MATHZ = s.MATHZ;
    in.DT = DT;
    in.DZ = g.DZ;
    in.DZK = &g.DZK;
    if (real)
      f.RE.EX(100, 100, 100) = 1.0;
    else
      f.CX.EX(100, 100, 100) = cplx(1.0, 0.5);
  }
  // Cells of the six blocks' walks (per component, averaged over the three).
  double blockCells() const {
    double n = 0;
    for (const auto& B : pb.PMLB) n += double(B.I1 - B.I0) * (B.J1 - B.J0) * (B.K1 - B.K0);
    return n;
  }
  // Cells of the interior sweeps.
  double interiorCells() const {
    return double(box.X1 - box.X0) * (box.Y1 - box.Y0) * (box.Z1 - box.Z0);
  }
  void interiorE() {
    f.visit([&](auto& F) { qxf::eUpdate<qxf::Model::D3>(box, t, md, F); });
  }
  void interiorH() {
    f.visit([&](auto& F) { qxf::hUpdate<qxf::Model::D3>(box, t, md, F); });
  }
  void blocksE() {
    for (auto& B : pb.PMLB) qxf::EPML(B, pb, in);
  }
  void blocksH() {
    for (auto& B : pb.PMLB) qxf::HPML(B, pb, in);
  }
  // The y and z blocks in face order.
  std::vector<qxf::PmlBlock*> yzBlocks() {
    return {&pb.PMLB[2], &pb.PMLB[3], &pb.PMLB[4], &pb.PMLB[5]};
  }
  // The half steps of the time loop: with blocks, one pass over the z
  // planes, each plane's interior rows with the x blocks' rows, then the
  // plane's rows of the y and z blocks and the x blocks' rows left; with
  // `own`, the interior sweep and the six blocks each on its own.
  void stepE(bool own) {
    if (!pb.PMLB[0].built || own) {
      interiorE();
      if (own && pb.PMLB[0].built) blocksE();
      return;
    }
    const auto rows = qxf::xBlockRowsE(pb.PMLB[0], pb.PMLB[1], pb, in);
    const auto planes = qxf::ePlanes(yzBlocks(), pb, in, rows.get());
    qxf::E_CAL(g, t, md, f, rows.get(), planes.get());
  }
  void stepH(bool own) {
    if (!pb.PMLB[0].built || own) {
      interiorH();
      if (own && pb.PMLB[0].built) blocksH();
      return;
    }
    const auto rows = qxf::xBlockRowsH(pb.PMLB[0], pb.PMLB[1], pb, in);
    const auto planes = qxf::hPlanes(yzBlocks(), pb, in, rows.get());
    qxf::H_CAL(g, t, md, f, rows.get(), planes.get());
  }
};

// The grid with complex (CPLX) or real fields, with blocks of 12 cells or
// (BLOCKS false) none, made at its first use.
template <bool CPLX = true, bool BLOCKS = true>
BenchGrid& grid() {
  static BenchGrid b(!CPLX, BLOCKS ? 12 : 0);
  return b;
}

template <bool CPLX>
void BM_QxfInteriorCellE(benchmark::State& state) {
  BenchGrid& b = grid<CPLX>();
  for (auto _ : state) b.interiorE();
  state.counters["cells_per_s"] =
      benchmark::Counter(b.interiorCells(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_TEMPLATE(BM_QxfInteriorCellE, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_QxfInteriorCellE, false)->Unit(benchmark::kMillisecond)->UseRealTime();

template <bool CPLX>
void BM_QxfInteriorCellH(benchmark::State& state) {
  BenchGrid& b = grid<CPLX>();
  for (auto _ : state) b.interiorH();
  state.counters["cells_per_s"] =
      benchmark::Counter(b.interiorCells(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_TEMPLATE(BM_QxfInteriorCellH, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_QxfInteriorCellH, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QxfBlockCellE(benchmark::State& state) {
  BenchGrid& b = grid();
  for (auto _ : state) b.blocksE();
  state.counters["cells_per_s"] =
      benchmark::Counter(b.blockCells(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QxfBlockCellE)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QxfBlockCellH(benchmark::State& state) {
  BenchGrid& b = grid();
  for (auto _ : state) b.blocksH();
  state.counters["cells_per_s"] =
      benchmark::Counter(b.blockCells(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QxfBlockCellH)->Unit(benchmark::kMillisecond)->UseRealTime();

// Smallest time per cell (ns) of fn over the iterations so far.
template <class Fn>
void timeMin(Fn&& fn, double cells, double& best) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  const std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - t0;
  best = std::min(best, d.count() / cells);
}

template <bool CPLX, bool OWN>
void BM_QxfBlockOverInterior(benchmark::State& state) {
  BenchGrid& b = grid<CPLX, true>();
  const double ni = b.interiorCells(), nb = b.blockCells();
  // Smallest times of the sweeps and half steps (ns).
  double ae = 1e300, ah = 1e300, be = 1e300, bh = 1e300;
  for (auto _ : state) {
    timeMin([&] { b.interiorE(); }, 1, ae);
    timeMin([&] { b.stepE(OWN); }, 1, be);
    timeMin([&] { b.interiorH(); }, 1, ah);
    timeMin([&] { b.stepH(OWN); }, 1, bh);
  }
  const double ie = ae / ni, ih = ah / ni;
  const double ce = (be - ae) / nb, ch = (bh - ah) / nb;
  state.counters["interior_E_ns"] = ie;
  state.counters["block_E_ns"] = ce;
  state.counters["ratio_E"] = ce / ie;
  state.counters["interior_H_ns"] = ih;
  state.counters["block_H_ns"] = ch;
  state.counters["ratio_H"] = ch / ih;
}
BENCHMARK_TEMPLATE(BM_QxfBlockOverInterior, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);
BENCHMARK_TEMPLATE(BM_QxfBlockOverInterior, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);
// The same with the x blocks updated on their own after the interior.
BENCHMARK_TEMPLATE(BM_QxfBlockOverInterior, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);
BENCHMARK_TEMPLATE(BM_QxfBlockOverInterior, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);

// Each pair of blocks on its own, ns per cell of the pair (a third of the
// six blocks' cells on the cube): the x pair's rows all taken by rest()
// (none in a pass, so its 12-cell rows are read scattered across the
// field arrays), the y pair and the z pair by EPML / HPML; beside them the
// interior E sweep per interior cell.
template <bool CPLX>
void BM_QxfBlockPairs(benchmark::State& state) {
  BenchGrid& b = grid<CPLX, true>();
  auto& B = b.pb.PMLB;
  double xe = 1e300, ye = 1e300, ze = 1e300, ie = 1e300, xh = 1e300, yh = 1e300, zh = 1e300;
  for (auto _ : state) {
    timeMin([&] { qxf::xBlockRowsE(B[0], B[1], b.pb, b.in)->rest(); }, 1, xe);
    timeMin([&] { qxf::xBlockRowsH(B[0], B[1], b.pb, b.in)->rest(); }, 1, xh);
    timeMin([&] { qxf::EPML(B[2], b.pb, b.in), qxf::EPML(B[3], b.pb, b.in); }, 1, ye);
    timeMin([&] { qxf::HPML(B[2], b.pb, b.in), qxf::HPML(B[3], b.pb, b.in); }, 1, yh);
    timeMin([&] { qxf::EPML(B[4], b.pb, b.in), qxf::EPML(B[5], b.pb, b.in); }, 1, ze);
    timeMin([&] { qxf::HPML(B[4], b.pb, b.in), qxf::HPML(B[5], b.pb, b.in); }, 1, zh);
    timeMin([&] { b.interiorE(); }, 1, ie);
  }
  const double np = b.blockCells() / 3;
  state.counters["x_E_ns"] = xe / np;
  state.counters["y_E_ns"] = ye / np;
  state.counters["z_E_ns"] = ze / np;
  state.counters["x_H_ns"] = xh / np;
  state.counters["y_H_ns"] = yh / np;
  state.counters["z_H_ns"] = zh / np;
  state.counters["interior_E_ns"] = ie / b.interiorCells();
}
BENCHMARK_TEMPLATE(BM_QxfBlockPairs, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);
BENCHMARK_TEMPLATE(BM_QxfBlockPairs, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
