// qxr: the coupled-wave program.  One run per process, in the working
// folder: "qxr.dat" (with the optional "sub.dat" and "nk.dat") in, the
// report "qxr.out", "eps.out" and the map and summary files out.
//
// The run walks its phases in order.  A failed eigen-solution or sweep
// jumps to the end stage, which still completes the output files.  Input the run cannot use and failed file operations end the run
// with a message and a non-zero exit status.
#include <iostream>
#include <new>

#include "efficiencies.h"
#include "input_error.h"
#include "layer_solution.h"
#include "phases.h"
#include "platform.h"
#include "report.h"
#include "results.h"

namespace {

int fail(qxr::QxrState& s, const std::string& message) {
  if (s.run.report && s.run.report->isOpen()) {
    try {
      s.run.report->line(message);
      s.run.report->close();
    } catch (const std::exception&) {
      std::cerr << message << '\n';
    }
  } else {
    std::cerr << message << '\n';
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  qxr::QxrState s;
  try {
    qxr::START_UP(s);               //  1 floating-point mode, clock
    qxr::READ_INPUT(s);             //  2 header, structure, run sizes, run arrays
    qxr::OUTPUT_RESET(s);           //  3 output files emptied or deleted
    qxr::RETAINED_HARMONICS(s);     //  4 windows, incidence, harmonics, run header
    qxr::HALF_SPACE_MATRICES(s);    //  5 permittivity matrices of the half-spaces
    qxr::TRANSFORM_PLANS(s);        //  6 plans on FFTWORK
    qxr::HALF_SPACE_MAP(s);         //  7 material map of the half-spaces
    qxr::PERMITTIVITY_SPECTRA(s);   //  8 per layer: map, "eps.out", CONV_EPS, CONV_INV
    qxr::STORE_ESTIMATES(s);        //  9 store fill fractions and capacities
    qxr::WAVENUMBER_CHECK(s);       // 10 KX, KY, KZ; wavelength moved on a zero KZ
                                    // 11 the mode stores grow on demand
    if (qxr::LAYER_SOLUTION(s) == 0) {   // 12-13 eigen loop and sweep; error lines on failure
      qxr::DIFFRACTION_EFFICIENCIES(s);  // 14 order table, Total row
      qxr::LOWEST_ORDER_FILE(s);         //    "qxr2.out"
      qxr::FIELD_RECONSTRUCTION(s);      // 15 field of every plane, cell flows, balance tables
      qxr::MAP_FILES(s);                 // 16 i_, a_, m_, n_, k_ maps of the run's planes
      qxr::VIEWER_START(s, argc, argv);  // 17 contour viewer, when present
      qxr::FAR_FIELD(s);                 // 18 far field of both half-spaces, "i_far.out"
      qxr::BALANCE_SUMMARY(s);           // 19 material table, balance line, "qxr1.out"
    }
    qxr::END_STAGE(s);              // 20 end records, run-time line, report closed
  } catch (const qx::InputError& e) {
    return fail(s, e.what());
  } catch (const qx::RunTimeError& e) {
    return fail(s, e.what());
  } catch (const std::bad_alloc&) {
    return fail(s, " *** run-time error: not enough memory for the run arrays");
  } catch (const std::exception& e) {
    return fail(s, std::string(" *** run-time error: ") + e.what());
  }
  return 0;
}
