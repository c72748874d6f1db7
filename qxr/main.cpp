// qxr: the coupled-wave program.  One run per process, in the working
// folder: "qxr.dat" (with the optional "sub.dat" and "nk.dat") in, the
// report "qxr.out", "eps.out" and the map and summary files out.
//
// The run walks the phase table (phase_table.cpp) in order.  A failed
// eigen-solution or sweep jumps to the end stage, which still completes
// the output files, and the run ends with a non-zero exit status.  Input
// the run cannot use and failed file operations end the run with a message
// and a non-zero exit status.
#include <iostream>
#include <new>

#include "input_error.h"
#include "phases.h"
#include "platform.h"
#include "report.h"
#include "threads.h"

namespace {

// The message once on the console and, when the report is open, in the
// report too; a report that cannot take it (a full disk) does not repeat
// it.
int fail(qxr::QxrState& s, const std::string& message) {
  if (s.run.report && s.run.report->isOpen()) {
    s.run.report->consoleLine(message);
    try {
      s.run.report->fileLine(message);
      s.run.report->close();
    } catch (const std::exception&) {
      // Already said on the console.
    }
  } else {
    std::cerr << message << '\n';
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  qxr::QxrState s;
  qx::applyDefaultThreadCount();
  try {
    s.run.args = qx::platform::commandWords(argc, argv);
    // A failed eigen-solution or sweep still runs the end stage; the exit
    // status says that the run failed.
    if (qx::runPhases(qxr::qxrPhases(), s, s.run.timers) == qx::PhaseStatus::ToEnd) return 1;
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
