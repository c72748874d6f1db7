// Helpers of the qxr tests: "qxr.dat" files written in their fixed
// columns, fresh working folders, runs of the built program and of
// stretches of the phase table on a state read from a folder.
#pragma once

#include "structure_text.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "phases.h"
#include "input_error.h"
#include "report.h"

namespace qxrtest {

namespace fs = std::filesystem;

// The header of "qxr.dat" (lengths in micrometres, angles in degrees).
struct Header {
  double HM = 1, TRC = 0, MARGIN = 0;
  int FULLMAP = 0, DIGITS = 3, MAP3 = 1, TUNE = 0;
  double PX = 0.5, PY = 0, DX = 0.01, DZ = 0.02;
  double LAMBDA = 0.6328, THETA = 0, PHI = 0, PSI = 0;
  double WX = 1, WY = 1, X0 = 0, Y0 = 0;
  double XOFF = 0, YOFF = 0, XCUT = 0, YCUT = 0;
};

inline std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}
inline std::string fmtI(const char* f, long v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

inline std::vector<std::string> headerLines(const Header& h) {
  return {
      " test run",
      "        hm       trc    margin   fullmap    digits      map3      tune",
      fmt("%10.5f", h.HM) + fmt("%10.5f", h.TRC) + fmt("%10.5f", h.MARGIN) +
          fmtI("%10ld", h.FULLMAP) + fmtI("%10ld", h.DIGITS) + fmtI("%10ld", h.MAP3) +
          fmtI("%10ld", h.TUNE),
      "        px        py        dx        dz",
      fmt("%10.5f", h.PX) + fmt("%10.5f", h.PY) + fmt("%10.5f", h.DX) + fmt("%10.5f", h.DZ),
      "    lambda     theta       phi       psi",
      fmt("%10.5f", h.LAMBDA) + fmt("%10.5f", h.THETA) + fmt("%10.5f", h.PHI) +
          fmt("%10.5f", h.PSI),
      "        wx        wy        x0        y0",
      fmt("%10.5f", h.WX) + fmt("%10.5f", h.WY) + fmt("%10.5f", h.X0) + fmt("%10.5f", h.Y0),
      "      xoff      yoff      xcut      ycut",
      fmt("%10.4f", h.XOFF) + fmt("%10.4f", h.YOFF) + fmt("%10.4f", h.XCUT) + fmt("%10.4f", h.YCUT),
      " materials:      name rep         n      abbe         k",
  };
}

// Material line (8X,A8,I4,3F10.6) with a blank name.
inline std::string material(double n, double k = 0, int rep = 0) {
  return std::string(16, ' ') + fmtI("%4ld", rep) + fmt("%10.6f", n) + fmt("%10.6f", 0.0) +
         fmt("%10.6f", k);
}
// Element line (5X,I4,I5,I3,I5,F8.2,8F10.4).
inline std::string element(int mat, int kind, int sub, double a, double b, double px = 0,
                           double py = 0, double xc = 0, double yc = 0) {
  return std::string(5, ' ') + fmtI("%4ld", mat) + fmtI("%5ld", 0) + fmtI("%3ld", kind) +
         fmtI("%5ld", sub) + fmt("%8.2f", 0) + fmt("%10.4f", px) + fmt("%10.4f", py) +
         fmt("%10.4f", a) + fmt("%10.4f", b) + fmt("%10.4f", xc) + fmt("%10.4f", yc) +
         fmt("%10.4f", 0) + fmt("%10.4f", 0);
}
// Layer line (A1,4X,I3,2I4,F9.5,<k>I5).
inline std::string layer(int bg, double thick, std::vector<int> elems = {}, int src = 0) {
  std::string s = std::string(5, ' ') + fmtI("%3ld", src) + fmtI("%4ld", bg) + fmtI("%4ld", 0) +
                  fmt("%9.5f", thick);
  for (int e : elems) s += fmtI("%5ld", e);
  return s;
}

inline const char* MASK_TITLE =
    " mask elements: kind subtype angle px py a b xc yc p1 ..........................";
inline const char* ELEM_TITLE =
    " elements: material mask kind subtype angle px py a b xc yc p1 p2 ...............";
inline const char* LAYER_TITLE =
    " layers: source background steps thickness elements ............................";

inline std::string qxrDat(const Header& h, const std::vector<std::string>& mats,
                          const std::vector<std::string>& elems,
                          const std::vector<std::string>& layers) {
  std::string out;
  for (const auto& l : headerLines(h)) out += l + "\n";
  return out + qxtest::structureSection(mats, MASK_TITLE, ELEM_TITLE, elems, LAYER_TITLE, layers);
}

using qxtest::readFile;
using qxtest::readLines;
using qxtest::TempDir;
using qxtest::writeFile;

// Copy of a fixture or example folder into a fresh folder.
inline void copyFolder(const std::string& from, const TempDir& to) {
  for (const auto& e : fs::directory_iterator(from))
    fs::copy(e.path(), fs::path(to.path()) / e.path().filename(),
             fs::copy_options::overwrite_existing);
}

struct RunResult {
  int status = -1;      // exit status of qxr
  std::string console;  // its standard output and error
};

// Runs the built qxr in the folder with the given OpenMP thread count (and,
// when blas_threads > 0, that many OpenBLAS threads).
inline RunResult runQxr(const TempDir& dir, int threads = 0, int blas_threads = 0) {
  std::string cmd = "cd '" + dir.path() + "' && ";
  if (threads > 0) cmd += "OMP_NUM_THREADS=" + std::to_string(threads) + " ";
  if (blas_threads > 0) cmd += "OPENBLAS_NUM_THREADS=" + std::to_string(blas_threads) + " ";
  cmd += std::string("'") + QXR_EXE + "' > console.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.console = readFile(dir.file("console.txt"));
  return r;
}

// A run state read from the folder by READ_INPUT, its console captured.
struct ReadState {
  qxr::QxrState s;
  std::ostringstream console;
  explicit ReadState(const std::string& dir) {
    s.run.dir = dir;
    s.run.report = std::make_shared<qx::Report>(&console);
    qxr::READ_INPUT(s);
  }
};

// The phases of the table from `first` through `last` (the end stage
// after a failed layer solution, as in a run); ToEnd when the layer
// solution failed.
inline qx::PhaseStatus runTable(qxr::QxrState& s, const char* first, const char* last) {
  return qx::runPhaseRange(qxr::qxrPhases(), s, s.run.timers, first, last);
}

// After READ_INPUT: the phases up to the wave-number check.
inline void runFront(qxr::QxrState& s) { runTable(s, "OUTPUT_RESET", "WAVENUMBER_CHECK"); }

}  // namespace qxrtest
