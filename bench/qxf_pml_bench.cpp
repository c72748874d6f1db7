// Absorbing blocks of qxf on the 200^3 grid with all six blocks of 12
// cells: the E and H block updates per block cell against an interior
// update of the same form per region cell (per-material factor lookups,
// both curl differences per component), each on the run's own threads.
#include <benchmark/benchmark.h>

#include <complex>
#include <cstdint>

#include "constants.h"
#include "parallel.h"
#include "pml.h"

namespace {

using qxf::cplx;

struct BenchGrid {
  qxf::Grid g;
  qxf::GridArray<std::int8_t> MAT[6];
  qxf::GridArray<cplx> F[6];  // EX, EY, EZ, HX, HY, HZ
  qx::FArray<double, 1> EPS_M, MU_M;
  qxf::PmlBlocks pb;
  qxf::PmlStepInputs in;
  double DT = 0;

  BenchGrid() {
    const int N = 200, t = 12;
    g.NX = g.NY = g.NZ = N;
    g.NPMLX = g.NPMLY = g.NPMLZ = t;
    g.MODE_XZ = g.MODE_YZ = 0;
    g.RX0 = g.RY0 = g.RZ0 = t;
    g.RX1 = g.RY1 = g.RZ1 = N - t;
    g.DX = g.DY = g.DZ = 20e-9;
    g.DZK.allocate(qx::Range(0, N + 1));
    g.DZK.fill(20e-9);
    DT = 0.5 * g.DZ / qx::qxf_const::C0;
    for (auto& a : MAT) a.allocate(qx::Range(0, N), qx::Range(0, N), qx::Range(0, N));
    for (auto& a : F) a.allocate(qx::Range(0, N), qx::Range(0, N), qx::Range(0, N));
    EPS_M.allocate(qx::Range(0, 0));
    MU_M.allocate(qx::Range(0, 0));
    EPS_M(0) = MU_M(0) = 1;
    qxf::PmlSetupInputs s;
    s.grid = &g;
    s.NPML = t;
    s.DT = DT;
    s.MATEX = &MAT[0];
    s.MATEY = &MAT[1];
    s.MATEZ = &MAT[2];
    s.MATHX = &MAT[3];
    s.MATHY = &MAT[4];
    s.MATHZ = &MAT[5];
    s.EPS_M = &EPS_M;
    s.MU_M = &MU_M;
    qxf::PML_SET(s, pb);
    in.model = qxf::Model::D3;
    in.EX = &F[0];
    in.EY = &F[1];
    in.EZ = &F[2];
    in.HX = &F[3];
    in.HY = &F[4];
    in.HZ = &F[5];
    in.MATEX = s.MATEX;
    in.MATEY = s.MATEY;
    in.MATEZ = s.MATEZ;
    in.MATHX = s.MATHX;
    in.MATHY = s.MATHY;
    in.MATHZ = s.MATHZ;
    in.DT = DT;
    in.DZ = g.DZ;
    in.DZK = &g.DZK;
    F[0](100, 100, 100) = 1.0;
  }
  // Cells of the six blocks' walks, E and H together (per component, summed).
  double blockCells() const {
    double n = 0;
    for (const auto& B : pb.PMLB) {
      const double ex = B.I1 - B.I0, ey = B.J1 - B.J0, ez = B.K1 - B.K0;
      n += 3 * ex * ey * ez;  // each of the six walks covers about ex ey ez cells
    }
    return n / 3;
  }
};

BenchGrid& grid() {
  static BenchGrid b;
  return b;
}

// One E and one H update of the region box with per-material factors.
template <int C>
void interiorE(BenchGrid& b, const double* ca, const double* cb) {
  constexpr int A0 = (C + 1) % 3, A1 = (C + 2) % 3;
  qxf::GridArray<cplx>& E = b.F[C];
  const qxf::GridArray<cplx>& H0 = b.F[3 + (C + 2) % 3];
  const qxf::GridArray<cplx>& H1 = b.F[3 + (C + 1) % 3];
  const long o0 = H0.stride(A0 + 1), o1 = H1.stride(A1 + 1);
  const qxf::Grid& g = b.g;
#pragma omp for schedule(static) nowait
  for (int k = g.RZ0; k <= g.RZ1; ++k) {
    const double N = g.DZ / g.DZK(k);
    for (int j = g.RY0; j <= g.RY1; ++j) {
      cplx* e = E.row(j, k);
      const cplx* h0 = H0.row(j, k);
      const cplx* h1 = H1.row(j, k);
      const std::int8_t* m = b.MAT[C].row(j, k);
      for (int i = g.RX0; i <= g.RX1; ++i) {
        const int mc = m[i];
        e[i] = ca[mc] * e[i] + (cb[mc] * (A0 == 2 ? N : 1.0)) * (h0[i] - h0[i - o0]) -
               (cb[mc] * (A1 == 2 ? N : 1.0)) * (h1[i] - h1[i - o1]);
      }
    }
  }
}

void BM_QxfInteriorCell(benchmark::State& state) {
  BenchGrid& b = grid();
  const double ca[1] = {1.0}, cb[1] = {0.5 * b.DT / (qx::qxf_const::EPS0 * b.g.DZ)};
  const long long work = 1LL << 30;
  for (auto _ : state) {
#pragma omp parallel if (qx::parallelWorth(work))
    {
      interiorE<0>(b, ca, cb);
      interiorE<1>(b, ca, cb);
      interiorE<2>(b, ca, cb);
    }
  }
  const double cells = static_cast<double>(b.g.RX1 - b.g.RX0 + 1) * (b.g.RY1 - b.g.RY0 + 1) *
                       (b.g.RZ1 - b.g.RZ0 + 1);
  state.counters["cells_per_s"] =
      benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QxfInteriorCell)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QxfBlockCellE(benchmark::State& state) {
  BenchGrid& b = grid();
  for (auto _ : state)
    for (auto& B : b.pb.PMLB) qxf::EPML(B, b.pb, b.in);
  state.counters["cells_per_s"] =
      benchmark::Counter(b.blockCells(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QxfBlockCellE)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QxfBlockCellH(benchmark::State& state) {
  BenchGrid& b = grid();
  for (auto _ : state)
    for (auto& B : b.pb.PMLB) qxf::HPML(B, b.pb, b.in);
  state.counters["cells_per_s"] =
      benchmark::Counter(b.blockCells(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QxfBlockCellH)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
