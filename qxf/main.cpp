// qxf: the time-domain program.  One run per process in the working
// folder: "qxf.dat" (with the optional "sub.dat" and "nk.dat") in; the
// report "qxf.out" and the m_, n_ and k_ maps out.
//
// The phases of the table run in order.  Input the run cannot use ends the
// run with one message (console and report) and a non-zero exit status;
// so does the source orientation error of the set-up, which leaves the
// output files of an earlier run as they were.
#include <iostream>
#include <new>

#include "input_error.h"
#include "phases.h"
#include "platform.h"
#include "report.h"

namespace {

int fail(qxf::QxfState& s, const std::string& message) {
  if (s.ctl.report && s.ctl.report->isOpen()) {
    try {
      s.ctl.report->line(message);
      s.ctl.report->close();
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
  qxf::QxfState s;
  s.ctl.argc = argc;
  s.ctl.argv = argv;
  try {
    qx::runPhases(qxf::phaseTable(), s, s.ctl.timers);
  } catch (const qx::InputError& e) {
    return fail(s, e.what());
  } catch (const qx::RunTimeError& e) {
    return fail(s, e.what());
  } catch (const std::bad_alloc&) {
    return fail(s, " *** run-time error: not enough memory for the run arrays");
  } catch (const std::exception& e) {
    return fail(s, std::string(" *** run-time error: ") + e.what());
  }
  return s.ctl.STOP_FLAG == 1 ? 1 : 0;
}
