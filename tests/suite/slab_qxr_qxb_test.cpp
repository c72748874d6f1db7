// The same glass slab in the coupled-wave program qxr and in the beam-
// propagation program qxb: the same structure sections under each
// program's own header, normal incidence, qxb in coherent mode.  The two
// programs model the slab in different ways (a periodic plane-wave solution
// against a beam carried through the steps in passes), yet both must give
// the slab's transmission.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// Materials, mask elements, elements and layers: air 0.5 um, the slab of
// n = 1.5 and thickness d, air 0.5 um.
std::string structure(double d_um) {
  std::string t = "                   0  1.500000  0.000000  0.000000\n";
  t += " mask elements: kind subtype angle px py a b xc yc p1\n";
  t += " elements: material mask kind subtype angle px py a b xc yc p1 p2\n";
  t += " layers: source background steps thickness elements\n";
  for (const auto& [bg, thick] : std::vector<std::pair<int, double>>{{0, 0.5}, {1, d_um}, {0, 0.5}})
    t += "       0" + fmt("%4.0f", bg) + "   0" + fmt("%9.5f", thick) + "\n";
  return t + "c\n";
}

// qxr: orders of a 0.5 um period (only the zero order propagates), grid
// 0.05 um, steps 0.05 um.
std::string qxrHeader() {
  return " slab in qxr\n"
         "        hm       trc    margin   fullmap    digits      map3      tune\n"
         "   0.10000   0.00000   0.00000         0         3         1         0\n"
         "        px        py        dx        dz\n"
         "   0.50000   0.00000   0.05000   0.05000\n"
         "    lambda     theta       phi       psi\n"
         "   0.63280   0.00000   0.00000  90.00000\n"
         "        wx        wy        x0        y0\n"
         "   1.00000   1.00000   0.00000   0.00000\n"
         "      xoff      yoff      xcut      ycut\n"
         "    0.0000    0.0000    0.0000    0.0000\n"
         " materials:      name rep         n      abbe         k\n";
}

// qxb: 8 coherent passes of an x-z beam of 4 um over 10 um, grid and steps
// 0.05 um.
std::string qxbHeader() {
  return " slab in qxb\n"
         "     npass    margin   fullmap    digits   mapstep  coherent\n"
         "         8   0.00000         0         3         0         1\n"
         "    rangex    rangey      grid        dz\n"
         "  10.00000   0.00000   0.05000   0.05000\n"
         "    lambda     theta       phi       pol\n"
         "   0.63280   0.00000   0.00000         1\n"
         "        wx        wy    edge_x    edge_y        x0        y0    zshift   ellipse\n"
         "    4.0000    0.0000    0.1000    1.0000    0.0000    0.0000    0.0000         0\n"
         "      xoff      yoff      xcut      ycut\n"
         "    0.0000    0.0000    0.0000    0.0000\n"
         " materials:      name rep         n      abbe         k\n";
}

// Runs `exe` on `input` (written as `name`) in a fresh folder; the
// transmitted power of the summary file `summary`.
double transmitted(const char* exe, const char* name, const char* summary,
                   const std::string& input) {
  qxtest::TempDir d;
  qxtest::writeFile(d.file(name), input);
  const std::string cmd = "cd '" + d.path() + "' && '" + exe + "' >stdout.txt 2>&1";
  const int st = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << exe << "\n"
                                                     << qxtest::readFile(d.file("stdout.txt"));
  const auto lines = qxtest::readLines(d.file(summary));
  if (lines.size() < 2 || lines[1].size() < 12) {
    ADD_FAILURE() << exe << ": no summary values";
    return -1;
  }
  return std::stod(lines[1].substr(0, 12));
}

TEST(QxbAndQxr, SlabTransmissionAgreesInCoherentMode) {
  // Thicknesses near a transmission minimum, between, and near a maximum.
  for (double d : {0.5, 0.58, 0.62}) {
    const std::string s = structure(d);
    const double tr = transmitted(QXR_EXE, "qxr.dat", "qxr1.out", qxrHeader() + s);
    const double tb = transmitted(QXB_EXE, "qxb.dat", "qxb1.out", qxbHeader() + s);
    EXPECT_NEAR(tb, tr, 1e-2) << "d = " << d;
    EXPECT_GT(tr, 0.8) << "d = " << d;
  }
}

}  // namespace
