// Set-up of qxf on the bundled 3-D lattice example, run through the
// program's phase table; prints the seconds of each phase.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "phases.h"
#include "report.h"

namespace {

// Google Benchmark may call this function several times while it settles the iteration count; each
// call makes its own folder and prints its own table.
void BM_QxfSetupLattice(benchmark::State& state) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "qxf_bench_XXXXXX").string();
  // mkdtemp overwrites the six X in place, so dir holds the real folder name afterwards.
  if (!mkdtemp(dir.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  // Copied before the loop, which keeps the copy out of the measured time.
  fs::copy(std::string(QX_EXAMPLES) + "/qxf-lattice/qxf.dat", dir + "/qxf.dat");
  qx::PhaseTimers total;
  for (auto _ : state) {
    qxf::QxfState s;
    std::ostringstream console;
    s.ctl.dir = dir;
    s.ctl.report = std::make_shared<qx::Report>(&console);
    qx::runPhases(qxf::phaseTable(), s, s.ctl.timers);
    for (const auto& e : s.ctl.timers.entries()) total.add(e.name, e.seconds);
  }
  // Sums over the loop divided by its iterations give mean seconds per set-up.
  for (const auto& e : total.entries())
    std::cout << "  " << e.name << ": " << e.seconds / static_cast<double>(state.iterations())
              << " s\n";
  fs::remove_all(dir);
}
BENCHMARK(BM_QxfSetupLattice)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
