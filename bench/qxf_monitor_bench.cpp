// The per-step monitor of qxf on a three-dimensional grid of about 200^3
// nodes with absorbing blocks of 12 cells (a glass slab in air, a pulse, so
// that every step is an output step with the full per-plane pass, the map
// sums and the balance series; frames every 1000th step).  The run is
// prepared through the phase table and stepped by the loop's own step on 8
// threads; the step's named timers split the time into the monitor and the
// rest, which is the step of a run without monitors:
//   step_ms      one whole step
//   monitor_ms   the monitor's share of it
//   ratio        step / (step - monitor), the cost of a monitored step
//                against an unmonitored one
// and the monitor's output pass with its ordered sums alone, on 1 and 8
// threads (at most the processors the process may use) (time per pass, and cpu_ms, the CPU time of
// all threads per pass, which under OMP_WAIT_POLICY=passive stays the work itself on a busy
// machine).
#include <benchmark/benchmark.h>
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "monitors.h"
#include "phases.h"
#include "report.h"
#include "stepping.h"

namespace {

std::string F10(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%10.5f", v);
  return b;
}
std::string I10(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%10ld", v);
  return b;
}

// "qxf.dat" of the run: window 3.52 x 3.52 um at 0.02 um, 12 absorbing
// cells, stack 1.5 + 0.5 + 1.5 um, pulse, NOUT 1000.
std::string benchInput() {
  std::string s;
  s += " monitor benchmark\n run_mode nout npml bc courant - digits map_qty\n";
  s += I10(0) + I10(1000) + I10(12) + "        00" + F10(0.5) + I10(0) + I10(3) + I10(0) + "\n";
  s += " wave_kind pulse src_field kdr dist cyc_lim stop_exp\n";
  s += I10(1) + F10(0.4) + I10(0) + I10(0) + F10(40) + I10(0) + I10(0) + "\n";
  s += " tfsf\n" + I10(0) + I10(0) + I10(0) + I10(0) + "\n";
  s += " far field, spectra\n" + I10(0) + I10(0) + F10(0) + F10(0) + I10(0) + I10(0) + F10(0) +
       F10(0) + "\n";
  s += " wdx wdy dx dz\n" + F10(3.52) + F10(3.52) + F10(0.02) + F10(0.02) + "\n";
  s += " lambda theta phi psi\n" + F10(0.6) + F10(0) + F10(0) + F10(0) + "\n";
  s += " source\n" + F10(8) + F10(8) + F10(1) + F10(1) + F10(0) + F10(0) + I10(0) + I10(0) + "\n";
  s += " offsets and map planes\n" + F10(0) + F10(0) + F10(0) + F10(0) + "\n";
  s += " materials:      name rep         n      abbe         k\n";
  s += "           glass   1  1.500000  0.000000  0.000000\n";
  s +=
      " mask elements: kind subtype angle px py a b xc yc p1 ..........................................\n";
  s +=
      " elements: material mask kind subtype angle px py a b xc yc p1 p2 ..........................................\n";
  s +=
      " layers: source background steps thickness elements ..........................................\n";
  s += "       1   0   0  1.50000\n";
  s += "       0   1   0  0.50000\n";
  s += "       0   0   0  1.50000\n";
  s += "c\n";
  return s;
}

// CPU time of all threads of the process (with OMP_WAIT_POLICY=passive
// the work itself, whatever the load of the machine).
double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

struct MonitorRun {
  std::string dir;
  qxf::QxfState s;
  qxf::SourceInputs si;
  qxf::SpectraInputs sp;
  int J = 0;
  MonitorRun() {
    dir = (std::filesystem::temp_directory_path() /
           ("qxf_monitor_bench_" + std::to_string(::getpid())))
              .string();
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/qxf.dat") << benchInput();
    s.ctl.dir = dir;
    s.ctl.report = std::make_shared<qx::Report>(nullptr);
    qx::runPhases(qxf::phaseTable(), s, s.ctl.timers, "loop_setup");
    si = qxf::sourceInputs(s.set, s.grid);
    sp = qxf::spectraInputs(s.set);
  }
  ~MonitorRun() {
    s.ctl.report->close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

MonitorRun& run() {
  static MonitorRun r;
  return r;
}

// The benchmark's thread count, at most the processors this process may
// run on (a run confined to fewer cores does not oversubscribe them).
int useThreads(benchmark::State& bs, long asked) {
  const int n = std::max(1, std::min(static_cast<int>(asked), omp_get_num_procs()));
  omp_set_num_threads(n);
  bs.counters["used_threads"] = n;
  return n;
}

void BM_QxfPulseStepWithMonitor(benchmark::State& bs) {
  useThreads(bs, bs.range(0));
  MonitorRun& r = run();
  r.s.ctl.timers.clear();
  long steps = 0;
  for (auto _ : bs) {
    if (r.J >= r.s.set.NSTEP) bs.SkipWithError("planned steps used up");
    qxf::timeStep(r.s, ++r.J, r.si, r.sp);
    ++steps;
  }
  const double step = (r.s.ctl.timers.seconds("tstck") + r.s.ctl.timers.seconds("e_source") +
                       r.s.ctl.timers.seconds("walls") + r.s.ctl.timers.seconds("e_update") +
                       r.s.ctl.timers.seconds("e_blocks") + r.s.ctl.timers.seconds("h_source") +
                       r.s.ctl.timers.seconds("h_update") + r.s.ctl.timers.seconds("h_blocks") +
                       r.s.ctl.timers.seconds("spectra") + r.s.ctl.timers.seconds("monitor"));
  const double mon = r.s.ctl.timers.seconds("monitor");
  if (steps > 0) {
    bs.counters["step_ms"] = 1e3 * step / steps;
    bs.counters["monitor_ms"] = 1e3 * mon / steps;
    bs.counters["ratio"] = step / (step - mon);
  }
  const qxf::Grid& g = r.s.grid;
  bs.counters["nodes"] = static_cast<double>(g.NX + 1) * (g.NY + 1) * (g.NZ + 1);
}
BENCHMARK(BM_QxfPulseStepWithMonitor)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(60);

// The output pass and the ordered balance sums alone, on the field of
// step 60 or later; cpu_ms: the CPU time of all threads per pass, min_ms:
// the fastest pass (the least disturbed by other work on the machine).
void BM_QxfMonitorPassAlone(benchmark::State& bs) {
  useThreads(bs, bs.range(0));
  MonitorRun& r = run();
  while (r.J < 60) qxf::timeStep(r.s, ++r.J, r.si, r.sp);  // a field to measure on
  qxf::Monitors& mo = r.s.mon;
  qxf::MonitorScratch& sc = *mo.scratch;
  const int J = std::max(r.J, 1);
  const double cpu0 = processCpuSeconds();
  double fastest = 1e300;
  r.s.fields.visit([&](const auto& F) {
    const auto c = qxf::cellInputs(r.s, F);
    for (auto _ : bs) {
      const double t0 = omp_get_wtime();
      qxf::mapSumPass(c, r.s.grid, true, mo.PSUM, mo.ISUM, mo.ASUM, mo.SRCPLANE, sc);
      double ein = 0;
      qxf::applyBalance(sc, J, mo.HIST, mo.HISTM, ein);
      benchmark::DoNotOptimize(ein);
      fastest = std::min(fastest, omp_get_wtime() - t0);
    }
  });
  bs.counters["cpu_ms"] = 1e3 * (processCpuSeconds() - cpu0) / static_cast<double>(bs.iterations());
  bs.counters["min_ms"] = 1e3 * fastest;
}
BENCHMARK(BM_QxfMonitorPassAlone)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
