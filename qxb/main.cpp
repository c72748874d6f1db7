// qxb: the beam-propagation program.  One run per process, in the working
// folder: "qxb.dat" (with the optional "sub.dat" and "nk.dat") in, the
// report "qxb.out" and the map and summary files out.
//
// The run walks its phase table.  Input the run cannot use and failed file
// operations end the run with one message (console and report) and a
// non-zero exit status.
#include <iostream>
#include <new>

#include "input_error.h"
#include "platform.h"
#include "qxb_phases.h"
#include "report.h"

namespace {

int fail(qxb::QxbState& s, const std::string& message) {
  if (s.ctl.report && s.ctl.report->isOpen()) {
    try {
      s.ctl.report->line(message);
      s.ctl.report->close();
      return 1;
    } catch (const std::exception&) {
    }
  }
  std::cerr << message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  qxb::QxbState s;
  for (int k = 1; k < argc; ++k) s.ctl.ARGS.emplace_back(argv[k]);
  qx::PhaseTimers timers;
  try {
    qx::runPhases(qxb::phaseTable(), s, timers);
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
