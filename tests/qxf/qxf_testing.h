// Helpers of the qxf tests: "qxf.dat" files written in their fixed
// columns, runs of the set-up phases on a state in a fresh folder, and runs
// of the built program.
#pragma once

#include "structure_text.h"

#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "phases.h"
#include "report.h"

namespace qxftest {

using qxtest::readFile;
using qxtest::readLines;
using qxtest::TempDir;
using qxtest::writeFile;

// Header values as typed (micrometres, degrees).
struct Header {
  // Each field has a default, so a test sets just the values it is about; headerLines writes them
  // all, in the order declared here.
  int RUN_MODE = 0, NOUT = 10, NPML = 4;
  // Characters, not numbers: both share one ten-column field, eight blanks and then BCX and BCY.
  char BCX = '0', BCY = '0';
  double COURANT = 0.5;
  int DIGITS = 3, MAP_QTY = 0;
  int WAVE_KIND = 0;
  double PULSE = 0;
  int SRC_FIELD = 0, KDR = 0;
  double DIST = 1;
  int CYC_LIM = 0, STOP_EXP = 0;
  int TFSF = 0, TFSF_MX = 0, TFSF_MY = 0, TFSF_MZ = 0;
  int FAR_ON = 0, NANG = 0;
  double FAR_ANG0 = 0, FAR_PHI = 0;
  int DFT_ON = 0, NLAM = 0;
  double LAM1 = 0, LAM2 = 0;
  // The defaults give a window of 0.2 / 0.02 = 10 steps in x.
  double WDX = 0.2, WDY = 0, DX = 0.02, DZ = 0.02;
  double LAMBDA = 0.6, THETA = 0, PHI = 0, PSI = 0;
  double SRC_WX = 0, SRC_WY = 0, SRC_A1 = 0, SRC_A2 = 0, SRC_XC = 0, SRC_YC = 0;
  int SRC_PROF = 0, SRC_OPT = 0;
  double XOFF = 0, YOFF = 0, MAP_XPOS = 0, MAP_YPOS = 0;
};

// The width is a minimum: a value of more than ten characters is not cut but pushes all later
// columns of its line to the right.
inline std::string I10(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%10ld", v);
  return b;
}
// Five decimals are kept, so a step of 0.6 / 1.5 / 30 = 0.013333... reaches the program as
// 0.01333; from 10000 upwards the text is eleven characters wide and shifts the columns after it.
inline std::string F10(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%10.5f", v);
  return b;
}

// A run title, then pairs of a title line and a value line. The materials title comes last, so the
// material lines must follow directly.
inline std::vector<std::string> headerLines(const Header& h) {
  return {" test run",
          " run_mode nout npml bc courant - digits map_qty",
          I10(h.RUN_MODE) + I10(h.NOUT) + I10(h.NPML) + std::string(8, ' ') + h.BCX + h.BCY +
              F10(h.COURANT) + I10(0) + I10(h.DIGITS) + I10(h.MAP_QTY),
          " wave_kind pulse src_field kdr dist cyc_lim stop_exp",
          I10(h.WAVE_KIND) + F10(h.PULSE) + I10(h.SRC_FIELD) + I10(h.KDR) + F10(h.DIST) +
              I10(h.CYC_LIM) + I10(h.STOP_EXP),
          " tfsf",
          I10(h.TFSF) + I10(h.TFSF_MX) + I10(h.TFSF_MY) + I10(h.TFSF_MZ),
          " far field, spectra",
          I10(h.FAR_ON) + I10(h.NANG) + F10(h.FAR_ANG0) + F10(h.FAR_PHI) + I10(h.DFT_ON) +
              I10(h.NLAM) + F10(h.LAM1) + F10(h.LAM2),
          " wdx wdy dx dz",
          F10(h.WDX) + F10(h.WDY) + F10(h.DX) + F10(h.DZ),
          " lambda theta phi psi",
          F10(h.LAMBDA) + F10(h.THETA) + F10(h.PHI) + F10(h.PSI),
          " source",
          F10(h.SRC_WX) + F10(h.SRC_WY) + F10(h.SRC_A1) + F10(h.SRC_A2) + F10(h.SRC_XC) +
              F10(h.SRC_YC) + I10(h.SRC_PROF) + I10(h.SRC_OPT),
          " offsets and map planes",
          F10(h.XOFF) + F10(h.YOFF) + F10(h.MAP_XPOS) + F10(h.MAP_YPOS),
          " materials:      name rep         n      abbe         k"};
}

// Material line (8X,A8,I4,3F10.6); name right-justified unless it holds 8 characters.
inline std::string material(const std::string& name, double n, double k = 0, double abbe = 0,
                            int rep = 1) {
  char b[96];
  // The line holds abbe before k, while the parameters take k first; material("", 2.0, 0.05) ends
  // in 2.000000, 0.000000, 0.050000.
  std::snprintf(b, sizeof b, "        %8s%4d%10.6f%10.6f%10.6f", name.c_str(), rep, n, abbe, k);
  return b;
}
// Element line (5X,I4,I5,I3,I5,F8.2,8F10.4).
inline std::string element(int mat, int kind, int sub, double px, double py, double a, double b,
                           double xc = 0, double yc = 0, int mask = 0) {
  char s[200];
  // The mask goes second on the line although it is the last parameter. The angle and the two
  // closing values p1 and p2 are fixed at zero.
  std::snprintf(s, sizeof s,
                "     %4d%5d%3d%5d%8.2f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f", mat, mask,
                kind, sub, 0.0, px, py, a, b, xc, yc, 0.0, 0.0);
  return s;
}
// Layer line (A1,4X,I3,2I4,F9.5,<k>I5).
inline std::string layer(int bg, double thick, std::vector<int> elems = {}, int src = 0) {
  char s[64];
  // The steps column is fixed at 0; layer(1, 0.1) gives "       0   1   0  0.10000".
  std::snprintf(s, sizeof s, "     %3d%4d%4d%9.5f", src, bg, 0, thick);
  std::string out = s;
  for (int e : elems) {
    // The buffer can be reused because out already holds its own copy of the text.
    std::snprintf(s, sizeof s, "%5d", e);
    out += s;
  }
  return out;
}

// Title lines whose dots fill the numeric columns, so that each ends its list.
inline const char* MASK_TITLE =
    " mask elements: kind subtype angle px py a b xc yc p1 ..........................................";
inline const char* ELEM_TITLE =
    " elements: material mask kind subtype angle px py a b xc yc p1 p2 ..........................................";
inline const char* LAYER_TITLE =
    " layers: source background steps thickness elements ..........................................";

// Takes no mask elements: only their title is handed on, between the materials and the element
// title.
inline std::string qxfDat(const Header& h, const std::vector<std::string>& mats,
                          const std::vector<std::string>& elems,
                          const std::vector<std::string>& layers) {
  std::string out;
  for (const auto& l : headerLines(h)) out += l + "\n";
  return out + qxtest::structureSection(mats, MASK_TITLE, ELEM_TITLE, elems, LAYER_TITLE, layers);
}

// A state of a run in a fresh folder, its console captured.
struct SetupRun {
  // Declared first, so the folder is set up before the state that works in it and is destroyed
  // after it.
  TempDir dir{"qxf_test"};
  qxf::QxfState s;
  std::ostringstream console;
  SetupRun() {
    s.ctl.dir = dir.path();
    // The report is handed the address of this object's own console, so a run has to stay where it
    // was built.
    s.ctl.report = std::make_shared<qx::Report>(&console);
  }
  // Only writes the input; no phase runs until run() is called.
  explicit SetupRun(const std::string& dat) : SetupRun() { writeFile(dir.file("qxf.dat"), dat); }
  // Runs the phase table through the phase `last` (all phases when null).
  qx::PhaseStatus run(const char* last = nullptr) {
    // The status is returned unchecked, so the calling test has to assert on it.
    return qx::runPhases(qxf::phaseTable(), s, s.ctl.timers, last);
  }
  std::string file(const std::string& name) const { return readFile(dir.file(name)); }
};

struct RunResult {
  // Stays -1 unless the shell exited normally.
  int status = -1;
  std::string console;
};

// Expects the input to be in dir already. args goes to the shell unquoted, so several words become
// several arguments; each call overwrites console.txt, which collects both output streams.
inline RunResult runQxf(const TempDir& dir, const std::string& args = "") {
  const std::string cmd =
      "cd '" + dir.path() + "' && '" + QXF_EXE + "' " + args + " > console.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  RunResult r;
  // system() returns a wait status, not the exit code, and WEXITSTATUS has a meaning only after a
  // normal exit.
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.console = readFile(dir.file("console.txt"));
  return r;
}

}  // namespace qxftest
