// Cost of a qxr run against the cost of its eigenproblems.
//
// A crossed grating (square lattice of round holes, period 1 um, in a
// 0.2 um film of n = 2 on glass, wavelength 0.6328 um, normal incidence) is
// solved at about 100, 200, 400 and 800 kept harmonics on a 64 x 64 grid;
// at 441 harmonics on a 256 x 256 grid; as a staircase of eight mixed
// layers at 441 harmonics; and at 169 harmonics on 64 x 64 and 1024 x 1024
// grids.  For each case the benchmark times the whole run of qxr in this
// process and each of its phases (the run's phase table with its timers),
// and one bare zgeev_ on a random complex matrix of order 2 NH, and
// reports
//   run_s      wall time of the whole run,
//   eigen_s, sweep_s, field_s, maps_s, far_s, summary_s
//              wall time of the eigen loop, the sweep (with the
//              efficiencies), the field phase, the map files, the far field
//              and the summary,
//   zgeev_s, zgeev1_s  wall time of the bare eigen-solution on the run's
//              threads and on one thread,
//   ratio      run_s / (mixed layers x zgeev_s),
//   ratio_solve the same for the run up to the efficiencies,
//   run_per_zgeev1  run_s / zgeev1_s (target at 441 harmonics on 256 x 256:
//              at most 1.5),
//   grid_share the share of the grid phases (permittivity spectra, field,
//              maps, far field) in run_s (target there: at most 0.15),
//   user_s, sys_s, sys_per_user  processor seconds of the run (target:
//              system below 0.1 of user),
//   peak_MB    peak resident memory during the run (VmHWM, reset before
//              each case),
//   dense_MB, peak_per_dense  one dense complex matrix of order 4 NH, and
//              the peak in such matrices,
//   grid_MB, peak_less_grid_per_dense  the largest grid arrays of the run,
//              and the peak without them in dense matrices (target at 841
//              harmonics: at most 2.5),
//   per_1layer, per_grid64  nh441_8layers over nh441 and nh169_grid1024
//              over nh169_grid64 in the same process (targets: at most 3),
//   t_<name>   seconds of every timer of the run.
// Goals between cases: nh441_8layers within 3 times nh441; nh169_grid1024
// within 3 times nh169_grid64 and below 1024 MB.  Thread counts: the run's
// OpenMP threads (OMP_NUM_THREADS, 8 for the stated targets), which the
// linear algebra shares (OPENBLAS_NUM_THREADS unset).
#include <benchmark/benchmark.h>
#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lapack.h"
#include "parallel.h"
#include "phases.h"
#include "report.h"
#include "results.h"
#include "threads.h"

extern "C" int openblas_get_num_threads(void);

namespace {

namespace fs = std::filesystem;

// "qxr.dat" of the crossed grating with the highest order given by HM and
// the grid step dx (um): one 0.2 um film with holes of radius 0.25 um, or
// a staircase of `layers` films (0.2 um in all) with holes whose radius
// grows from 0.1 um to 0.35 um.
std::string gratingInput(double hm, double dx, int layers) {
  char h[64], d[64];
  std::snprintf(h, sizeof h, "%10.5f", hm);
  std::snprintf(d, sizeof d, "%9.5f", dx);
  std::ostringstream o;
  o << " crossed grating: square lattice of holes, r = 0.25 um, film n = 2 on glass\n"
    << "        hm       trc    margin   fullmap    digits      map3      tune\n"
    << h << "   0.00000   0.00000         0         3         1         0\n"
    << "        px        py        dx        dz\n"
    << "   1.00000   1.00000 " << d << "   0.05000\n"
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
       "    0.0000    0.0000\n";
  // Hole elements 2..layers+1 (diameters in um).
  for (int L = 0; L < layers; ++L) {
    const double a = layers == 1 ? 0.5 : 0.2 + 0.5 * L / (layers - 1);
    char e[160];
    std::snprintf(
        e, sizeof e,
        "        0    0  0    2    0.00    1.0000    1.0000 %9.4f %9.4f    0.0000    0.0000"
        "    0.0000    0.0000\n",
        a, a);
    o << e;
  }
  o << " layers: source background steps thickness elements ......................................\n";
  for (int L = 0; L < layers; ++L) {
    char l[96];
    std::snprintf(l, sizeof l, "       0   0   0  %7.5f    1    %d\n", 0.2 / layers, L + 2);
    o << l;
  }
  o << "       0   2   0  0.10000\n"
    << "c\n";
  return o.str();
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Peak resident memory since the last resetPeak(), from VmHWM (the
// process's ru_maxrss when the kernel does not keep it).
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peakMB() {
  std::ifstream st("/proc/self/status");
  std::string line;
  while (std::getline(st, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// User and system seconds of the process so far.
void cpuSeconds(double& user, double& sys) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  user = u.ru_utime.tv_sec + 1e-6 * u.ru_utime.tv_usec;
  sys = u.ru_stime.tv_sec + 1e-6 * u.ru_stime.tv_usec;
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

// Wall time of the runs of this process by case (its argument), for the
// ratios between cases (a case runs after the one it is compared with).
std::map<long, double>& runSeconds() {
  static std::map<long, double> seconds;
  return seconds;
}

// The case a case is compared with, and the name of its ratio counter.
struct Reference {
  long arg, of;
  const char* counter;
};
const Reference kReferences[] = {
    {4418, 441, "per_1layer"},   // nh441_8layers over nh441
    {1691, 1690, "per_grid64"},  // nh169_grid1024 over nh169_grid64
};

void BM_CrossedGratingRun(benchmark::State& state, double hm, double dx, int layers) {
  const fs::path dir = fs::temp_directory_path() / ("qxr_bench_" + std::to_string(state.range(0)));
  fs::create_directories(dir);
  std::ofstream(dir / "qxr.dat") << gratingInput(hm, dx, layers);
  for (auto _ : state) {
    int NH = 0, mixed = 0;
    qx::PhaseStatus status = qx::PhaseStatus::Next;
    qx::PhaseTimers timers;
    double u0 = 0, s0 = 0, u1 = 0, s1 = 0;
    resetPeak();
    cpuSeconds(u0, s0);
    const auto t0 = std::chrono::steady_clock::now();
    int NX = 0, NY = 0;
    double gridMB = 0;
    {
      qxr::QxrState s;
      s.run.dir = dir.string();
      s.run.args = {"bch"};  // the viewer is not started
      std::ostringstream console;
      s.run.report = std::make_shared<qx::Report>(&console);
      status = qx::runPhases(qxr::qxrPhases(), s, s.run.timers);
      timers = s.run.timers;
      NH = s.harm.NH;
      NX = s.grid.NX;
      NY = s.grid.NY;
      for (int L = 1; L <= s.st.NL; ++L) mixed += s.st.LAYER_MIXED(L) != 0 ? 1 : 0;
      // The largest grid arrays: the field stores, the map volumes, the
      // far-field accumulator (its window alone on a fine far grid), the material map, the two
      // transform grids and, on a grid worth a team, the point values of S of two planes.
      const double G = static_cast<double>(NX) * NY;
      gridMB = (3 * 4 * 16 * G + 2 * 8.0 * (NX + 1) * (NY + 1) * (s.slices.NZ + 3) +
                (qxr::FAR_WINDOW_ONLY(s.grid.FX, s.grid.FY)
                     ? 0.0
                     : 8.0 * (NX == 1 ? 1 : 4 * NX) * (NY == 1 ? 1 : 4 * NY)) +
                4.0 * (NX + 2) * (NY + 2) * (s.st.NL + 2) + 2 * 16 * G +
                (qx::parallelWorth(static_cast<long long>(G)) ? 6 * 16 * G : 0.0)) /
               (1024.0 * 1024.0);
    }
    const auto t1 = std::chrono::steady_clock::now();
    cpuSeconds(u1, s1);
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
    double eig1 = 0;
    {
      qx::BlasThreads one(1);
      eig1 = zgeevSeconds(2 * NH);
    }
    state.SetIterationTime(run);
    state.counters["NH"] = NH;
    state.counters["mixed"] = mixed;
    state.counters["run_s"] = run;
    state.counters["NX"] = NX;
    state.counters["NY"] = NY;
    state.counters["zgeev_s"] = eig;
    state.counters["zgeev1_s"] = eig1;
    state.counters["run_per_zgeev1"] = run / eig1;
    state.counters["user_s"] = u1 - u0;
    state.counters["sys_s"] = s1 - s0;
    state.counters["sys_per_user"] = (s1 - s0) / std::max(1e-9, u1 - u0);
    state.counters["grid_share"] = (field + maps + far + sum({"PERMITTIVITY_SPECTRA"})) / run;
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
    state.counters["peak_per_dense"] = peak / (16.0 * (4.0 * NH) * (4.0 * NH) / (1024.0 * 1024.0));
    state.counters["blas_threads"] = openblas_get_num_threads();
    state.counters["omp_threads"] = omp_get_max_threads();
    runSeconds()[state.range(0)] = run;
    for (const Reference& r : kReferences)
      if (state.range(0) == r.arg && runSeconds().count(r.of) != 0)
        state.counters[r.counter] = run / runSeconds()[r.of];
    // The grid arrays of the run (its estimate less the matrices of order
    // 2NH and 4NH it counts), and the peak without them in dense matrices.
    state.counters["grid_MB"] = gridMB;
    state.counters["peak_less_grid_per_dense"] =
        (peak - gridMB) / (16.0 * (4.0 * NH) * (4.0 * NH) / (1024.0 * 1024.0));
    for (const qx::PhaseTimers::Entry& e : timers.entries())
      state.counters[std::string("t_") + e.name] = e.seconds;
    if (status != qx::PhaseStatus::Next) state.SkipWithError("the layer solution failed");
  }
  fs::remove_all(dir);
}

// HM for MX = 5, 7, 10, 14: 121, 225, 441 and 841 kept harmonics on a
// 64 x 64 grid (dx = 0.02 um); HM = -3.9 gives 169.
BENCHMARK_CAPTURE(BM_CrossedGratingRun, nh121, 3.0, 0.02, 1)
    ->Arg(121)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CrossedGratingRun, nh225, 4.5, 0.02, 1)
    ->Arg(225)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CrossedGratingRun, nh441, -6.33, 0.02, 1)
    ->Arg(441)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CrossedGratingRun, nh841, -8.86, 0.02, 1)
    ->Arg(841)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// One mixed layer, 441 harmonics, 256 x 256 grid (dx = 0.005 um): targets
// run_per_zgeev1 <= 1.5, grid_share <= 0.15, sys_per_user < 0.1.
BENCHMARK_CAPTURE(BM_CrossedGratingRun, nh441_grid256, -6.33, 0.005, 1)
    ->Arg(4412)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// Eight mixed layers, 441 harmonics (a staircase of holes) on the grid of
// nh441: target run_s within 3 times nh441's, sys_per_user < 0.1.
BENCHMARK_CAPTURE(BM_CrossedGratingRun, nh441_8layers, -6.33, 0.02, 8)
    ->Arg(4418)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// 169 harmonics on 64 x 64 and on 1024 x 1024 (dx = 1 nm): target the fine
// run within 3 times the coarse one and peak_MB below 1024.
BENCHMARK_CAPTURE(BM_CrossedGratingRun, nh169_grid64, -3.9, 0.02, 1)
    ->Arg(1690)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CrossedGratingRun, nh169_grid1024, -3.9, 0.001, 1)
    ->Arg(1691)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
