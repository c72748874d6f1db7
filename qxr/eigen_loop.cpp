// EIGEN_LOOP: the eigenmodes of every layer, with one report line per
// layer in layer order.
//
// The layers' eigen-solutions are independent of each other.  With two or
// more mixed layers and a team of several threads, up to
// min(mixed layers, threads) layers are solved at the same time, each on
// one thread with its own work arrays and with one BLAS thread; each
// layer's modes are then stored, and its line written, in layer order (an
// ordered loop), so the stores, the report and the first failure come out
// as in a run one layer after another.  With one mixed layer, or with
// OPENBLAS_NUM_THREADS set above 1, the layers run one after another with
// all the threads the linear algebra may use.  A layer solved on one BLAS
// thread gives the same numbers whichever thread solves it; the thread
// count of the linear algebra moves only the last bits of its sums.
#include <omp.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "fortran_format.h"
#include "incident_beam.h"
#include "layer_modes.h"
#include "layer_solution.h"
#include "mode_store.h"
#include "platform.h"
#include "report.h"
#include "threads.h"

namespace qxr {

namespace {

const char* layerLine(const QxrState& s, int L) {
  return s.layers.LAYER_KIND(L) == 0
             ? "(4X,'L =',I3,' / ',I3,'   Homogeneous index layer',2X,F8.2,'sec')"
             : "(4X,'L =',I3,' / ',I3,'   Mixed index layer      ',2X,F8.2,'sec')";
}

void clearStarts(QxrState& s, int L) {
  s.stores.CW_START(L) = 0;
  s.stores.CV_START(L) = 0;
  s.stores.CS_START1(L) = 0;
  s.stores.CS_START2(L) = 0;
}

// Layers one after another (the threads of the caller go to the linear
// algebra and the loops of each layer).
int serialLoop(QxrState& s) {
  const int NL = s.st.NL;
  for (int L = 1; L <= NL; ++L) {
    const float t0 = static_cast<float>(qx::platform::elapsedSeconds());
    clearStarts(s, L);
    LAYER_MODES(s, L, s.run.IERR);
    if (s.run.IERR == 1) {
      s.run.report->line(" *** Fx error");
      return 1;
    }
    if (L == 1) s.run.report->line("* Structural matrixes...");
    const float t1 = static_cast<float>(qx::platform::elapsedSeconds());
    s.run.report->line(qx::fformat(layerLine(s, L), {L, NL, static_cast<double>(t1 - t0)}));
  }
  return 0;
}

// Up to `width` layers at a time, stored and reported in layer order.
int concurrentLoop(QxrState& s, int width) {
  const int NL = s.st.NL, NH = s.harm.NH;
  SolverArrays& v = s.sv;
  // Work slot per thread: slot 0 the solver's own arrays, the others their
  // own copies.
  std::vector<LayerWork> extra(static_cast<std::size_t>(width - 1));
  std::vector<EigenWork> work(static_cast<std::size_t>(width));
  std::vector<cplx*> W(static_cast<std::size_t>(width)), V(static_cast<std::size_t>(width));
  work[0].omega2 = v.SCRATCH_A.data();
  work[0].pBlocks = v.SCRATCH_B.data();
  work[0].ew = v.EIG_W.data();
  work[0].zwork = v.ZWORK.data();
  work[0].lwork = v.LWORK;
  work[0].rwork = v.RWORK.data();
  W[0] = v.MODE_W.data();
  V[0] = v.MODE_V.data();
  for (int k = 1; k < width; ++k) {
    LayerWork& x = extra[static_cast<std::size_t>(k - 1)];
    x.allocate(NH, v.LWORK);
    work[static_cast<std::size_t>(k)] = x.eigenWork();
    W[static_cast<std::size_t>(k)] = x.W.data();
    V[static_cast<std::size_t>(k)] = x.V.data();
  }

  qx::BlasThreads blas(1);
  bool stop = false;
  int status = 0;
  std::exception_ptr error;
#pragma omp parallel num_threads(width)
  {
    const std::size_t slot = static_cast<std::size_t>(omp_get_thread_num());
#pragma omp for ordered schedule(dynamic, 1)
    for (int L = 1; L <= NL; ++L) {
      bool skip;
#pragma omp atomic read
      skip = stop;
      int rc = 0, zeroMode = 0;
      float t0 = 0.0f, t1 = 0.0f;
      if (!skip) {
        t0 = static_cast<float>(qx::platform::elapsedSeconds());
        clearStarts(s, L);
        rc = SOLVE_LAYER_MODES(s, L, work[slot], W[slot], V[slot], zeroMode);
        t1 = static_cast<float>(qx::platform::elapsedSeconds());
      }
#pragma omp ordered
      {
        if (!stop) {
          try {
            if (rc != 0) {
              if (zeroMode != 0) s.run.report->line(" w=0.0!!  Lamda must be shifted.");
              s.run.IERR = 1;
              s.run.report->line(" *** Fx error");
              status = 1;
#pragma omp atomic write
              stop = true;
            } else {
              STORE_LAYER_MODES(s, L, W[slot], V[slot]);
              if (L == 1) s.run.report->line("* Structural matrixes...");
              s.run.report->line(
                  qx::fformat(layerLine(s, L), {L, NL, static_cast<double>(t1 - t0)}));
            }
          } catch (...) {
            error = std::current_exception();
#pragma omp atomic write
            stop = true;
          }
        }
      }
    }
  }
  if (error) std::rethrow_exception(error);
  return status;
}

}  // namespace

int eigenLoopWidth(int mixedLayers, int threads, int blasRequested) {
  if (blasRequested > 1 || mixedLayers < 2 || threads < 2) return 1;
  return std::min(mixedLayers, threads);
}

int EIGEN_LOOP(QxrState& s) {
  const int NL = s.st.NL;
  REFUSE_LARGE_NH(s.harm.NH);
  BEAM_CHECK(s);
  s.sv.allocate(s.harm.NH, NL);
  s.sv.CW.reserve(s.stores.CW_CAP);
  s.sv.CV.reserve(s.stores.CV_CAP);

  s.run.IERR = 0;
  int mixed = 0;
  for (int L = 1; L <= NL; ++L) mixed += s.st.LAYER_MIXED(L) != 0 ? 1 : 0;
  const int width = eigenLoopWidth(mixed, omp_get_max_threads(), qx::blasThreadsRequested());
  int status = 0;
  if (width <= 1) {
    qx::BlasThreads blas(qx::blasThreadBudget());
    status = serialLoop(s);
  } else {
    status = concurrentLoop(s, width);
  }
  // The permittivity matrices are read by the eigen-solutions alone: the
  // sweep that follows runs without them.
  if (status == 0) {
    s.layers.CONV_EPS.release();
    s.sv.releaseEigenWork();
  }
  return status;
}

}  // namespace qxr
