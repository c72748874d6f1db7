// Inputs and runs of qxb for the tests: a "qxb.dat" built from header
// values and structure lines, and the phase table run on it up to a named
// phase in a temporary working folder with the console captured.
#pragma once

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qxb_phases.h"
#include "report.h"
#include "state.h"
#include "temp_dir.h"

namespace qxbtest {

// Builds a fixed-column input deck as text and runs the program's phases on it inside the test
// process. A test changes the fields it cares about, turns material, element and layer values into
// lines with the helpers below, and joins them with inputText. The QxbRun constructor writes that
// text to disk, and upTo then runs the phases, after which the test reads the state, the console
// text or the report file. The defaults form a complete header, so a test sets only what differs.
struct HeaderValues {
  int npass = 2;
  double margin = 0;
  int fullmap = 0, digits = 3, mapexp = 0, coherent = 0;
  double range_x = 10, range_y = 0, grid = 0.05, dz = 0.05;
  double lambda = 0.6328, theta = 0, phi = 0;
  int pol = 1;
  double wx = 4, wy = 0, edge_x = 1, edge_y = 1, x0 = 0, y0 = 0, zshift = 0;
  int ellipse = 0;
  double xoff = 0, yoff = 0, xcut = 0, ycut = 0;
};

// Ten is a minimum width: snprintf pads but does not cut, so a longer number shifts every later
// column of its line.
inline std::string I10(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%10ld", v);
  return b;
}
// With d = 5 the largest value that still fits is 9999.99999, or -999.99999 when negative; digits
// beyond d are rounded away.
inline std::string F10(double v, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%10.*f", d, v);
  return b;
}

// The twelve header lines.
inline std::string headerText(const HeaderValues& h) {
  std::string t;
  t += " test run\n";
  t += "     npass    margin   fullmap    digits   mapstep  coherent\n";
  t += I10(h.npass) + F10(h.margin, 5) + I10(h.fullmap) + I10(h.digits) + I10(h.mapexp) +
       I10(h.coherent) + "\n";
  t += "    rangex    rangey      grid        dz\n";
  t += F10(h.range_x, 5) + F10(h.range_y, 5) + F10(h.grid, 5) + F10(h.dz, 5) + "\n";
  t += "    lambda     theta       phi       pol\n";
  t += F10(h.lambda, 5) + F10(h.theta, 5) + F10(h.phi, 5) + I10(h.pol) + "\n";
  t += "        wx        wy    edge_x    edge_y        x0        y0    zshift   ellipse\n";
  t += F10(h.wx, 4) + F10(h.wy, 4) + F10(h.edge_x, 4) + F10(h.edge_y, 4) + F10(h.x0, 4) +
       F10(h.y0, 4) + F10(h.zshift, 4) + I10(h.ellipse) + "\n";
  t += "      xoff      yoff      xcut      ycut\n";
  t += F10(h.xoff, 4) + F10(h.yoff, 4) + F10(h.xcut, 4) + F10(h.ycut, 4) + "\n";
  t += " materials:      name rep         n      abbe         k\n";
  return t;
}

// A material line (8X,A8,I4,3F10.6).
inline std::string material(double n, double k = 0, const std::string& name = "", int rep = 1,
                            double abbe = 0) {
  // The line puts abbe before k, unlike the parameters. The name is right-justified, and one
  // longer than eight characters pushes the numbers out of their columns.
  char b[128];
  std::snprintf(b, sizeof b, "        %8s%4d%10.6f%10.6f%10.6f\n", name.c_str(), rep, n, abbe, k);
  return b;
}
// An element line (5X,I4,I5,I3,I5,F8.2,8F10.4).
inline std::string element(int mat, int mask, int kind, int sub, double px, double py, double a,
                           double b, double xc = 0, double yc = 0) {
  char t[256];
  // The F8.2 field and the last two F10.4 fields are fixed at zero; callers cannot set them.
  std::snprintf(t, sizeof t,
                "     %4d%5d%3d%5d%8.2f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f\n", mat,
                mask, kind, sub, 0.0, px, py, a, b, xc, yc, 0.0, 0.0);
  return t;
}
// A layer line (A1,4X,I3,2I4,F9.5,<k>I5).
inline std::string layer(int bg, int steps, double thick, const std::vector<int>& elems = {}) {
  char t[64];
  // The I3 field is fixed at 0. This part takes 25 columns, so a layer with elements {1, 2} is 35
  // characters long.
  std::snprintf(t, sizeof t, "     %3d%4d%4d%9.5f", 0, bg, steps, thick);
  std::string s = t;
  for (int e : elems) {
    std::snprintf(t, sizeof t, "%5d", e);
    s += t;
  }
  return s + "\n";
}

inline const std::string MASK_TITLE = " mask elements: kind subtype\n";
inline const std::string ELEMENT_TITLE = " elements: material mask kind subtype\n";
inline const std::string LAYER_TITLE = " layers: source background steps thickness elements\n";

// Header, materials, mask lines, element lines, layer lines, then "c".
inline std::string inputText(const HeaderValues& h, const std::string& materials,
                             const std::string& masks, const std::string& elements,
                             const std::string& layers) {
  // The title lines are written even when their section is empty.
  return headerText(h) + materials + MASK_TITLE + masks + ELEMENT_TITLE + elements + LAYER_TITLE +
         layers + "c\n";
}

// A run in a temporary folder.
struct QxbRun {
  // Members are destroyed in reverse order, so the state with its report goes before the console
  // stream it was given, and the folder goes last.
  qxtest::TempDir dir{"qxb_test"};
  std::ostringstream console;
  qxb::QxbState s;
  qx::PhaseTimers timers;

  explicit QxbRun(const std::string& input) {
    qxtest::writeFile(dir.file("qxb.dat"), input);
    s.ctl.dir = dir.path();
    s.ctl.report = std::make_shared<qx::Report>(&console);
  }
  // The phase table through `last`.
  void upTo(const char* last) { qx::runPhases(qxb::phaseTable(), s, timers, last); }
  std::string report() const { return qxtest::readFile(dir.file("qxb.out")); }
};

}  // namespace qxbtest
