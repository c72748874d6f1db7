// The whole qxb run on the 256 x 256 case: where the time of a run goes,
// and its peak memory beside the estimate the program prints.
//
// The case: a three-dimensional 256 x 256 grid with a round pillar of 2 um
// in a 10 um layer (200 steps of 0.05 um) between air and glass, 2 passes.
// The run walks the phase table of the program; the passes are run one by
// one in the same order as the pass loop, so that each pass is timed on
// its own.  Within a pass the routine timers of the run (ctl.timers) give
//   steps   the step loop: FLD, IND, DKCL, MARK_BOUNDARY of every step,
//   maps    GRPDRW after the pass,
//   far     FAR after the last step,
//   other   PASS_TOTALS and MAT_INFLOW,
// each as a share of the pass.  For the run, every phase of the table
// outside the passes, and the maps and the far field of all passes, is
// given as a share of the whole run; the goal is that none of them takes
// more than a tenth.  peak_mb is the peak resident size of the process
// (getrusage), estimate_mb the run arrays the program prints.
//
// The run is registered first, so that the peak resident size is that of
// this run alone.  Thread count: OMP_NUM_THREADS.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "phase_table.h"
#include "qxb_phases.h"
#include "report.h"
#include "state.h"
#include "step_phases.h"

namespace {

namespace fs = std::filesystem;

// Pillar of 2 um in a 10 um layer (200 steps) between air and glass.
std::string pillarInput() {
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
      2, 0.0, 0, 3, 0, 0, 10.0, 10.0, 0.05, 0.05, 0.6328, 5.0, 30.0, 3, 4.0, 4.0, 0.1, 0.1, 0.0,
      0.0, 0.0, 1, 0.0, 0.0, 0.0, 0.0);
  return std::string(b) +
         "        1    0  0    2    0.00    0.0000    0.0000    2.0000    2.0000    0.0000    "
         "0.0000    0.0000    0.0000\n"
         " layers: source background steps thickness elements\n"
         "       0   0   1  0.00500\n       0   0   0 10.00000    1\n"
         "       0   1   1  0.00500\nc\n";
}

double peakMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Timer deltas of one pass.
struct PassShare {
  double wall = 0, steps = 0, maps = 0, far = 0, other = 0;
};

PassShare passShare(const qx::PhaseTimers& before, const qx::PhaseTimers& after, double wall) {
  auto d = [&](const char* n) { return after.seconds(n) - before.seconds(n); };
  PassShare p;
  p.wall = wall;
  p.steps = d("FLD") + d("IND") + d("DKCL") + d("MARK_BOUNDARY");
  p.maps = d("GRPDRW");
  p.far = d("FAR");
  p.other = d("PASS_TOTALS") + d("MAT_INFLOW");
  return p;
}

void runBench(benchmark::State& state, const std::string& input) {
  const fs::path dir = fs::temp_directory_path() / ("qxb_run_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "qxb.dat") << input;
  std::ostringstream console;
  const auto& table = qxb::phaseTable();
  for (auto _ : state) {
    qxb::QxbState s;
    s.ctl.dir = dir.string();
    s.ctl.report = std::make_shared<qx::Report>(&console);
    qx::PhaseTimers phases;
    qx::runPhases(table, s, phases, "run_init");
    std::vector<PassShare> passes;
    {
      // The pass loop, pass by pass.
      qx::ScopedTimer whole(phases, "passes");
      qxb::STEP_WORK_INIT(s);
      for (int p = 1; p <= s.run.NPASS; ++p) {
        const qx::PhaseTimers before = s.ctl.timers;
        const auto a = std::chrono::steady_clock::now();
        if (p % 2 == 1)
          qxb::FORWARD_PASS(s, p);
        else
          qxb::BACKWARD_PASS(s, p);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
        passes.push_back(passShare(before, s.ctl.timers, wall));
      }
    }
    qx::runPhaseRange(table, s, phases, "material_table", nullptr);
    const double run = phases.total();

    std::fprintf(stderr, "\n  %dx%d, %d steps, %d passes, run %.2f s\n", s.grid.NX, s.grid.NY,
                 s.steps.NZSTEP, s.run.NPASS, run);
    std::fprintf(stderr, "  pass   wall s   steps %%   maps %%    far %%  other %%\n");
    for (std::size_t k = 0; k < passes.size(); ++k) {
      const PassShare& p = passes[k];
      std::fprintf(stderr, "  %4zu %8.3f %8.2f %8.2f %8.2f %8.2f\n", k + 1, p.wall,
                   100 * p.steps / p.wall, 100 * p.maps / p.wall, 100 * p.far / p.wall,
                   100 * p.other / p.wall);
      const std::string n = "p" + std::to_string(k + 1) + "_";
      state.counters[n + "steps_pct"] = 100 * p.steps / p.wall;
      state.counters[n + "maps_pct"] = 100 * p.maps / p.wall;
      state.counters[n + "far_pct"] = 100 * p.far / p.wall;
    }
    // Shares of the run outside the step loop.
    std::vector<std::pair<std::string, double>> outside;
    for (const auto& e : phases.entries())
      if (e.name != "passes") outside.emplace_back(e.name, e.seconds);
    for (const char* n : {"GRPDRW", "FAR", "PASS_TOTALS", "MAT_INFLOW"})
      outside.emplace_back(std::string(n) + " (all passes)", s.ctl.timers.seconds(n));
    double worst = 0;
    std::fprintf(stderr, "  outside the step loop, share of the run:\n");
    for (const auto& [n, sec] : outside) {
      std::fprintf(stderr, "    %-26s %8.3f s %6.2f %%\n", n.c_str(), sec, 100 * sec / run);
      worst = std::max(worst, sec / run);
    }
    const double steps = s.ctl.timers.seconds("FLD") + s.ctl.timers.seconds("IND") +
                         s.ctl.timers.seconds("DKCL") + s.ctl.timers.seconds("MARK_BOUNDARY");
    const double peak = peakMB(), estimate = s.ctl.ARRAY_BYTES / (1024.0 * 1024.0);
    std::fprintf(stderr, "  step loop %.3f s (%.2f %% of the run); largest other share %.2f %%\n",
                 steps, 100 * steps / run, 100 * worst);
    std::fprintf(stderr, "  peak resident %.1f MB, run arrays estimated %.1f MB\n", peak, estimate);
    state.counters["run_s"] = run;
    state.counters["steps_pct"] = 100 * steps / run;
    state.counters["max_other_pct"] = 100 * worst;
    state.counters["peak_mb"] = peak;
    state.counters["estimate_mb"] = estimate;
    console.str("");
  }
  fs::remove_all(dir);
}

void BM_Run3D_256(benchmark::State& state) { runBench(state, pillarInput()); }

BENCHMARK(BM_Run3D_256)
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
