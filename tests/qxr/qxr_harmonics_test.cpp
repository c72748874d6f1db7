// Incidence and retained harmonics: windows, cut indices, incidence
// direction and polarisation, the harmonic mask and the run header.
#include <cmath>
#include <regex>

#include "qxr_testing.h"

using namespace qxrtest;

namespace {

struct Front {
  TempDir dir;
  std::unique_ptr<ReadState> r;
  explicit Front(const Header& h, std::vector<std::string> layers = {layer(1, 0.1)}) {
    writeFile(dir.file("qxr.dat"), qxrDat(h, {material(1.5)}, {}, layers));
    r = std::make_unique<ReadState>(dir.path());
    qxr::RETAINED_HARMONICS(r->s);
  }
  qxr::QxrState& s() { return r->s; }
  std::vector<std::string> consoleLines() const {
    std::vector<std::string> v;
    std::istringstream in(r->console.str());
    std::string l;
    while (std::getline(in, l)) v.push_back(l);
    return v;
  }
};

// MX = MY = 3: width 1 um, wavelength 0.5 um, HM = 1.5.
Header orders3(double trc) {
  Header h;
  h.HM = 1.5;
  h.PX = h.PY = 1;
  h.LAMBDA = 0.5;
  h.DX = 0.0625;
  h.TRC = trc;
  return h;
}

}  // namespace

TEST(QxrHarmonics, TruncationKeepsTheSuperellipseOfOrders) {
  struct Case {
    double trc;
    int nh;
    const char* rate;
  };
  const Case cases[] = {
      {0.0, 49, "1.000"},  // every harmonic
      {2.0, 25, "0.510"},  // the diamond |m| + |n| <= 3
      {1.0, 29, "0.592"},  // the circle m^2 + n^2 <= 9
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("TRC = " + std::to_string(c.trc));
    Front f(orders3(c.trc));
    auto& s = f.s();
    ASSERT_EQ(s.harm.MX, 3);
    ASSERT_EQ(s.harm.MY, 3);
    EXPECT_EQ(s.harm.NH, c.nh);
    long k = 0;
    int r = 0;
    for (int n = -3; n <= 3; ++n)
      for (int m = -3; m <= 3; ++m) {
        const bool keep = c.trc == 0   ? true
                          : c.trc == 2 ? std::abs(m) + std::abs(n) <= 3
                                       : m * m + n * n <= 9;
        EXPECT_EQ(s.harm.HMASK(++k), keep ? 1 : 0) << "m = " << m << ", n = " << n;
        if (keep) {
          ++r;
          EXPECT_EQ(s.harm.HARM_M(r), m);
          EXPECT_EQ(s.harm.HARM_N(r), n);
        }
      }
    const auto lines = f.consoleLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 1],
              "    Matrix size (1D)=" + fmtI("%4ld", c.nh) + ",   Truncation rate=" + c.rate);
    EXPECT_EQ(lines[lines.size() - 2], "    Harmonics factor hm/trc= 1.5/" + fmt("%4.2f", c.trc) +
                                           ",   Harmonics number (x/y)=   3/   3");
  }
}

TEST(QxrHarmonics, TwoDimensionalRunKeepsEveryHarmonic) {
  Header h = orders3(2.0);
  h.PY = 0;
  Front f(h);
  EXPECT_EQ(f.s().harm.MX, 3);
  EXPECT_EQ(f.s().harm.MY, 0);
  EXPECT_EQ(f.s().harm.NH, 7);
  EXPECT_EQ(f.consoleLines().back(), "    Matrix size (1D)=   7,   Truncation rate=1.000");
}

TEST(QxrHarmonics, NegativeTruncationIsRefused) {
  Header h = orders3(-1.0);
  TempDir dir;
  writeFile(dir.file("qxr.dat"), qxrDat(h, {material(1.5)}, {}, {layer(1, 0.1)}));
  // Refused by the input reader, before the output reset.
  try {
    ReadState r(dir.path());
    FAIL() << "no refusal";
  } catch (const qx::InputError& e) {
    EXPECT_EQ(e.line(), 3);
    EXPECT_NE(std::string(e.what()).find("TRC"), std::string::npos);
  }
}

TEST(QxrHarmonics, RunHeaderOfASmallSlab) {
  TempDir dir;
  copyFolder(std::string(QX_FIXTURES) + "/qxr/slab_small", dir);
  const RunResult r = runQxr(dir);
  ASSERT_EQ(r.status, 0) << r.console;
  const auto lines = readLines(dir.file("qxr.out"));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0].rfind("    Estimated memory =", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "    Analyzed range (x/y/z) =   0.50/   0.50/   0.30 (um)");
  EXPECT_EQ(lines[2], "    Grid size   (dx/dy/dz) = 0.0714/*******/ 0.0200(um), m= 3");
  EXPECT_EQ(lines[3], "    Harmonics factor hm/trc= 1.0/0.00,   Harmonics number (x/y)=   1/   0");
  EXPECT_EQ(lines[4], "    Matrix size (1D)=   3,   Truncation rate=1.000");
  EXPECT_EQ(lines[5], "* Structural matrixes...");
  EXPECT_TRUE(
      std::regex_match(lines.back(), std::regex("  It took [ 0-9]{5}\\.[0-9]{2}seconds to run\\.")))
      << lines.back();
  // The console carries the same lines.
  EXPECT_EQ(r.console, readFile(dir.file("qxr.out")));
}

TEST(QxrHarmonics, WindowsAndCutIndices) {
  Header h;
  h.HM = -4;
  h.PX = h.PY = 0.5;
  h.MARGIN = 0.1;
  h.DX = 0.02;
  h.XCUT = 0.1;
  h.YCUT = -5.0;  // far below the grid: clamped to row 1
  {
    Front f(h);
    auto& s = f.s();
    ASSERT_EQ(s.grid.NX, 32);
    // DX = 0.7/31 um; the margin of 0.1 um is 4.43 cells.
    EXPECT_EQ(s.grid.WIN_I1, 5);
    EXPECT_EQ(s.grid.WIN_I2, 28);
    EXPECT_EQ(s.grid.WIN_J1, 5);
    EXPECT_EQ(s.grid.WIN_J2, 28);
    EXPECT_EQ(s.grid.ICUT, static_cast<int>(0.1e-6 / s.grid.DX + 17));
    EXPECT_EQ(s.grid.JCUT, 1);
    EXPECT_EQ(s.grid.MAP_I1, 5);
    EXPECT_EQ(s.grid.MAP_I2, 28);
    EXPECT_EQ(s.grid.NWX, 24);
    EXPECT_EQ(s.grid.NWY, 24);
  }
  h.FULLMAP = 1;
  h.XCUT = 9999;  // far outside: clamped to the last column
  {
    Front f(h);
    auto& s = f.s();
    EXPECT_EQ(s.grid.MAP_I1, 1);
    EXPECT_EQ(s.grid.MAP_J1, 1);
    EXPECT_EQ(s.grid.MAP_I2, 32);
    EXPECT_EQ(s.grid.MAP_J2, 32);
    EXPECT_EQ(s.grid.NWX, 32);
    EXPECT_EQ(s.grid.ICUT, 32);
  }
  // y-z run: the x axis is absent and its window is the single column 1.
  h.PX = 0;
  {
    Front f(h);
    auto& s = f.s();
    EXPECT_EQ(s.grid.NX, 1);
    EXPECT_EQ(s.grid.WIN_I1, 1);
    EXPECT_EQ(s.grid.WIN_I2, 1);
    EXPECT_EQ(s.grid.ICUT, 1);
    EXPECT_GT(s.grid.WIN_J1, 1);
  }
}

TEST(QxrHarmonics, PolarisationIsATransverseUnitVector) {
  struct Case {
    double theta, phi, psi;
  };
  const Case cases[] = {{0, 0, 30}, {35, 20, 60}, {60, 135, 10}, {150, 45, 80}};
  for (const auto& c : cases) {
    Header h;
    h.PY = 0.5;
    h.THETA = c.theta;
    h.PHI = c.phi;
    h.PSI = c.psi;
    Front f(h, {layer(1, 0.1), layer(0, 0.1)});
    auto& s = f.s();
    SCOPED_TRACE("theta " + std::to_string(c.theta));
    const double n = s.inc.NINC.real();
    EXPECT_NEAR(std::abs(s.inc.KX0 * s.inc.KX0 + s.inc.KY0 * s.inc.KY0 + s.inc.KZ0 * s.inc.KZ0),
                n * n, 1e-12);
    EXPECT_EQ(s.inc.KX0.imag(), 0.0);
    const qxr::cplx dot = s.inc.KX0 * s.inc.POL1 + s.inc.KY0 * s.inc.POL2 + s.inc.KZ0 * s.inc.POL3;
    EXPECT_NEAR(std::abs(dot), 0.0, 1e-12);
    EXPECT_NEAR(
        std::abs(s.inc.POL1 * s.inc.POL1 + s.inc.POL2 * s.inc.POL2 + s.inc.POL3 * s.inc.POL3), 1.0,
        1e-12);
    if (c.theta == 0) {
      EXPECT_EQ(s.inc.POL3, qxr::cplx(0, 0));
      EXPECT_NEAR(s.inc.POL1.real(), std::cos(c.psi * qx::qxr_const::PI / 180), 1e-15);
      EXPECT_NEAR(s.inc.POL2.real(), std::sin(c.psi * qx::qxr_const::PI / 180), 1e-15);
    }
  }
}

TEST(QxrHarmonics, RunHeaderOfATruncatedThreeDimensionalRun) {
  // HM = -4 over 0.5 um plus two margins of 0.1 um at 0.6328 um: MX = MY = 4;
  // 0.7 um / 0.02 um asks for 2^5 points, DX = 0.7/31 um; TRC = 2 keeps the
  // diamond |m| + |n| <= 4, 41 of 81 harmonics.  The header shows the
  // periods without the margins.
  TempDir dir;
  copyFolder(std::string(QX_FIXTURES) + "/qxr/margin", dir);
  ReadState r(dir.path());
  qxr::RETAINED_HARMONICS(r.s);
  const std::string expect =
      "    Analyzed range (x/y/z) =   0.50/   0.50/   0.27 (um)\n"
      "    Grid size   (dx/dy/dz) = 0.0226/ 0.0226/ 0.0500(um), m= 5\n"
      "    Harmonics factor hm/trc=-4.0/2.00,   Harmonics number (x/y)=   4/   4\n"
      "    Matrix size (1D)=  41,   Truncation rate=0.506\n";
  EXPECT_EQ(r.console.str(), expect);
  EXPECT_EQ(readFile(dir.file("qxr.out")), expect);
}

// The count made before the output reset agrees with the mask of the run,
// and stops early only past its limit.
TEST(QxrHarmonics, CountBeforeTheResetMatchesTheMask) {
  struct Case {
    int MX, MY;
    double TRC;
  };
  const Case cases[] = {{5, 0, 1.0}, {0, 4, 2.0},  {3, 3, 0.0}, {7, 5, 1.0},
                        {9, 9, 2.5}, {12, 4, 0.3}, {6, 6, 40.0}};
  for (const Case& c : cases) {
    qx::FArray<std::int8_t, 1> mask;
    mask.allocate(qx::Range(1, (2L * c.MX + 1) * (2L * c.MY + 1)));
    const int NH = qxr::HARMONIC_MASK(c.MX, c.MY, c.TRC, mask);
    EXPECT_EQ(qxr::KEPT_HARMONICS(c.MX, c.MY, c.TRC, 1000000), NH)
        << c.MX << " " << c.MY << " " << c.TRC;
    if (NH > 10) EXPECT_GT(qxr::KEPT_HARMONICS(c.MX, c.MY, c.TRC, 10), 10);
  }
  // A long axis passes the limit at once, without a mask of 2^42 entries.
  EXPECT_GT(qxr::KEPT_HARMONICS(1 << 20, 1 << 20, 1.0, 16383), 16383);
}
