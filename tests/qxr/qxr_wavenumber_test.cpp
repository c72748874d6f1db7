// Wave-number check: the z wave numbers of the kept harmonics, their
// branch, and the wavelength move on an exactly zero z wave number.
#include <cmath>

#include "qxr_testing.h"

using namespace qxrtest;
using qxr::cplx;

TEST(QxrWavenumber, BranchRuleOfTheZWaveNumber) {
  struct Case {
    cplx q;
    cplx kz;
  };
  const double r2 = std::sqrt(2.0);
  const Case cases[] = {
      {cplx(-2.0, 0.0), cplx(-0.0, -r2)},   // lossless evanescent order: decaying
      {cplx(-2.0, -0.0), cplx(-0.0, -r2)},  // the same whatever the sign of the zero
      {cplx(2.0, 0.0), cplx(r2, 0.0)},      // propagating
      {cplx(2.0, -0.0), cplx(r2, -0.0)},
  };
  for (const auto& c : cases) {
    const cplx kz = qxr::KZ_BRANCH(c.q);
    EXPECT_EQ(kz, c.kz) << c.q;
    EXPECT_NEAR(std::abs(kz * kz - c.q), 0.0, 1e-15);
  }
  // Lossy and gaining media keep the principal root (Re > 0); absorption
  // (Im q < 0) decays towards +z.
  for (cplx q : {cplx(-1, -1e-3), cplx(2.25, -0.3), cplx(-1, 1e-3), cplx(1e-30, -1e-30)}) {
    const cplx kz = qxr::KZ_BRANCH(q);
    EXPECT_GT(kz.real(), 0) << q;
    EXPECT_NEAR(std::abs(kz * kz - q), 0.0, 1e-15 * std::abs(q)) << q;
    if (q.imag() < 0) {
      EXPECT_LT(kz.imag(), 0) << q;
    }
  }
}

TEST(QxrWavenumber, LosslessEvanescentOrdersDecay) {
  TempDir dir;
  copyFolder(std::string(QX_FIXTURES) + "/qxr/slab_small", dir);
  ReadState r(dir.path());
  auto& s = r.s;
  runFront(s);
  ASSERT_EQ(s.harm.NH, 3);
  // Orders -1 and +1 have |KX| = 0.6328/0.5 > 1: evanescent in the air of
  // the top half-space and of layer 1, propagating in the slab (n = 1.5).
  int evanescent = 0;
  for (int L = 0; L <= s.st.NL + 1; ++L)
    for (int r = 1; r <= s.harm.NH; ++r) {
      const cplx q =
          s.layers.CONV_EPS(r, r, L) - s.harm.KX(r) * s.harm.KX(r) - s.harm.KY(r) * s.harm.KY(r);
      const cplx kz = s.harm.KZ(r, L);
      if (q.real() < 0) {
        ++evanescent;
        EXPECT_EQ(kz.real(), 0.0) << "L = " << L << ", r = " << r;
        EXPECT_DOUBLE_EQ(kz.imag(), -std::sqrt(-q.real())) << "L = " << L << ", r = " << r;
      } else {
        EXPECT_GT(kz.real(), 0.0) << "L = " << L << ", r = " << r;
      }
    }
  EXPECT_EQ(evanescent, 4);
  EXPECT_DOUBLE_EQ(s.harm.KX(1).real(), 0.6328 / 0.5);
  EXPECT_DOUBLE_EQ(s.harm.KX(3).real(), -0.6328 / 0.5);

  // A permittivity whose zero imaginary part carries a negative sign (as a
  // transform may leave it) gives the same decaying orders.
  for (int r = 1; r <= s.harm.NH; ++r)
    s.layers.CONV_EPS(r, r, 1) = cplx(s.layers.CONV_EPS(r, r, 1).real(), -0.0);
  qxr::WAVENUMBER_CHECK(s);
  EXPECT_LT(s.harm.KZ(1, 1).imag(), 0.0);
  EXPECT_LT(s.harm.KZ(3, 1).imag(), 0.0);
  EXPECT_GT(s.harm.KZ(2, 1).real(), 0.0);
}

TEST(QxrWavenumber, ExactlyZeroZWaveNumberMovesTheWavelength) {
  TempDir dir;
  copyFolder(std::string(QX_FIXTURES) + "/qxr/kz_zero", dir);
  ReadState r(dir.path());
  auto& s = r.s;
  runFront(s);
  // Layer 2 is air, the period equals the wavelength: order -1 runs along
  // the layer (q = 1 - 1 = 0) until the wavelength moves by 1e-12 m.
  const std::string console = r.console.str();
  const std::string line = "*** kzp(  2)=0!! Lamda was changed to   0.500001 (um).\n";
  EXPECT_NE(console.find(line), std::string::npos) << console;
  EXPECT_EQ(console.find("*** kzp("), console.rfind("*** kzp("));  // one move
  EXPECT_EQ(s.inc.LAMBDA, 0.5e-6 + 1e-12);
  EXPECT_EQ(s.inc.K0, 2 * qx::qxr_const::PI / (0.5e-6 + 1e-12));
  // The incidence direction and the permittivity keep the input wavelength.
  EXPECT_EQ(s.inc.KX0, cplx(0, 0));
  EXPECT_EQ(s.layers.CONV_EPS(1, 1, 2), cplx(1, 0));
  EXPECT_DOUBLE_EQ(s.harm.KX(1).real(), (0.5e-6 + 1e-12) / 0.5e-6);
  EXPECT_NE(s.harm.KZ(1, 2), cplx(0, 0));
  const std::string report = readFile(dir.file("qxr.out"));
  EXPECT_NE(report.find(line), std::string::npos);
}
