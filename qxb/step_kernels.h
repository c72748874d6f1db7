// The three spectral step kernels of qxb, each run in the frame of
// step_frame.h on one slot's share (or one slot pair's share at an index
// change) of its source:
//   EVN   the evanescent part FEVAN (step_evanescent.cpp),
//   PRP   the propagating part FPROP with its Fresnel division into
//         transmitted, evanescent and reflected parts
//         (step_propagating.cpp),
//   TREF  the field reflected by the previous pass, taken up into the
//         current one (step_counter.cpp).
// A kernel adds its contribution to the step's output pairs over the whole
// grid and returns whether its share carried power.
#pragma once

#include <cstdint>

#include "step_cache.h"
#include "step_frame.h"

namespace qxb {

enum class KernelStatus { Done, NoPower };

// The output pairs of a step and its absorbed power per cell.
struct StepOutputs {
  double *FPROP_OUT_RE = nullptr, *FPROP_OUT_IM = nullptr;
  double *FEVAN_OUT_RE = nullptr, *FEVAN_OUT_IM = nullptr;
  double *REFL_RE = nullptr, *REFL_IM = nullptr;
  double *SCATN_RE = nullptr, *SCATN_IM = nullptr;
  double* ABS_DENS = nullptr;
};

// EVN: F the entry-side index (the slot's own n when the step has no
// marks), n the slot's real index, dz the step length (m); `cells` the
// number of cells in the share (0 skips the call).
struct EvnCall {
  Share sh;
  double F = 1, n = 1, dz = 0;
  long cells = 0;
};
KernelStatus EVN(const StepFrame& F, SpectralCache& cache, const EvnCall& c, const double* FEVAN_RE,
                 const double* FEVAN_IM, const StepOutputs& out);

// PRP: n_e the entry-side index, n_s + i k_s the slot's complex index,
// slot_n[s] the real index of every slot of the step's layer (for the
// phase of the cells outside the share), `marked` the pair's boundary mark;
// `partmark` the pass's partial-boundary mark of the slot at this step,
// set here when the pair's share holds part of the power.
struct PrpCall {
  Share sh;
  double n_e = 1, n_s = 1, k_s = 0, dz = 0;
  int POL_CODE = 0;
  double POL_ANG = 0;
  const double* slot_n = nullptr;
  bool marked = false;
  long cells = 0;
};
KernelStatus PRP(const StepFrame& F, SpectralCache& cache, const PrpCall& c, const double* FPROP_RE,
                 const double* FPROP_IM, std::int8_t& partmark, const StepOutputs& out);

// TREF: the source is REFL_STORE of the step plus SCAT; n_s the slot's
// real index, `thick` true when NEFF THICK(L) > LAMBDA / 4 (a thin mark
// is then cleared); the marks of the slot at the step and at the neighbour
// step.
struct TrefCall {
  Share sh;
  double n_s = 1, dz = 0;
  bool marked = false, thick = false;
  long cells = 0;
};
struct TrefMarks {
  std::int8_t* part = nullptr;           // PARTMARK(step, s)
  std::int8_t* thin = nullptr;           // THINMARK(step, s)
  std::int8_t part_nb = 0, thin_nb = 0;  // PARTMARK(nb, s), THINMARK(nb, s)
};
KernelStatus TREF(const StepFrame& F, SpectralCache& cache, const TrefCall& c,
                  const double* STORE_RE, const double* STORE_IM, const double* SCAT_RE,
                  const double* SCAT_IM, const TrefMarks& marks, const StepOutputs& out);

// The partial-boundary rule of PRP and TREF: a marked pair whose share
// holds some but not all of the power.
inline bool partialShare(bool marked, double P, double P_all) {
  return marked && P_all > 0 && P / P_all > 0 && P / P_all < 1;
}

}  // namespace qxb
