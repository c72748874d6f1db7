// A glass slab (n = 1.5) in air at normal incidence, run end to end: the
// summary's T, R and A against the plane-wave results of the slab.  Each
// face reflects R1 = ((n - 1) / (n + 1))^2 = 0.04.
//   Outside coherent mode the passes add as powers: after two passes
//   T = (1 - R1)^2 and R = R1 + (1 - R1)^2 R1; over many passes R tends to
//   2 R1 / (1 + R1) and T + R + A to 1.
//   In coherent mode the passes add as fields: T = 1 / (1 + F sin^2(delta/2)),
//   F = 4 R1 / (1 - R1)^2, delta = 4 pi n d / lambda.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "qxb_testing.h"

namespace {

using qxbtest::HeaderValues;
using qxbtest::inputText;
using qxbtest::layer;
using qxbtest::material;

const double PI = 3.141592653589793;
const double N_SLAB = 1.5, LAMBDA_UM = 0.6328;
const double R1 = (N_SLAB - 1) * (N_SLAB - 1) / ((N_SLAB + 1) * (N_SLAB + 1));

struct Summary {
  double T = 0, R = 0, A = 0;
};

// The slab of thickness d between two air layers of 0.5 um, an x-z beam of
// 4 um on a grid of 0.05 um, no margins.
std::string slabInput(double d_um, int npass, int coherent) {
  HeaderValues h;
  h.npass = npass;
  h.coherent = coherent;
  h.edge_x = 0.1;
  return inputText(h, material(N_SLAB), "", "",
                   layer(0, 0, 0.5) + layer(1, 0, d_um) + layer(0, 0, 0.5));
}

// Runs the built qxb in a fresh folder; T, R and A of "qxb1.out".
Summary run(const std::string& input) {
  qxtest::TempDir d;
  qxtest::writeFile(d.file("qxb.dat"), input);
  const std::string cmd = "cd '" + d.path() + "' && '" + QXB_EXE + "' >stdout.txt 2>&1";
  const int st = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << qxtest::readFile(d.file("stdout.txt"));
  const auto lines = qxtest::readLines(d.file("qxb1.out"));
  Summary s;
  if (lines.size() != 2 || lines[1].size() < 48) {
    ADD_FAILURE() << "no summary values";
    return s;
  }
  s.T = std::stod(lines[1].substr(0, 12));
  s.R = std::stod(lines[1].substr(12, 12));
  s.A = std::stod(lines[1].substr(24, 12));
  return s;
}

TEST(QxbSlab, IncoherentPassesAddAsPowers) {
  // Two passes: the light sent on by each face once.
  const Summary two = run(slabInput(0.5, 2, 0));
  EXPECT_NEAR(two.T, (1 - R1) * (1 - R1), 2e-3);
  EXPECT_NEAR(two.R, R1 + (1 - R1) * (1 - R1) * R1, 2e-3);
  // What the front face returns into the slab in pass 2 is left for pass 3.
  EXPECT_NEAR(two.T + two.R + two.A, 1 - R1 * R1 * (1 - R1) * (1 - R1), 1e-3);
  EXPECT_EQ(two.A, 0.0);

  // Eight passes: the sums of the slab's multiple reflections.
  const Summary eight = run(slabInput(0.5, 8, 0));
  EXPECT_NEAR(eight.R, 2 * R1 / (1 + R1), 2e-3);
  EXPECT_NEAR(eight.T, (1 - R1) / (1 + R1), 2e-3);
  EXPECT_NEAR(eight.T + eight.R + eight.A, 1.0, 1e-3);
}

TEST(QxbSlab, CoherentFabryPerotOverHalfAWavelengthInTheSlab) {
  const double F = 4 * R1 / ((1 - R1) * (1 - R1));
  const double d0 = 0.5, span = LAMBDA_UM / (2 * N_SLAB);
  double tmin = 1, tmax = 0;
  for (int k = 0; k <= 10; ++k) {
    const double d = std::round((d0 + span * k / 10) * 1e5) / 1e5;  // the F9.5 field
    const double delta = 4 * PI * N_SLAB * d / LAMBDA_UM;
    const double airy = 1 / (1 + F * std::pow(std::sin(delta / 2), 2));
    const Summary s = run(slabInput(d, 8, 1));
    EXPECT_NEAR(s.T, airy, 5e-3) << "d = " << d;
    EXPECT_NEAR(s.T + s.R + s.A, 1.0, 1e-3) << "d = " << d;
    tmin = std::min(tmin, s.T);
    tmax = std::max(tmax, s.T);
  }
  // The scan covers a whole fringe: from near 1/(1 + F) to near 1.
  EXPECT_LT(tmin, 1 / (1 + F) + 5e-3);
  EXPECT_GT(tmax, 1 - 5e-3);
}

}  // namespace
