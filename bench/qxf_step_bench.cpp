// Field updates of qxf on a three-dimensional 200^3 grid (vacuum, one
// material), complex and real fields: cell-updates per second of one step
// (E_CAL then H_CAL), each beside the memory-bandwidth bound measured in
// the same process by a streaming copy over the bytes of one step.  A step
// reads and writes the six field components once: 192 bytes per cell for
// complex fields, 96 for the real fields of a run whose periodic phases
// are 1.  The two kinds are also stepped in alternation, one step each in
// turn, so that a changing load on a shared machine falls on both alike.
// After the runs a table prints both kinds side by side (the best
// repetition of each, the fastest alternated step of each), the ratios
// real / complex and the machine load.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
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
    qxf::prepareUpdates(g, md, s.set.DT, s.step);
  }
  // Fields of the kind, allocated by the threads of the run, with a field
  // to push around: a smooth bump in Ex.
  explicit StepState(bool real) : StepState() {
    const qx::Range r(0, N);
    s.step.REAL_FIELDS = real;
    s.fields.allocate(real, r, r, r);
    s.fields.visit([](auto& F) {
      for (int k = 1; k < N; ++k)
        for (int j = 1; j < N; ++j)
          for (int i = 0; i < N; ++i)
            F.EX(i, j, k) = std::exp(-((i - 100.0) * (i - 100.0) + (j - 100.0) * (j - 100.0) +
                                       (k - 100.0) * (k - 100.0)) /
                                     200.0);
    });
  }
  void step() {
    qxf::E_CAL(s.grid, s.step, s.media, s.fields);
    qxf::H_CAL(s.grid, s.step, s.media, s.fields);
  }
};

// The state of each kind, made at its first use.
StepState& state(bool real) {
  static std::unique_ptr<StepState> st[2];
  auto& p = st[real ? 1 : 0];
  if (!p) p = std::make_unique<StepState>(real);
  return *p;
}

double cellsPerStep() { return static_cast<double>(N + 1) * (N + 1) * (N + 1); }

// Best rates of the runs, by kind (0 complex, 1 real).
struct Best {
  double step = 0, bound = 0, gbs = 0;
};
Best best[2];
double alternated[2] = {0, 0};  // fastest single steps of the alternated rounds
int threadsUsed = 0;

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void BM_QxfStep(benchmark::State& bs) {
  const bool real = bs.range(0) == 0;
  omp_set_num_threads(static_cast<int>(bs.range(1)));
  threadsUsed = static_cast<int>(bs.range(1));
  StepState& st = state(real);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : bs) st.step();
  const double t = seconds(t0, std::chrono::steady_clock::now());
  Best& b = best[real ? 1 : 0];
  if (t > 0) b.step = std::max(b.step, cellsPerStep() * 1e-6 * bs.iterations() / t);
  bs.counters["Mcell_updates/s"] =
      benchmark::Counter(cellsPerStep() * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QxfStep)
    ->ArgsProduct({{1, 0}, {8}})
    ->ArgNames({"complex", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// Streaming copy over the bytes of one step: six arrays of the kind's
// values (complex: two doubles per cell, real: one) copied into six others,
// so one copy moves the 192 (96) bytes per cell of a step.
void BM_StreamBound(benchmark::State& bs) {
  const bool real = bs.range(0) == 0;
  omp_set_num_threads(static_cast<int>(bs.range(1)));
  const std::size_t w = real ? 1 : 2;
  const std::size_t n = static_cast<std::size_t>(cellsPerStep()) * w * 6;  // doubles
  static std::vector<double> a, b;
  a.assign(n, 1.0);
  b.assign(n, 0.0);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : bs) {
    const long chunks = 1024;
    const std::size_t c = n / chunks;
#pragma omp parallel for schedule(static)
    for (long q = 0; q < chunks; ++q)
      std::memcpy(b.data() + q * c, a.data() + q * c, c * sizeof(double));
    benchmark::DoNotOptimize(b.data());
  }
  const double t = seconds(t0, std::chrono::steady_clock::now());
  Best& r = best[real ? 1 : 0];
  if (t > 0) {
    r.bound = std::max(r.bound, cellsPerStep() * 1e-6 * bs.iterations() / t);
    r.gbs = std::max(r.gbs, 2.0 * n * sizeof(double) * 1e-9 * bs.iterations() / t);
  }
  bs.counters["Mcell_updates/s bound"] =
      benchmark::Counter(cellsPerStep() * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
  bs.counters["GB/s"] = benchmark::Counter(2.0 * n * sizeof(double) * 1e-9,
                                           benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StreamBound)
    ->ArgsProduct({{1, 0}, {8}})
    ->ArgNames({"complex", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// The two kinds stepped in alternation, single steps, so that both see the
// same load: the fastest step of each kind over the rounds.
void BM_Alternating(benchmark::State& bs) {
  omp_set_num_threads(static_cast<int>(bs.range(0)));
  threadsUsed = static_cast<int>(bs.range(0));
  StepState& cx = state(false);
  StepState& re = state(true);
  double tmin[2] = {1e300, 1e300};
  for (auto _ : bs) {
    StepState* kinds[2] = {&cx, &re};
    for (int q = 0; q < 2; ++q) {
      const auto t0 = std::chrono::steady_clock::now();
      kinds[q]->step();
      tmin[q] = std::min(tmin[q], seconds(t0, std::chrono::steady_clock::now()));
    }
  }
  for (int q = 0; q < 2; ++q)
    alternated[q] = std::max(alternated[q], cellsPerStep() * 1e-6 / tmin[q]);
  bs.counters["complex Mcell_updates/s"] = cellsPerStep() * 1e-6 / tmin[0];
  bs.counters["real Mcell_updates/s"] = cellsPerStep() * 1e-6 / tmin[1];
  bs.counters["real/complex"] = tmin[0] / tmin[1];
}
BENCHMARK(BM_Alternating)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0);

std::string loadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  if (!(f >> a >> b >> c)) return "unknown";
  return a + " " + b + " " + c;
}

void printSummary() {
  const bool separate = best[0].step > 0 && best[1].step > 0;
  const bool bounds = best[0].bound > 0 && best[1].bound > 0;
  const bool alt = alternated[0] > 0 && alternated[1] > 0;
  if (!separate && !alt) return;
  std::printf("\nqxf step, %d^3 grid (%d^3 nodes), %d threads, load average %s\n", N, N + 1,
              threadsUsed, loadAverage().c_str());
  std::printf("%-36s %12s %12s\n", "", "complex", "real");
  std::printf("%-36s %12d %12d\n", "bytes per cell-step", 192, 96);
  if (bounds) {
    std::printf("%-36s %12.1f %12.1f\n", "stream copy GB/s", best[0].gbs, best[1].gbs);
    std::printf("%-36s %12.1f %12.1f\n", "bound M cell-updates/s", best[0].bound, best[1].bound);
  }
  auto row = [&](const char* name, const double r[2]) {
    std::printf("%-36s %12.1f %12.1f\n", name, r[0], r[1]);
    if (bounds)
      std::printf("%-36s %11.0f%% %11.0f%%\n", "  of the bound", 100.0 * r[0] / best[0].bound,
                  100.0 * r[1] / best[1].bound);
    std::printf("%-36s %25.2f\n", "  real / complex", r[1] / r[0]);
  };
  if (separate) {
    const double r[2] = {best[0].step, best[1].step};
    row("M cell-updates/s, separate runs", r);
  }
  if (alt) row("M cell-updates/s, alternated steps", alternated);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary();
  return 0;
}
