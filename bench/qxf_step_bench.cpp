// Field updates of qxf on a three-dimensional 200^3 grid (vacuum, one
// material), complex and real fields: cell-updates per second of one step
// (E_CAL then H_CAL), printed beside the memory-bandwidth bound measured
// in the same process by a streaming copy: each step reads and writes the
// six complex field components once, 192 bytes per cell (96 for real
// fields stored as complex), so the bound is bandwidth / 192.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "constants.h"
#include "stepping.h"

namespace {

constexpr int N = 200;

struct StepState {
  qxf::QxfState s;
  StepState() {
    qxf::Grid& g = s.grid;
    g.NX = g.NY = g.NZ = N;
    g.RX0 = g.RY0 = g.RZ0 = 0;
    g.RX1 = g.RY1 = g.RZ1 = N;
    g.DX = g.DY = g.DZ = 2e-8;
    g.DZK.allocate(qx::Range(0, N + 1));
    g.ZK.allocate(qx::Range(0, N + 1));
    for (int k = 0; k <= N + 1; ++k) {
      g.DZK(k) = g.DZ;
      g.ZK(k) = k * g.DZ;
    }
    const qx::Range r(0, N);
    qxf::Fields& f = s.fields;
    for (auto* a : {&f.EX, &f.EY, &f.EZ, &f.HX, &f.HY, &f.HZ}) a->allocate(r, r, r);
    qxf::Media& md = s.media;
    for (auto* a : {&md.MATEX, &md.MATEY, &md.MATEZ, &md.MATHX, &md.MATHY, &md.MATHZ})
      a->allocate(r, r, r);
    md.st.NMAT = 0;
    const qx::Range m(0, 0);
    for (auto* a :
         {&md.EPS_M,  &md.SIG_M,  &md.MU_M,   &md.SIGM_M, &md.CA_EX,   &md.CA_EY,  &md.CA_EZ,
          &md.CC_EX,  &md.CC_EY,  &md.CC_EZ,  &md.CBY_EX, &md.CBZ_EX,  &md.CBX_EY, &md.CBZ_EY,
          &md.CBX_EZ, &md.CBY_EZ, &md.DA_HX,  &md.DA_HY,  &md.DA_HZ,   &md.DBY_HX, &md.DBZ_HX,
          &md.DBX_HY, &md.DBZ_HY, &md.DBX_HZ, &md.DBY_HZ, &md.EPS_INF, &md.EPS_RE0})
      a->allocate(m);
    md.EPS_M(0) = md.MU_M(0) = 1;
    md.MAT_KIND.allocate(m);
    md.NPOLE.allocate(m);
    md.POLE_A.allocate(1, 1);
    for (auto* a : {&md.POLE_C1, &md.POLE_C2, &md.POLE_S1, &md.POLE_S2}) a->allocate(1, 1, 1);
    s.set.DT = 0.5 * g.DX / qx::qxf_const::C0 / std::sqrt(3.0);
    qxf::EH_COEF(0, md.MAT_KIND, md.st.MAT_CODE, s.set.DT, 5e14, g.DX, g.DY, g.DZ, md);
    qxf::prepareUpdates(g, md, f, s.set.DT, s.step);
    // A field to push around: a smooth bump in Ex.
    for (int k = 1; k < N; ++k)
      for (int j = 1; j < N; ++j)
        for (int i = 0; i < N; ++i)
          f.EX(i, j, k) = std::exp(
              -((i - 100.0) * (i - 100.0) + (j - 100.0) * (j - 100.0) + (k - 100.0) * (k - 100.0)) /
              200.0);
  }
};

StepState& state() {
  static StepState st;
  return st;
}

double cellsPerStep() { return static_cast<double>(N + 1) * (N + 1) * (N + 1); }

void BM_QxfStep(benchmark::State& bs) {
  StepState& st = state();
  st.s.step.REAL_FIELDS = bs.range(0) == 0;
  omp_set_num_threads(static_cast<int>(bs.range(1)));
  for (auto _ : bs) {
    qxf::E_CAL(st.s.grid, st.s.step, st.s.media, st.s.fields);
    qxf::H_CAL(st.s.grid, st.s.step, st.s.media, st.s.fields);
  }
  bs.counters["Mcell_updates/s"] =
      benchmark::Counter(cellsPerStep() * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QxfStep)
    ->ArgsProduct({{0, 1}, {8}})
    ->ArgNames({"complex", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// Streaming copy over the bytes of one complex step (192 bytes per cell):
// six arrays of complex values copied into six others.
void BM_StreamBound(benchmark::State& bs) {
  omp_set_num_threads(static_cast<int>(bs.range(0)));
  const std::size_t n = static_cast<std::size_t>(cellsPerStep()) * 2 * 6;  // doubles
  static std::vector<double> a, b;
  a.assign(n, 1.0);
  b.assign(n, 0.0);
  for (auto _ : bs) {
    const long chunks = 1024;
    const std::size_t c = n / chunks;
#pragma omp parallel for schedule(static)
    for (long q = 0; q < chunks; ++q)
      std::memcpy(b.data() + q * c, a.data() + q * c, c * sizeof(double));
    benchmark::DoNotOptimize(b.data());
  }
  // One copy moves 2 n doubles: the traffic of one complex step of 192 B per cell.
  bs.counters["Mcell_updates/s bound"] =
      benchmark::Counter(cellsPerStep() * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
  bs.counters["GB/s"] = benchmark::Counter(2.0 * n * sizeof(double) * 1e-9,
                                           benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StreamBound)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
