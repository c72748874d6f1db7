// Far-field accumulation of qxf beside the field updates of the same step:
// a three-dimensional 200^3 vacuum grid whose far-field box has faces of
// 190 x 190 cells, 361 observation angles.  BM_QxfFarStep times the twelve
// face routines of one step (six E faces, six H faces, in the one pass per
// half step that the time loop makes), BM_QxfUpdates the E and H updates of
// one step on the same grid, BM_QxfFarOverUpdates the two in turn.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "constants.h"
#include "far_field.h"
#include "loop_hooks.h"
#include "stepping.h"

namespace {

constexpr int N = 200, NANG = 360, NSTEP = 400;

struct FarState {
  qxf::QxfState s;
  FarState() {
    qxf::Grid& g = s.grid;
    g.MODE_XZ = g.MODE_YZ = N;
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
    s.step.REAL_FIELDS = true;
    f.allocate(true, r, r, r);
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
    for (int k = 0; k <= N; ++k)
      for (int j = 0; j <= N; ++j)
        for (int i = 0; i <= N; ++i) {
          const double v = std::exp(
              -((i - 100.0) * (i - 100.0) + (j - 90.0) * (j - 90.0) + (k - 110.0) * (k - 110.0)) /
              800.0);
          f.RE.EX(i, j, k) = v;
          f.RE.EY(i, j, k) = 0.5 * v;
          f.RE.HZ(i, j, k) = 0.002 * v;
        }
    // Far field: box 5 cells inside the grid (190 cells per face side).
    s.set.FAR_ON = 1;
    s.set.NANG = NANG;
    s.set.NSTEP = NSTEP;
    s.set.FAR_PHI = 0.3;
    s.far.FAR_ANG.allocate(qx::Range(0, NANG));
    for (int a = 0; a <= NANG; ++a) s.far.FAR_ANG(a) = a * 1.0 * qx::qxf_const::DEG;
    qxf::FAR_SET(s);
  }
};

FarState& state() {
  static FarState st;
  return st;
}

void BM_QxfFarStep(benchmark::State& bs) {
  FarState& st = state();
  omp_set_num_threads(static_cast<int>(bs.range(0)));
  int J = 0;
  for (auto _ : bs) {
    st.s.step.TNOW = (J % NSTEP) * st.s.set.DT;
    qxf::MSUR_ALL(st.s);
    st.s.step.TNOW += 0.5 * st.s.set.DT;
    qxf::JSUR_ALL(st.s);
    ++J;
  }
  const double cell_angles = 6.0 * 190 * 190 * (NANG + 1) * 2;
  bs.counters["Gcell_angles/s"] =
      benchmark::Counter(cell_angles * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QxfFarStep)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void BM_QxfUpdates(benchmark::State& bs) {
  FarState& st = state();
  omp_set_num_threads(static_cast<int>(bs.range(0)));
  for (auto _ : bs) {
    qxf::E_CAL(st.s.grid, st.s.step, st.s.media, st.s.fields);
    qxf::H_CAL(st.s.grid, st.s.step, st.s.media, st.s.fields);
  }
}
BENCHMARK(BM_QxfUpdates)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace

// The two side by side, step after step, so that both see the same load
// of a shared machine: the far-field pass of a step, then the E and H
// updates of a step, each timed; the counters give the mean of each and
// far_over_updates, their ratio (the goal is at most 1).
void BM_QxfFarOverUpdates(benchmark::State& bs) {
  FarState& st = state();
  omp_set_num_threads(static_cast<int>(bs.range(0)));
  double far = 0, upd = 0;
  long n = 0;
  int J = 0;
  for (auto _ : bs) {
    const double t0 = omp_get_wtime();
    st.s.step.TNOW = (J % NSTEP) * st.s.set.DT;
    qxf::MSUR_ALL(st.s);
    st.s.step.TNOW += 0.5 * st.s.set.DT;
    qxf::JSUR_ALL(st.s);
    const double t1 = omp_get_wtime();
    qxf::E_CAL(st.s.grid, st.s.step, st.s.media, st.s.fields);
    qxf::H_CAL(st.s.grid, st.s.step, st.s.media, st.s.fields);
    const double t2 = omp_get_wtime();
    far += t1 - t0;
    upd += t2 - t1;
    ++n;
    ++J;
  }
  bs.counters["far_ms"] = 1e3 * far / static_cast<double>(n);
  bs.counters["updates_ms"] = 1e3 * upd / static_cast<double>(n);
  bs.counters["far_over_updates"] = far / upd;
}
BENCHMARK(BM_QxfFarOverUpdates)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0);

BENCHMARK_MAIN();
