// Cost of a qxr run against the cost of its eigenproblems.
//
// A crossed grating (square lattice of round holes, period 1 um, radius
// 0.25 um, in a 0.2 um film of n = 2 on glass, wavelength 0.6328 um, normal
// incidence) is solved at about 100, 200, 400 and 800 kept harmonics.  For
// each size the benchmark times the whole run of qxr in this process and
// each of its phases (the run's phase table with its timers), and one bare
// zgeev_ on a random complex matrix of order 2 NH, and reports
//   run_s      wall time of the whole run,
//   eigen_s, sweep_s, field_s, maps_s, far_s, summary_s
//              wall time of the eigen loop, the sweep (with the
//              efficiencies), the field phase, the map files, the far field
//              and the summary; no phase after the sweep should take longer
//              than the sweep,
//   zgeev_s    wall time of the bare eigen-solution,
//   ratio      run_s / (mixed layers x zgeev_s),
//   ratio_solve the same for the run up to the efficiencies, without the
//              field, map, far-field and summary phases (target: <= 1.5 at
//              NH >= 400),
//   peak_MB    peak resident memory of the process after the run,
//   dense_MB   size of one dense complex matrix of order 4 NH,
//   t_<name>   seconds of every timer of the run: the phases of the table
//              and the halves EIGEN_LOOP, SWEEP_SELECTION of the layer
//              solution.
// Thread counts: OPENBLAS_NUM_THREADS for the linear algebra, OMP_NUM_THREADS
// for the grid and matrix loops (the target is stated for 8 of each).
#include <benchmark/benchmark.h>
#include <omp.h>
#include <sys/resource.h>

#include <chrono>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lapack.h"
#include "phases.h"
#include "report.h"

extern "C" int openblas_get_num_threads(void);

namespace {

namespace fs = std::filesystem;

// "qxr.dat" of the crossed grating with the highest order given by HM.
std::string gratingInput(double hm) {
  char h[64];
  std::snprintf(h, sizeof h, "%10.5f", hm);
  std::ostringstream o;
  o << " crossed grating: square lattice of holes, r = 0.25 um, film n = 2 on glass\n"
    << "        hm       trc    margin   fullmap    digits      map3      tune\n"
    << h << "   0.00000   0.00000         0         3         1         0\n"
    << "        px        py        dx        dz\n"
    << "   1.00000   1.00000   0.02000   0.05000\n"
    << "    lambda     theta       phi       psi\n"
    << "   0.63280   0.00000   0.00000   0.00000\n"
    << "        wx        wy        x0        y0\n"
    << "   1.00000   1.00000   0.00000   0.00000\n"
    << "      xoff      yoff      xcut      ycut\n"
    << "    0.0000    0.0000    0.0000    0.0000\n"
    << " materials:      name rep         n      abbe         k\n"
    << "                   0  2.000000  0.000000  0.000000\n"
    << "                   0  1.500000  0.000000  0.000000\n"
    << " mask elements: kind subtype angle px py a b xc yc p1 ....................................\n"
    << " elements: material mask kind subtype angle px py a b xc yc p1 p2 ........................\n"
    << "        1    0  0    1    0.00    0.0000    0.0000    2.0000    2.0000    0.0000    0.0000"
       "    0.0000    0.0000\n"
    << "        0    0  0    2    0.00    1.0000    1.0000    0.5000    0.5000    0.0000    0.0000"
       "    0.0000    0.0000\n"
    << " layers: source background steps thickness elements ......................................\n"
    << "       0   0   0  0.20000    1    2\n"
    << "       0   2   0  0.10000\n"
    << "c\n";
  return o.str();
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double peakMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// One bare zgeev_ (vectors on the right) on a random matrix of order n.
double zgeevSeconds(int n) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<std::complex<double>> a(static_cast<std::size_t>(n) * n), w(n),
      vr(static_cast<std::size_t>(n) * n), work(128 * static_cast<std::size_t>(n));
  std::vector<double> rwork(2 * static_cast<std::size_t>(n));
  for (auto& x : a) x = {u(rng), u(rng)};
  int info = 0, one = 1, lwork = 128 * n;
  std::complex<double> vl;
  const auto t0 = std::chrono::steady_clock::now();
  zgeev_("N", "V", &n, a.data(), &n, w.data(), &vl, &one, vr.data(), &n, work.data(), &lwork,
         rwork.data(), &info, 1, 1);
  const auto t1 = std::chrono::steady_clock::now();
  if (info != 0) std::fprintf(stderr, "zgeev_ info = %d\n", info);
  return seconds(t0, t1);
}

void BM_CrossedGratingRun(benchmark::State& state, double hm) {
  const fs::path dir = fs::temp_directory_path() / ("qxr_bench_" + std::to_string(state.range(0)));
  fs::create_directories(dir);
  std::ofstream(dir / "qxr.dat") << gratingInput(hm);
  for (auto _ : state) {
    int NH = 0, mixed = 0;
    qx::PhaseStatus status = qx::PhaseStatus::Next;
    qx::PhaseTimers timers;
    const auto t0 = std::chrono::steady_clock::now();
    {
      qxr::QxrState s;
      s.run.dir = dir.string();
      s.run.args = {"bch"};  // the viewer is not started
      std::ostringstream console;
      s.run.report = std::make_shared<qx::Report>(&console);
      status = qx::runPhases(qxr::qxrPhases(), s, s.run.timers);
      timers = s.run.timers;
      NH = s.harm.NH;
      for (int L = 1; L <= s.st.NL; ++L) mixed += s.st.LAYER_MIXED(L) != 0 ? 1 : 0;
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double run = seconds(t0, t1);
    // Wall time of the phases of the table and of the halves of the layer
    // solution, from the run's own timers.
    auto sum = [&](std::initializer_list<const char*> names) {
      double t = 0;
      for (const char* n : names) t += timers.seconds(n);
      return t;
    };
    const double eigen = sum({"EIGEN_LOOP"});
    const double sweep = sum({"SWEEP_SELECTION", "DIFFRACTION_EFFICIENCIES", "LOWEST_ORDER_FILE"});
    const double field = sum({"FIELD_RECONSTRUCTION"});
    const double maps = sum({"MAP_FILES", "VIEWER_START"});
    const double far = sum({"FAR_FIELD"});
    const double summary = sum({"BALANCE_SUMMARY"});
    const double peak = peakMB();
    const double eig = zgeevSeconds(2 * NH);
    state.SetIterationTime(run);
    state.counters["NH"] = NH;
    state.counters["mixed"] = mixed;
    state.counters["run_s"] = run;
    state.counters["zgeev_s"] = eig;
    state.counters["eigen_s"] = eigen;
    state.counters["sweep_s"] = sweep;
    state.counters["field_s"] = field;
    state.counters["maps_s"] = maps;
    state.counters["far_s"] = far;
    state.counters["summary_s"] = summary;
    state.counters["ratio"] = run / (mixed * eig);
    state.counters["ratio_solve"] = (run - field - maps - far - summary) / (mixed * eig);
    state.counters["peak_MB"] = peak;
    state.counters["dense_MB"] = 16.0 * (4.0 * NH) * (4.0 * NH) / (1024.0 * 1024.0);
    state.counters["blas_threads"] = openblas_get_num_threads();
    state.counters["omp_threads"] = omp_get_max_threads();
    for (const qx::PhaseTimers::Entry& e : timers.entries())
      state.counters[std::string("t_") + e.name] = e.seconds;
    if (status != qx::PhaseStatus::Next) state.SkipWithError("the layer solution failed");
  }
  fs::remove_all(dir);
}

// HM for MX = 5, 7, 10, 14: 121, 225, 441 and 841 kept harmonics.
BENCHMARK_CAPTURE(BM_CrossedGratingRun, nh121, 3.0)->Arg(121)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CrossedGratingRun, nh225, 4.5)->Arg(225)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CrossedGratingRun, nh441, -6.33)->Arg(441)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CrossedGratingRun, nh841, -8.86)->Arg(841)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
