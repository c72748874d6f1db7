// Cost of the z step of qxb against the cost of its transforms.
//
// Two runs: a three-dimensional 256 x 256 grid with a round pillar (two
// slots) over 200 steps and 2 passes, and an x-z run of 4096 points through
// a glass slab.  For each the benchmark times the pass loop in this process
// and then FFTW alone on the same grid, executing as many in-place
// transforms as the step kernels made, and reports
//   steps          steps computed in all passes,
//   step_ms        wall time per step,
//   transforms     transforms per step,
//   fftw_ms        wall time of those transforms alone per step,
//   ratio          step_ms / fftw_ms (target: <= 1.5 at 256 x 256 with 8
//                  threads).
// Thread count: OMP_NUM_THREADS for the grid loops; FFTW runs on one thread.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <unistd.h>

#include <chrono>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "qxb_phases.h"
#include "report.h"
#include "state.h"
#include "step_frame.h"
#include "step_phases.h"

namespace {

namespace fs = std::filesystem;

std::string header(int npass, double rx, double ry, double grid, double dz, double wx, double wy) {
  char b[2048];
  std::snprintf(
      b, sizeof b,
      " benchmark\n npass margin fullmap digits mapstep coherent\n"
      "%10d%10.5f%10d%10d%10d%10d\n rangex rangey grid dz\n%10.5f%10.5f%10.5f%10.5f\n"
      " lambda theta phi pol\n%10.5f%10.5f%10.5f%10d\n"
      " wx wy edge_x edge_y x0 y0 zshift ellipse\n%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10d\n"
      " xoff yoff xcut ycut\n%10.4f%10.4f%10.4f%10.4f\n"
      " materials:      name rep         n      abbe         k\n"
      "                   1  1.500000  0.000000  0.000000\n"
      " mask elements: kind subtype\n elements: material mask kind subtype\n",
      npass, 0.0, 0, 3, 0, 0, rx, ry, grid, dz, 0.6328, 5.0, 30.0, 3, wx, wy, 0.1, 0.1, 0.0, 0.0,
      0.0, 1, 0.0, 0.0, 0.0, 0.0);
  return b;
}

// Pillar of 2 um in a 10 um layer (200 steps of 0.05 um) between air and glass.
std::string pillarInput() {
  return header(2, 10, 10, 0.05, 0.05, 4, 4) +
         "        1    0  0    2    0.00    0.0000    0.0000    2.0000    2.0000    0.0000    "
         "0.0000    0.0000    0.0000\n"
         " layers: source background steps thickness elements\n"
         "       0   0   1  0.00500\n       0   0   0 10.00000    1\n"
         "       0   1   1  0.00500\nc\n";
}

// Glass slab 10 um (200 steps) in air, x-z, 4096 points.
std::string slabInput() {
  return header(2, 180, 0, 0.05, 0.05, 40, 0) +
         " layers: source background steps thickness elements\n"
         "       0   0   1  0.00500\n       0   1   0 10.00000\n"
         "       0   0   1  0.00500\nc\n";
}

void stepBench(benchmark::State& state, const std::string& input) {
  const fs::path dir = fs::temp_directory_path() / ("qxb_step_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "qxb.dat") << input;
  std::ostringstream console;
  for (auto _ : state) {
    qxb::QxbState s;
    s.ctl.dir = dir.string();
    s.ctl.report = std::make_shared<qx::Report>(&console);
    qx::PhaseTimers timers;
    qx::runPhases(qxb::phaseTable(), s, timers, "run_init");
    const long long t0 = qxb::kernelTransforms();
    const auto a = std::chrono::steady_clock::now();
    qxb::PASS_LOOP(s);
    const auto b = std::chrono::steady_clock::now();
    const long long nt = qxb::kernelTransforms() - t0;
    const int NZ = s.steps.NZSTEP;
    long steps = 0;
    for (int p = 1; p <= s.run.NPASS; ++p) steps += p == 1 ? NZ + 1 : NZ;
    const double step_s = std::chrono::duration<double>(b - a).count() / steps;

    // FFTW alone: the same plans, as many executions.
    qx::FArray<std::complex<double>, 2> W(s.grid.NX, s.grid.NY);
    for (std::size_t k = 0; k < W.size(); ++k) W.data()[k] = {1e-3 * (k % 17), 1e-3 * (k % 5)};
    auto fwd = qx::Transform2D::plan(W, qx::Transform2D::Forward);
    auto bwd = qx::Transform2D::plan(W, qx::Transform2D::Backward);
    const double r = 1 / std::sqrt(static_cast<double>(W.size()));
    const auto c = std::chrono::steady_clock::now();
    for (long long k = 0; k < nt; ++k) {
      (k % 2 == 0 ? fwd : bwd).execute();
      if (k % 64 == 63)
        for (std::size_t q = 0; q < W.size(); ++q) W.data()[q] *= r;  // keep the values finite
    }
    const auto d = std::chrono::steady_clock::now();
    const double fftw_s = std::chrono::duration<double>(d - c).count() / steps;
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["step_ms"] = step_s * 1e3;
    state.counters["transforms"] = static_cast<double>(nt) / steps;
    state.counters["fftw_ms"] = fftw_s * 1e3;
    state.counters["ratio"] = step_s / fftw_s;
    console.str("");
  }
  fs::remove_all(dir);
}

void BM_Step3D_256(benchmark::State& state) { stepBench(state, pillarInput()); }
void BM_StepXZ_4096(benchmark::State& state) { stepBench(state, slabInput()); }

BENCHMARK(BM_Step3D_256)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StepXZ_4096)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
