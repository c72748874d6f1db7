// The phase table of qxr: the phases of a run in run order, as main, the
// benchmark and the tests run them.
#include "efficiencies.h"
#include "layer_solution.h"
#include "phases.h"
#include "results.h"

namespace qxr {

namespace {

using qx::PhaseStatus;

// A phase that always goes on to the next one.
template <void (*Run)(QxrState&)>
PhaseStatus next(QxrState& s) {
  Run(s);
  return PhaseStatus::Next;
}

// A failed eigen-solution or sweep (error lines written) skips to the end
// stage.
PhaseStatus layerSolution(QxrState& s) {
  return LAYER_SOLUTION(s) == 0 ? PhaseStatus::Next : PhaseStatus::ToEnd;
}

}  // namespace

const std::vector<qx::Phase<QxrState>>& qxrPhases() {
  static const std::vector<qx::Phase<QxrState>> table = {
      // 1 floating-point mode, clock
      {"START_UP", next<START_UP>},
      // 2 header, structure, run sizes, run arrays
      {"READ_INPUT", next<READ_INPUT>},
      // the memory estimate of the run (its checks ran in READ_INPUT)
      {"MEMORY_ESTIMATE", next<MEMORY_ESTIMATE>},
      // 3 output files emptied or deleted
      {"OUTPUT_RESET", next<OUTPUT_RESET>},
      // 4 windows, incidence, harmonics, run header
      {"RETAINED_HARMONICS", next<RETAINED_HARMONICS>},
      // 5 permittivity matrices of the half-spaces
      {"HALF_SPACE_MATRICES", next<HALF_SPACE_MATRICES>},
      // 6 plans on FFTWORK
      {"TRANSFORM_PLANS", next<TRANSFORM_PLANS>},
      // 7 material map of the half-spaces
      {"HALF_SPACE_MAP", next<HALF_SPACE_MAP>},
      // 8 per layer: map, "eps.out", CONV_EPS, CONV_INV
      {"PERMITTIVITY_SPECTRA", next<PERMITTIVITY_SPECTRA>},
      // 9 store fill fractions and capacities
      {"STORE_ESTIMATES", next<STORE_ESTIMATES>},
      // 10 KX, KY, KZ; wavelength moved on a zero KZ
      {"WAVENUMBER_CHECK", next<WAVENUMBER_CHECK>},
      // (11 the mode stores grow on demand)
      // 12-13 eigen loop and sweep; error lines on failure
      {"LAYER_SOLUTION", layerSolution},
      // 14 order table, Total row
      {"DIFFRACTION_EFFICIENCIES", next<DIFFRACTION_EFFICIENCIES>},
      // 14 "qxr2.out", R and T of the lowest orders
      {"LOWEST_ORDER_FILE", next<LOWEST_ORDER_FILE>},
      // 15 field of every plane, cell flows, balance tables
      {"FIELD_RECONSTRUCTION", next<FIELD_RECONSTRUCTION>},
      // 16 i_, a_, m_, n_, k_ maps of the run's planes
      {"MAP_FILES", next<MAP_FILES>},
      // 17 contour viewer, when present
      {"VIEWER_START", next<VIEWER_START>},
      // 18 far field of both half-spaces, "i_far.out"
      {"FAR_FIELD", next<FAR_FIELD>},
      // 19 material table, balance line, "qxr1.out"
      {"BALANCE_SUMMARY", next<BALANCE_SUMMARY>},
      // 20 end records, run-time line, report closed; runs after a failed
      // layer solution too
      {"END_STAGE", next<END_STAGE>, true},
  };
  return table;
}

}  // namespace qxr
