// Material models: built-in dispersion tables, the "nk.dat" lookup, the
// Abbe-number step and the name-to-code table.
#include "materials.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "constants.h"
#include "profile.h"

namespace {

using qx::ABBE_STEP;
using qx::MAT_NK;
using qx::MaterialOptions;

// QX_FIXTURES has to expand to a string literal, since it is joined to "/nk" by literal
// concatenation.
const std::string kFixtures = QX_FIXTURES "/nk";

// ---------------------------------------------------------------------------
// Independent evaluation of the built-in models, typed from the published
// tables (S / G / R per term, single-precision constants), with the complex
// division written out in real arithmetic.

struct Term {
  // Single precision is part of the reference: a constant is rounded to float first and widened to
  // double later. Typing the decimals as doubles would give slightly different numbers and fail
  // the exact table comparison.
  float S, G, R;
};

// The model code is the index, so the empty entry at 0 keeps codes 1 to 12 in place. There is no
// range check; callers must stay within 0 to 12.
const std::vector<std::vector<Term>>& referenceTables() {
  // clang-format off
  static const std::vector<std::vector<Term>> t = {
      {},
      {{5873.621f, 0, 8437.095f}, {1191.8926f, 0, 2921.7166f}, {0.3622641f, 0, 0.4036462f}},
      {{1759.471f, 0.243097f, 0}, {135.344f, 19.68071f, 17.07876f},
       {258.1946f, 2.289161f, 515.022f}, {22.90436f, 0.329194f, 1718.357f},
       {1749.06f, 4.639097f, 2116.092f}, {11756.18f, 12.25f, 10559.42f}},
      {{3010.241f, 0.238032f, 0}, {1306.548f, 1.686484f, 0.673141f},
       {287.7859f, 1.580129f, 61.14635f}, {955.4493f, 6.842161f, 83.84415f},
       {172.6716f, 17.12819f, 309.3752f}},
      {{1589.516f, 0.268419f, 0}, {50.19525f, 1.220548f, 4.417455f},
       {20.91469f, 1.747258f, 17.66982f}, {148.4943f, 4.406129f, 226.0978f},
       {1256.973f, 12.63f, 475.1387f}, {9169.f, 11.21284f, 4550.765f}},
      {{738.1898f, 0.177258f, 0}, {272.4272f, 8.427355f, 0.256493f},
       {1230.316f, 17.19403f, 27.31715f}, {4657.626f, 22.55735f, 259.8658f},
       {1142.437f, 9.126258f, 543.684f}},
      {{497.9688f, 0.238032f, 0}, {447.5791f, 16.07984f, 0.375532f},
       {444.615f, 6.609194f, 7.562677f}, {3405.751f, 13.55265f, 99.54246f},
       {2445.382f, 6.761129f, 1975.014f}},
      {{1729.819f, 0.15193f, 0}, {183.51123f, 1.91438f, 2.17201f},
       {312.8716f, 5.348129f, 224.2738f}, {2175.0593f, 16.27229f, 720.4895f},
       {1919.34f, 21.8027f, 3205.97f}},
      {{624.07f, 0.243097f, 0}, {650.72f, 22.84603f, 0.776559f}, {877.598f, 6.756065f, 8.688041f},
       {689.077f, 11.03052f, 65.41627f}, {4739.031f, 31.86594f, 950.9723f}},
      {{799.6913f, 0.040516f, 0}, {1572.726f, 14.94032f, 2.895706f},
       {293.2202f, 2.810806f, 6.438006f}, {1546.07f, 23.40313f, 70.59415f},
       {1097.758f, 16.38877f, 837.7383f}},
      {{785.5202f, 0.405161f, 0}, {450.5536f, 2.618355f, 15.60505f},
       {1554.528f, 9.308581f, 44.28602f}, {1290.329f, 18.57665f, 253.0532f},
       {8435.496f, 43.13448f, 2194.146f}},
      {{201.7403f, 0.41529f, 0}, {1225.436f, 11.52684f, 15.48524f},
       {535.7023f, 12.75245f, 61.22558f}, {254.9016f, 8.42229f, 161.4646f},
       {1.36311f, 8.923677f, 9683.258f}},
      {{923.4344f, 0.324129f, 0}, {242.0653f, 2.684194f, 25.85493f},
       {744.1267f, 6.487645f, 94.25842f}, {3164.78f, 16.87497f, 328.732f},
       {11610.17f, 29.55652f, 1442.005f}},
  };
  // clang-format on
  return t;
}

// eps = 1 + sum S (a - i b) / (a^2 + b^2), a = R - w^2, b = G w.
void referenceEps(int code, double lambda, double& re, double& im) {
  const double w = 2 * qx::shared_const::PI / lambda;
  re = 1;
  im = 0;
  // Code 1 at 0.6328: w is 9.92918 and w^2 is 98.589, so the three terms add 0.70440, 0.42219 and
  // -0.00369 to 1. That gives re = 2.1229 and n = 1.45702. With G = 0, b is 0 and im stays 0,
  // which is why this model has no absorption.
  for (const Term& t : referenceTables()[code]) {
    const double S = t.S, G = t.G, R = t.R;
    const double a = R - w * w, b = G * w, d = a * a + b * b;
    re += S * a / d;
    im -= S * b / d;
  }
}

// From (n - ik)^2 = eps follow n^2 - k^2 = re and n^2 + k^2 = |eps| = m; half the sum and half the
// difference give the two squares. Since m is not below |re|, neither root gets a negative
// argument, and both results are taken as non-negative.
void referenceNK(int code, double lambda, double& n, double& k) {
  double re, im;
  referenceEps(code, lambda, re, im);
  const double m = std::sqrt(re * re + im * im);
  n = std::sqrt((m + re) / 2);
  k = std::sqrt((m - re) / 2);
}

std::vector<double> wavelengths() {
  std::vector<double> l;
  // The step is added up with rounding, so the limit lies a little above 2.0 to keep the last grid
  // point in. The list has 181 grid points, then the extra lines and the far infrared.
  for (double x = 0.20; x <= 2.0001; x += 0.01) l.push_back(x);
  for (double x : {0.25, 0.4861, 0.5876, 0.6328, 1.064, 1.55, 3.0, 5.0, 10.0}) l.push_back(x);
  return l;
}

// The Abbe step written out: reference centre and spread are single
// precision constants.
double abbeReference(double n, double V, double lambda, bool single) {
  const double centre = static_cast<double>(2.896646738052368f);
  const double spread = static_cast<double>(1.909654140472412f);
  // For n = 1.5168 and V = 64.17, q is about 0.0042173. At 0.4861 the bracket is 4.23203 - 2.89665
  // = 1.33538, so the index rises by 0.00563. Only q is rounded to single precision. Tests compare
  // this result exactly, so keep the order of the operations.
  double q = (n - 1) / V / spread;
  if (single) q = static_cast<double>(static_cast<float>(q));
  return n + (1 / (lambda * lambda) - centre) * q;
}

// ---------------------------------------------------------------------------
// Built-in models

TEST(BuiltinModels, TablesHoldTheSinglePrecisionConstants) {
  for (int code = 1; code <= 12; ++code) {
    int count = -1;
    const qx::DispersionTerm* t = qx::builtinTerms(code, &count);
    ASSERT_NE(t, nullptr);
    const auto& ref = referenceTables()[code];
    // Asserted, not merely expected: the loop below indexes both tables up to count, and a longer
    // built-in table would run past the reference.
    ASSERT_EQ(count, static_cast<int>(ref.size())) << "code " << code;
    for (int j = 0; j < count; ++j) {
      // Exact equality holds only if the built-in constants are float values widened to double,
      // not the decimals read as doubles.
      EXPECT_EQ(t[j].S, static_cast<double>(ref[j].S)) << code << "/" << j;
      EXPECT_EQ(t[j].G, static_cast<double>(ref[j].G)) << code << "/" << j;
      EXPECT_EQ(t[j].R, static_cast<double>(ref[j].R)) << code << "/" << j;
    }
  }
  // Starting from 7 shows that a code without a model also resets the count to 0, next to the null
  // pointer.
  int count = 7;
  EXPECT_EQ(qx::builtinTerms(0, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(qx::builtinTerms(13, &count), nullptr);
}

TEST(BuiltinModels, KnownValuesAtHeliumNeonAndOtherLines) {
  struct Case {
    int code;
    double lambda, n, k;
  };
  // Reference values from a separate evaluation of the tables.
  const Case cases[] = {
      {1, 0.6328, 1.4570162, 0.0},       {1, 0.5876, 1.4584609, 0.0},
      {1, 1.55, 1.4440130, 0.0},         {4, 0.6328, 0.3127573, 3.1424951},
      {2, 0.6328, 0.1436499, 3.8052775}, {3, 0.6328, 1.3377673, 7.2956704},
      {2, 1.55, 0.3992011, 10.1664750},  {4, 1.55, 0.5744331, 9.6581107},
  };
  for (const Case& c : cases) {
    // Both outputs start at 9 so that the zero k of code 1 must have been stored by the call.
    double n = 9, k = 9;
    MAT_NK(c.code, "        ", c.lambda, n, k, 0.0);
    EXPECT_NEAR(n, c.n, 1e-6) << "code " << c.code << " at " << c.lambda;
    EXPECT_NEAR(k, c.k, 1e-6) << "code " << c.code << " at " << c.lambda;
  }
  // The handbook figures for fused silica and gold.
  double n = 0, k = 0;
  // The handbook figures have fewer digits, so the tolerances here are wider than in the table
  // above.
  MAT_NK(1, "    SiO2", 0.5876, n, k, 0.0);
  EXPECT_NEAR(n, 1.4585, 1e-4);
  MAT_NK(1, "    SiO2", 1.55, n, k, 0.0);
  EXPECT_NEAR(n, 1.4440, 1e-4);
  MAT_NK(4, "      Au", 0.6328, n, k, 0.0);
  EXPECT_NEAR(n, 0.313, 1e-3);
  EXPECT_NEAR(k, 3.14, 1e-2);
}

TEST(BuiltinModels, AgreeWithIndependentEvaluationEverywhere) {
  for (int code = 1; code <= 12; ++code) {
    for (double lambda : wavelengths()) {
      double n = 0, k = 0, rn, rk;
      MAT_NK(code, "        ", lambda, n, k, 0.0);
      referenceNK(code, lambda, rn, rk);
      // The factor 1 + rn makes the tolerance relative for large values and absolute for small
      // ones; a metal's n can be well below 1.
      EXPECT_NEAR(n, rn, 1e-12 * (1 + rn)) << "code " << code << " at " << lambda;
      EXPECT_NEAR(k, rk, 1e-12 * (1 + rk)) << "code " << code << " at " << lambda;
    }
  }
}

TEST(BuiltinModels, IndexSquaredIsThePermittivityAndAbsorbs) {
  // (n - ik)^2 = eps with k >= 0 for every model and wavelength.
  for (int code = 1; code <= 12; ++code) {
    for (double lambda : wavelengths()) {
      double n = 0, k = 0, re, im;
      MAT_NK(code, "        ", lambda, n, k, 0.0);
      referenceEps(code, lambda, re, im);
      // n^2 + k^2 equals |eps|, which is at most |re| + |im|. The scale therefore covers the
      // cancellation in n^2 - k^2, even where re itself is near zero.
      const double scale = 1 + std::abs(re) + std::abs(im);
      EXPECT_GE(k, 0.0) << "code " << code << " at " << lambda;
      EXPECT_GE(n, 0.0) << "code " << code << " at " << lambda;
      EXPECT_NEAR(n * n - k * k, re, 1e-12 * scale) << "code " << code << " at " << lambda;
      // The minus sign fixes the convention: with n - ik, an absorbing material has a positive k
      // and a negative imaginary part of eps.
      EXPECT_NEAR(-2 * n * k, im, 1e-12 * scale) << "code " << code << " at " << lambda;
      const std::complex<double> eps = qx::builtinPermittivity(code, lambda);
      EXPECT_NEAR(eps.real(), re, 1e-12 * scale);
      EXPECT_NEAR(eps.imag(), im, 1e-12 * scale);
      // Code 1 is left out because its G values are 0, so its k is exactly 0.
      if (code >= 2) {
        EXPECT_GT(k, 0.0) << "metal " << code << " at " << lambda;
      }
    }
  }
}

TEST(BuiltinModels, FusedSilicaIsLosslessWithNormalDispersion) {
  // Any start above the index range works: the first pass has no earlier value, and 10 lets it
  // through. After that n must fall strictly as the wavelength grows.
  double prev = 10;
  for (double lambda = 0.25; lambda <= 2.0001; lambda += 0.05) {
    double n = 0, k = 1;
    MAT_NK(1, "    SiO2", lambda, n, k, 0.0);
    EXPECT_EQ(k, 0.0) << lambda;
    EXPECT_LT(n, prev) << lambda;
    EXPECT_GT(n, 1.4);
    EXPECT_LT(n, 1.52);
    prev = n;
  }
}

TEST(BuiltinModels, NobleMetalsAreMetallicInTheRed) {
  // Re eps < 0: k > n for silver, gold and aluminium at 633 nm.
  for (int code : {2, 3, 4}) {
    double n = 0, k = 0;
    MAT_NK(code, "        ", 0.6328, n, k, 0.0);
    EXPECT_GT(k, n) << code;
  }
}

TEST(BuiltinModels, LineValuesAndNameDoNotMatter) {
  // The two calls start from different n and k and pass different names and Abbe numbers, so equal
  // results show that none of these inputs leaks into a built-in model.
  double n1 = 0, k1 = 0, n2 = 5, k2 = 7;
  MAT_NK(4, "      Au", 0.55, n1, k1, 0.0);
  MAT_NK(4, "anything", 0.55, n2, k2, 64.0);
  EXPECT_EQ(n1, n2);
  EXPECT_EQ(k1, k2);
}

// MAT_NK does not take the magnitude of a negative code; a caller holding signed codes has to do
// that first. The Abbe number is set and the wavelength is off the centre, so a wrongly applied
// step would show in n.
TEST(BuiltinModels, CodesOutsideTheModelsLeaveValuesUnchanged) {
  for (int code : {0, 14, -1, -4, -13, 100}) {
    double n = 1.5168, k = 0.25;
    MAT_NK(code, "     -Au", 0.6328, n, k, 64.17);
    EXPECT_EQ(n, 1.5168) << code;
    EXPECT_EQ(k, 0.25) << code;
  }
}

// ---------------------------------------------------------------------------
// Abbe step

TEST(AbbeStep, CrownGlassAroundTheDLine) {
  // ABBE_STEP changes n in place, which is why n is set again before every call. At 0.5876 the
  // bracket is only 2.89625 - 2.89665, about -0.0004, leaving a shift near -1.7e-6.
  double n = 1.5168;
  ABBE_STEP(n, 64.17, 0.5876);
  EXPECT_LT(std::abs(n - 1.5168), 1e-5);
  n = 1.5168;
  ABBE_STEP(n, 64.17, 0.4861);
  EXPECT_NEAR(n - 1.5168, 0.0056, 0.0001);
  EXPECT_GT(n, 1.5168);
  // Longer wavelengths lower the index.
  n = 1.5168;
  ABBE_STEP(n, 64.17, 0.6563);
  EXPECT_LT(n, 1.5168);
  EXPECT_NEAR(n - 1.5168, -0.0025, 0.0001);
}

TEST(AbbeStep, DispersionFollowsTheAbbeNumber) {
  // Between the F and C lines the index changes by about (n_d - 1) / V.
  for (double V : {20.0, 40.0, 64.17, 90.0}) {
    double nF = 1.5168, nC = 1.5168;
    ABBE_STEP(nF, V, 0.4861);
    ABBE_STEP(nC, V, 0.6563);
    // V and n - 1 cancel, which leaves (4.23203 - 2.32164) / 1.90965 = 1.0004 for every V in the
    // list. The tolerance covers that small excess.
    EXPECT_NEAR((nF - nC) * V / 0.5168, 1.0, 2e-3) << V;
  }
}

TEST(AbbeStep, NoStepForAbbeNumberZeroOrNegative) {
  // Zero would divide by zero. NaN fails every ordered comparison, so a guard must ask whether V
  // is above 0; asking whether it is 0 or less would let NaN through.
  for (double V : {0.0, -1.0, -64.17, std::nan("")}) {
    for (bool single : {true, false}) {
      double n = 1.5168;
      ABBE_STEP(n, V, 0.4861, single);
      EXPECT_EQ(n, 1.5168) << V;
    }
  }
}

TEST(AbbeStep, SingleAndDoubleWeightDifferOnlyByItsRounding) {
  const double n0 = 1.5168, V = 64.17;
  for (double lambda : {0.4, 0.4861, 0.6563, 1.0, 1.55}) {
    double ns = n0, nd = n0;
    ABBE_STEP(ns, V, lambda, true);
    ABBE_STEP(nd, V, lambda, false);
    EXPECT_EQ(ns, abbeReference(n0, V, lambda, true)) << lambda;
    EXPECT_EQ(nd, abbeReference(n0, V, lambda, false)) << lambda;
    // Without this check the test would still pass if the flag were ignored. The wavelengths stay
    // away from the centre, where the step vanishes and both results could agree.
    EXPECT_NE(ns, nd) << lambda;
    // The weight's relative rounding error is at most 2^-24.
    const double step = std::abs(nd - n0);
    // The factor 1.0001 and the added 1e-15 leave room for the double-precision rounding in the
    // sum and in the difference taken here.
    EXPECT_LE(std::abs(ns - nd), step * std::ldexp(1.0, -24) * 1.0001 + 1e-15) << lambda;
  }
}

TEST(AbbeStep, LeavesIndexOneAlone) {
  // The step is proportional to n - 1, so a medium of index 1 keeps it exactly for any positive
  // Abbe number.
  double n = 1.0;
  ABBE_STEP(n, 50.0, 0.4);
  EXPECT_EQ(n, 1.0);
}

// ---------------------------------------------------------------------------
// "nk.dat" lookup

// The material options of a program, with the table file of a fixture.
MaterialOptions tableAt(const std::string& dir, const qx::Profile& profile = qx::qxrProfile()) {
  // Works on a copy, so the profile keeps its own path. Implied decimals and the precision of the
  // Abbe weight still come from the profile.
  MaterialOptions o = profile.materials;
  o.nk_path = kFixtures + "/" + dir + "/nk.dat";
  return o;
}

// In rows with ABBE the k column is a filler: checkLookup then expects the k of the line
// unchanged.
struct LookupCase {
  const char* what;
  const char* name;
  double lambda;
  double n, k;  // expected; NaN in n means: the line's values with the Abbe step
};

// Line values given to every lookup: the table must replace them or apply
// the Abbe step to them.
constexpr double kLineN = 1.5168, kLineK = 0.125, kLineV = 64.17;

void checkLookup(const LookupCase& c, const MaterialOptions& opt) {
  double n = kLineN, k = kLineK;
  // Code 13 is the one that sends MAT_NK to the table file.
  MAT_NK(13, c.name, c.lambda, n, k, kLineV, opt);
  if (std::isnan(c.n)) {
    double ref = kLineN;
    ABBE_STEP(ref, kLineV, c.lambda, opt.abbe_weight_single);
    // Guards the test itself: at a wavelength where the step is zero, a skipped step and an
    // applied one would look alike. At 0.6 the index goes from 1.5168 to about 1.5163.
    ASSERT_NE(ref, kLineN);
    EXPECT_EQ(n, ref) << c.what;
    EXPECT_EQ(k, kLineK) << c.what;
  } else {
    EXPECT_NEAR(n, c.n, 1e-12) << c.what;
    EXPECT_NEAR(k, c.k, 1e-12) << c.what;
  }
}

// Recognised with std::isnan, since NaN compares unequal even to itself.
const double ABBE = std::nan("");

// Between points n and k are interpolated linearly in the wavelength; outside the block the
// nearest end point is used without extrapolation. At 0.58, 0.8 of the way from 0.5 to 0.6, n is
// 1.6 + 0.8 x 0.1 = 1.68 and k is 0.02 + 0.8 x 0.01 = 0.028.
TEST(NkTable, PointsInterpolationAndEnds) {
  const LookupCase cases[] = {
      {"below the table: first point", "  Glass3", 0.3, 1.5, 0.01},
      {"between first and second", "  Glass3", 0.45, 1.55, 0.015},
      {"on the second point: its values", "  Glass3", 0.5, 1.6, 0.02},
      {"on the first point", "  Glass3", 0.4, 1.5, 0.01},
      {"between second and third", "  Glass3", 0.58, 1.68, 0.028},
      {"on the last point", "  Glass3", 0.6, 1.7, 0.03},
      {"beyond the table: last point", "  Glass3", 0.7, 1.7, 0.03},
      {"a block found after many others", "    Last", 0.9, 1.9, 0.05},
  };
  for (const LookupCase& c : cases) checkLookup(c, tableAt("table"));
}

// The limit at 0 belongs to the interpolation alone; an end point is handed on as it stands in the
// table, with its sign.
TEST(NkTable, NegativeExtinction) {
  const LookupCase cases[] = {
      {"negative interpolated k becomes 0", "    NegK", 0.45, 1.55, 0.0},
      {"negative k of the first point stays", "    NegK", 0.3, 1.5, -0.01},
      {"interpolated k above 0 stays", "    NegK", 0.55, 1.65, 0.005},
  };
  for (const LookupCase& c : cases) checkLookup(c, tableAt("table"));
}

// Names are compared as eight characters, blanks and case included, so the same word shifted
// within its field is a different name. A shorter name is filled with blanks on the right, which
// makes it left-justified.
TEST(NkTable, NameMatching) {
  const LookupCase cases[] = {
      {"same name twice: the first block wins", "   Twice", 0.6, 1.1, 0.0},
      {"right-justified name matches right-justified block", "    Rjus", 0.6, 1.3, 0.001},
      {"right-justified name misses left-justified block", "    Ljus", 0.6, ABBE, 0},
      {"left-justified name matches left-justified block", "Ljus    ", 0.6, 1.4, 0.002},
      {"left-justified name misses right-justified block", "Rjus    ", 0.6, ABBE, 0},
      {"short name is padded with blanks", "Ljus", 0.6, 1.4, 0.002},
      {"case matters", "    rjus", 0.6, ABBE, 0},
      {"name not in the table", " Missing", 0.6, ABBE, 0},
      {"blank name has no table value", "        ", 0.6, ABBE, 0},
  };
  for (const LookupCase& c : cases) checkLookup(c, tableAt("table"));
}

// A block that yields no first point counts as not found, so the line's index gets the Abbe step.
// A zero wavelength further down merely ends the block, and the last point before it serves for
// longer wavelengths.
TEST(NkTable, BlocksWithoutAUsablePoint) {
  const LookupCase cases[] = {
      {"count 0: Abbe step", "   Empty", 0.6, ABBE, 0},
      {"first wavelength 0: Abbe step", " NoFirst", 0.6, ABBE, 0},
      {"wavelength 0 later: previous point", "EarlyEnd", 0.55, 1.5, 0.1},
      {"below an early-ended block: first point", "EarlyEnd", 0.3, 1.5, 0.1},
  };
  for (const LookupCase& c : cases) checkLookup(c, tableAt("table"));
}

// A zero index at the last point is a third outcome, apart from a hit and a miss: the name was
// found, so no Abbe step follows, yet the line keeps its n and k.
TEST(NkTable, LastPointWithZeroIndexKeepsLineValuesWithoutAbbeStep) {
  double n = kLineN, k = kLineK;
  MAT_NK(13, "   ZeroN", 0.6, n, k, kLineV, tableAt("table"));
  EXPECT_EQ(n, kLineN);
  EXPECT_EQ(k, kLineK);
  // Inside the block the interpolation still gives a value.
  MAT_NK(13, "   ZeroN", 0.45, n, k, kLineV, tableAt("table"));
  EXPECT_NEAR(n, 0.75, 1e-12);
  EXPECT_NEAR(k, 0.15, 1e-12);
}

// The search finds the next name line only through the line count of the block before it, so one
// wrong count shifts all later reads. A failed conversion ends the search quietly, and the
// material falls back to its line values.
TEST(NkTable, CountLargerThanTheBlock) {
  // "Long" announces 3 lines but has 2: its own lookup reads the next name
  // line as a data line, which fails, and takes the last point read; a
  // lookup of the next block consumes that name line and fails.
  const LookupCase cases[] = {
      {"own lookup ends early: previous point", "    Long", 0.55, 1.6, 0.02},
      {"own lookup still interpolates", "    Long", 0.45, 1.55, 0.015},
      {"later block is out of step: not found", "   After", 0.5, ABBE, 0},
  };
  for (const LookupCase& c : cases) checkLookup(c, tableAt("miscount_long"));
}

// The lookup trusts the count here as well: at 0.55 it returns the single announced point and does
// not see the second data line.
TEST(NkTable, CountSmallerThanTheBlock) {
  // "Short" announces 1 line but has 2: the search reads its second data
  // line as a name line, which fails.
  const LookupCase cases[] = {
      {"own lookup reads only its count", "   Short", 0.55, 1.5, 0.01},
      {"later block is out of step: not found", "   Later", 0.5, ABBE, 0},
  };
  for (const LookupCase& c : cases) checkLookup(c, tableAt("miscount_short"));
}

TEST(NkTable, ImpliedDecimalsOfDataLines) {
  // The data lines hold 4000 14000 100 and 6000 16000 300 without points.
  // Four implied decimals (qxf): 0.4 / 1.4 / 0.01 and 0.6 / 1.6 / 0.03.
  checkLookup({"F10.4: interpolated", " NoPoint", 0.5, 1.5, 0.02},
              tableAt("nopoint", qx::qxfProfile()));
  // Six implied decimals (qxr, qxb): the wavelengths are 0.004 and 0.006 um.
  for (const qx::Profile* p : {&qx::qxrProfile(), &qx::qxbProfile()}) {
    // 16000 and 300 with six implied decimals are 0.016 and 0.0003. The wavelength 0.5 lies far
    // beyond 0.006, so the last point is returned.
    checkLookup({"F10.6: beyond the table", " NoPoint", 0.5, 0.016, 0.0003},
                tableAt("nopoint", *p));
    checkLookup({"F10.6: interpolated", " NoPoint", 0.005, 0.015, 0.0002}, tableAt("nopoint", *p));
  }
}

TEST(NkTable, AbbeWeightPrecisionFollowsTheProgram) {
  // qxr and qxf round the weight to single precision, qxb keeps it.
  struct Case {
    const qx::Profile& profile;
    bool single;
  };
  for (const Case& c : {Case{qx::qxrProfile(), true}, Case{qx::qxfProfile(), true},
                        Case{qx::qxbProfile(), false}}) {
    // The name is absent from the table on purpose, since the weight is used only on the fallback
    // path. At 0.4861 the rounding of the weight is large enough to show in an exact comparison.
    double n = kLineN, k = kLineK;
    MAT_NK(13, " Missing", 0.4861, n, k, kLineV, tableAt("table", c.profile));
    EXPECT_EQ(n, abbeReference(kLineN, kLineV, 0.4861, c.single)) << c.profile.input_name;
    EXPECT_EQ(k, kLineK);
  }
  // With an Abbe number of 0 the fallback has no step either, and the line values come back
  // unchanged.
  double n = kLineN, k = kLineK;
  MAT_NK(13, " Missing", 0.4861, n, k, 0.0, tableAt("table"));
  EXPECT_EQ(n, kLineN);
  EXPECT_EQ(k, kLineK);
}

// A fresh working folder, left again at the end of the test.
class WorkingFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qx_materials_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    char buf[4096];
    // The old folder has to be stored before chdir; TearDown needs it to return.
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    old_ = buf;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // Leave the folder before removing it. rmdir takes only an empty folder, so nk.dat goes first;
    // the result of remove is ignored because some tests create no table.
    ASSERT_EQ(chdir(old_.c_str()), 0);
    std::remove((dir_ + "/nk.dat").c_str());
    rmdir(dir_.c_str());
  }
  static bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
  }
  static long size(const std::string& p) {
    struct stat st;
    // -1 for a missing file keeps it apart from an empty one, whose size is 0.
    return stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  }
  std::string dir_, old_;
};

TEST_F(WorkingFolder, MissingTableIsCreatedEmptyAndGivesLineValues) {
  ASSERT_FALSE(exists("nk.dat"));
  double n = kLineN, k = kLineK;
  // The lookup creates the missing table as a side effect and then finds no name in it, so the
  // index gets the step with the single-precision weight.
  MAT_NK(13, "   Glass", 0.4861, n, k, kLineV);
  EXPECT_TRUE(exists("nk.dat"));
  EXPECT_EQ(size("nk.dat"), 0);
  EXPECT_EQ(n, abbeReference(kLineN, kLineV, 0.4861, true));
  EXPECT_EQ(k, kLineK);
}

TEST_F(WorkingFolder, BlankNameDoesNotOpenTheTable) {
  double n = kLineN, k = kLineK;
  MAT_NK(13, "        ", 0.4861, n, k, kLineV);
  // A blank name is settled before the file is touched; otherwise the lookup would have left an
  // empty nk.dat here.
  EXPECT_FALSE(exists("nk.dat"));
  EXPECT_EQ(n, abbeReference(kLineN, kLineV, 0.4861, true));
}

TEST_F(WorkingFolder, TableInTheWorkingFolderIsUsed) {
  {
    std::ofstream f("nk.dat");
    // The name fills columns 3 to 10 and the count the next ten; data lines have three fields of
    // ten columns. 0.5 is halfway between the points, hence 1.6 and 0.02.
    f << "     Glass         2\n"
      << "    0.4000    1.5000    0.0100\n"
      << "    0.6000    1.7000    0.0300\n";
  }
  double n = kLineN, k = kLineK;
  MAT_NK(13, "   Glass", 0.5, n, k, kLineV);
  EXPECT_NEAR(n, 1.6, 1e-12);
  EXPECT_NEAR(k, 0.02, 1e-12);
}

TEST_F(WorkingFolder, WindowsLineEndsAndUnterminatedLastLine) {
  {
    std::ofstream f("nk.dat", std::ios::binary);
    f << "     Glass         2\r\n"
      << "    0.4000    1.5000    0.0100\r\n"
      << "    0.6000    1.7000    0.0300";
  }
  double n = kLineN, k = kLineK;
  // 0.9 is beyond the block, so the answer comes from its last line. It is right only if the line
  // without an end is still read and the carriage returns do not spoil the fields.
  MAT_NK(13, "   Glass", 0.9, n, k, kLineV);
  EXPECT_NEAR(n, 1.7, 1e-12);
  EXPECT_NEAR(k, 0.03, 1e-12);
}

TEST_F(WorkingFolder, CountBeyondAnIntegerIsAConversionError) {
  {
    std::ofstream f("nk.dat");
    // The ten digits fill the count field exactly but exceed 2147483647. The lookup treats this
    // like a name that was not found and does not throw.
    f << "     Glass9999999999\n"
      << "    0.4000    1.5000    0.0100\n";
  }
  double n = kLineN, k = kLineK;
  MAT_NK(13, "   Glass", 0.5, n, k, kLineV);
  EXPECT_EQ(n, abbeReference(kLineN, kLineV, 0.5, true));
  EXPECT_EQ(k, kLineK);
}

TEST_F(WorkingFolder, NegativeCountReadsNoLines) {
  // A negative count in another block skips nothing: the next line is the
  // next name line.
  {
    std::ofstream f("nk.dat");
    f << "     Other        -3\n"
      << "     Glass         1\n"
      << "    0.4000    1.5000    0.0100\n";
  }
  double n = kLineN, k = kLineK;
  MAT_NK(13, "   Glass", 0.5, n, k, kLineV);
  EXPECT_NEAR(n, 1.5, 1e-12);
  EXPECT_NEAR(k, 0.01, 1e-12);
  // The first lookup replaced n, so the line value is restored before the fallback is checked.
  n = kLineN;
  MAT_NK(13, "   Other", 0.5, n, k, kLineV);  // no first point
  EXPECT_EQ(n, abbeReference(kLineN, kLineV, 0.5, true));
}

// ---------------------------------------------------------------------------
// Name to model code

TEST(ModelCode, NameTable) {
  // In the unsigned form the minus sign is dropped from the stored name and a blank takes its
  // place, so "     -Ag" becomes "      Ag" with code 2. The signed form keeps the name and
  // returns -2. Code 13 stays positive in both.
  struct Case {
    const char* name;
    int unsigned_code;
    const char* unsigned_stored;
    int signed_code;  // the name is always kept as written
  };
  // A built-in metal needs its minus sign, exact case and right-justified position. SiO2 is the
  // exception that is also recognised without the sign, with code 1 in both forms.
  const Case cases[] = {
      {"        ", 0, "        ", 0},
      {"    SiO2", 1, "    SiO2", 1},
      {"   -SiO2", 1, "    SiO2", -1},
      {"     -Ag", 2, "      Ag", -2},
      {"     -Al", 3, "      Al", -3},
      {"     -Au", 4, "      Au", -4},
      {"     -Be", 5, "      Be", -5},
      {"     -Cr", 6, "      Cr", -6},
      {"     -Cu", 7, "      Cu", -7},
      {"     -Ni", 8, "      Ni", -8},
      {"     -Pd", 9, "      Pd", -9},
      {"     -Pt", 10, "      Pt", -10},
      {"     -Ti", 11, "      Ti", -11},
      {"      -W", 12, "       W", -12},
      // everything else goes to the table, unchanged
      {"      Ag", 13, "      Ag", 13},
      {"     -ag", 13, "     -ag", 13},
      {"-Ag     ", 13, "-Ag     ", 13},
      {"    -Ag ", 13, "    -Ag ", 13},
      {"SiO2    ", 13, "SiO2    ", 13},
      {"    sio2", 13, "    sio2", 13},
      {"    -Fe", 13, "    -Fe ", 13},
      {"     -Fe", 13, "     -Fe", 13},
      {"  --SiO2", 13, "  --SiO2", 13},
      {"   Glass", 13, "   Glass", 13},
  };
  for (const Case& c : cases) {
    std::string stored;
    EXPECT_EQ(qx::modelCode(c.name, false, stored), c.unsigned_code) << "'" << c.name << "'";
    EXPECT_EQ(stored, c.unsigned_stored) << "'" << c.name << "'";
    EXPECT_EQ(qx::modelCode(c.name, true, stored), c.signed_code) << "'" << c.name << "'";
    std::string padded = std::string(c.name) + "        ";
    // The signed call has overwritten stored, so this checks that call; names shorter than eight
    // characters are filled with blanks on the right.
    EXPECT_EQ(stored, padded.substr(0, 8)) << "'" << c.name << "'";
  }
}

TEST(ModelCode, CodeSelectsTheSameModelForEitherProgram) {
  // The magnitude of the signed code and the unsigned code give the same
  // n and k (qxf evaluates |code|).
  for (const char* name : {"   -SiO2", "     -Au", "      -W"}) {
    std::string s1, s2;
    const int cu = qx::modelCode(name, false, s1);
    const int cs = qx::modelCode(name, true, s2);
    double n1 = 0, k1 = 0, n2 = 0, k2 = 0;
    MAT_NK(cu, s1, 0.6328, n1, k1, 0.0);
    // Without std::abs the negative code would select no model, and n2 and k2 would stay 0.
    MAT_NK(std::abs(cs), s2, 0.6328, n2, k2, 0.0);
    EXPECT_EQ(n1, n2) << name;
    EXPECT_EQ(k1, k2) << name;
  }
}

}  // namespace
