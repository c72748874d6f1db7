// Map files: header and row records, whole files as the programs leave
// them, and the level scaling with its saturating conversions.
#include "map_file.h"

#include <gtest/gtest.h>

#include "temp_dir.h"
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform.h"
#include "report_records.h"

namespace {

using qxtest::TempDir;
const auto& slurp = qxtest::readFile;

namespace fs = std::filesystem;
using qx::MapForm;
using qx::MapHeader;

constexpr std::int32_t I32MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t I32MIN = std::numeric_limits<std::int32_t>::min();
const double INF = std::numeric_limits<double>::infinity();

// ---- Header records ----------------------------------------------------------

struct HeaderCase {
  const char* what;
  MapHeader h;
  MapForm form;
  const char* record;
};

TEST(MapHeader, ExactRecordsOfEachProgram) {
  const HeaderCase cases[] = {
      {"qxr, six decimals",
       {5, 12, 0.4, 1.25, -7, 123},
       MapForm::qxr(6),
       "         5        12  0.400000  1.250000        -7       123"},
      {"qxf, four decimals",
       {5, 12, 0.4, 1.25, -7, 123},
       MapForm::qxf(6),
       "         5        12    0.4000    1.2500        -7       123"},
      {"qxb, four decimals",
       {5, 12, 0.4, 1.25, -7, 123},
       MapForm::qxb(),
       "         5        12    0.4000    1.2500        -7       123"},
      {"one value per row: extent 0.000000",
       {1, 40, 0.0, 2.0, -10, 0},
       MapForm::qxr(6),
       "         1        40  0.000000  2.000000       -10         0"},
      {"base starting value fills its field",
       {3, 3, 1.0, 1.0, 0, qx::LEVEL_BASE_START},
       MapForm::qxr(6),
       "         3         3  1.000000  1.000000         01410065408"},
      {"qxr extent of 1000 um is too wide",
       {64, 10, 1000.0, 999.9999994, 0, 0},
       MapForm::qxr(6),
       "        64        10**********999.999999         0         0"},
      {"qxf extent of 100000 um is too wide",
       {64, 10, 100000.0, 99999.99994, 0, 0},
       MapForm::qxf(6),
       "        64        10**********99999.9999         0         0"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qx::mapHeaderRecord(c.h, c.form), c.record);
    EXPECT_EQ(std::string(c.record).size(), 60u);
  }
}

TEST(MapRow, MinimalWidthIntegersEachAfterOneBlank) {
  const std::int32_t v[] = {0, 15, -3, 1000000, I32MAX, I32MIN};
  std::string s;
  qx::appendMapRowRecord(s, v, 6);
  EXPECT_EQ(s, " 0 15 -3 1000000 2147483647 -2147483648");
  std::string one;
  qx::appendMapRowRecord(one, v + 1, 1);
  EXPECT_EQ(one, " 15");
}

// ---- Files -------------------------------------------------------------------

TEST(MapFile, VerticalMapWrittenHeaderThenRowByRowThenEndMark) {
  TempDir dir;
  const std::string path = dir.file("i_xz.out");
  qx::platform::emptyFile(path);  // the output reset creates the file
  const MapForm form = MapForm::qxr(6);
  qx::appendMapHeader(path, {3, 2, 0.2, 0.5, -6, -12}, form);
  qx::appendMapRow(path, std::vector<std::int32_t>{0, 7, 123});
  qx::appendMapRowOf(path, 3, [](long k) { return static_cast<std::int32_t>(10 * k); });
  qx::appendEndMark(path);
  EXPECT_EQ(slurp(path),
            "         3         2  0.200000  0.500000        -6       -12\n"
            " 0 7 123\n"
            " 0 10 20\n"
            " c\n");
}

TEST(MapFile, XyBlocksAppendedWholeInFourDecimalForm) {
  TempDir dir;
  const std::string path = dir.file("m_xy.out");
  qx::platform::emptyFile(path);
  const MapForm form = MapForm::qxb();
  const std::int32_t first[] = {1, 1, 2, 2, 2, 1};  // 3 values per row, 2 rows
  qx::appendMapBlock(path, {3, 2, 0.5, 0.25, 0, 0}, form, first);
  // The second block from a function of (value, row): material 4 on the
  // diagonal, 3 elsewhere.
  qx::appendMapBlockOf(path, {2, 2, 0.25, 0.25, 0, 0}, form,
                       [](long a, long b) { return a == b ? 4 : 3; });
  qx::appendEndMark(path);
  EXPECT_EQ(slurp(path),
            "         3         2    0.5000    0.2500         0         0\n"
            " 1 1 2\n"
            " 2 2 1\n"
            "         2         2    0.2500    0.2500         0         0\n"
            " 4 3\n"
            " 3 4\n"
            " c\n");
}

TEST(MapFile, EveryWriteToAMissingFileIsARunTimeError) {
  TempDir dir;
  const std::string path = dir.file("a_yz.out");
  const std::int32_t v[] = {1};
  EXPECT_THROW(qx::appendMapHeader(path, {1, 1, 0, 0, 0, 0}, MapForm::qxr(6)), qx::RunTimeError);
  EXPECT_THROW(qx::appendMapRow(path, v, 1), qx::RunTimeError);
  EXPECT_THROW(qx::appendMapBlock(path, {1, 1, 0, 0, 0, 0}, MapForm::qxr(6), v), qx::RunTimeError);
  EXPECT_FALSE(fs::exists(path)) << "a failed append must not create the file";
}

TEST(MapFile, NamesOfThe25Files) {
  EXPECT_EQ(qx::mapFileName('i', qx::MapPlane::XZ), "i_xz.out");
  EXPECT_EQ(qx::mapFileName('a', qx::MapPlane::YZ), "a_yz.out");
  EXPECT_EQ(qx::mapFileName('m', qx::MapPlane::XY), "m_xy.out");
  EXPECT_EQ(qx::mapFileName('n', qx::MapPlane::Z045), "n_z045.out");
  EXPECT_EQ(qx::mapFileName('k', qx::MapPlane::Z135), "k_z135.out");
}

// ---- Level scaling -------------------------------------------------------------

TEST(LevelScaling, ExponentFromTheSpan) {
  struct Case {
    double span;
    int digits;
    int e;
  };
  const Case cases[] = {
      {2500.0, 6, 3},
      {0.5, 6, 6},
      {3.7e-4, 6, 9},  // log10 truncated toward zero
      {0.1000001, 6, 6},
      {9.999, 6, 6},
      {10.0, 6, 5},  // (0.1, 10) keeps DIGITS
      {0.96, 6, 6},
      {0.0, 6, 0},
      {-2e10, 6, 0},  // constant or empty map
      {9.9e-21, 6, 0},
      {1e-20, 6, 26},                // the small-span guard
      {1.0, 40, qx::LEVEL_EXP_MAX},  // huge DIGITS clamps
      {1e300, 6, qx::LEVEL_EXP_MIN},
      {INF, 6, qx::LEVEL_EXP_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    EXPECT_EQ(qx::levelExponent(c.span, c.digits), c.e);
  }
  // A NaN span (a source power of 0 upstream) still gives a defined
  // exponent.
  EXPECT_EQ(qx::levelExponent(std::nan(""), 6), 6);
}

TEST(LevelScaling, PeakExponentHasNoGuardButStaysInRange) {
  EXPECT_EQ(qx::peakExponent(2500.0, 6), 3);
  EXPECT_EQ(qx::peakExponent(1e-30, 6), 36);
  EXPECT_EQ(qx::peakExponent(0.0, 6), qx::LEVEL_EXP_MAX);  // log10(0) = -inf
}

TEST(LevelScaling, SinglePrecisionPowersOfTen) {
  for (int e = 0; e <= 10; ++e) EXPECT_EQ(qx::powerOfTen(e), std::pow(10.0, e)) << e;
  EXPECT_EQ(qx::powerOfTen(11), 99999997952.0);
  EXPECT_EQ(qx::powerOfTen(-1), static_cast<double>(0.1f));
  EXPECT_EQ(qx::powerOfTen(38), static_cast<double>(1e38f));
  // Beyond single precision the power clamps: finite above, normal below.
  EXPECT_EQ(qx::powerOfTen(39), qx::powerOfTen(38));
  EXPECT_EQ(qx::powerOfTen(1000), qx::powerOfTen(38));
  EXPECT_TRUE(std::isfinite(qx::powerOfTen(1000)));
  EXPECT_EQ(qx::powerOfTen(-50), qx::powerOfTen(-37));
  EXPECT_GE(qx::powerOfTen(-50), static_cast<double>(std::numeric_limits<float>::min()));
}

TEST(LevelScaling, SaturatingTruncation) {
  struct Case {
    double x;
    std::int32_t level;
  };
  const Case cases[] = {
      {2.5, 2},
      {-3.7, -3},
      {-0.9, 0},
      {2147483647.9, I32MAX},
      {3e9, I32MAX},
      {INF, I32MAX},
      {-2147483648.5, I32MIN},
      {-3e9, I32MIN},
      {-INF, I32MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(qx::truncLevel(c.x), c.level) << c.x;
  EXPECT_EQ(qx::truncLevel(std::nan("")), 0);
  // trunc(x - L0), not trunc(x) - L0.
  EXPECT_EQ(qx::writtenLevel(-5.3, -7), 1);
  EXPECT_EQ(qx::writtenLevel(-3.7, -3), 0);
  EXPECT_EQ(qx::writtenLevel(2.5, -3), 5);
  // A level far from the base saturates instead of wrapping.
  EXPECT_EQ(qx::writtenLevel(2e9, -2000000000), I32MAX);
}

// The whole level rule on a small absorption plane: values -0.37, 0.02 and
// 0.59 with DIGITS = 6 span 0.96, so E = 6, s = 1e6, the base is -370000
// and the levels are 0, 390000 and 960000; reading back (level + L0) x
// 10^-E gives the values to within one level.
TEST(LevelScaling, WorkedAbsorptionPlane) {
  const double v[] = {-0.37, 0.02, 0.59};
  double vmax = -1e10;
  float vmin = 1e10f;
  for (double x : v) {
    vmax = std::max(vmax, x);
    if (x < static_cast<double>(vmin)) vmin = static_cast<float>(x);
  }
  const int e = qx::levelExponent(vmax - static_cast<double>(vmin), 6);
  ASSERT_EQ(e, 6);
  const double s = qx::powerOfTen(e);
  std::int32_t base = qx::LEVEL_BASE_START;
  for (double x : v) base = std::min(base, qx::scaledLevel(x, s));
  EXPECT_EQ(base, -370000);
  const std::int32_t expect[] = {0, 390000, 960000};
  for (int i = 0; i < 3; ++i) {
    const std::int32_t level = qx::writtenLevel(v[i] * s, base);
    EXPECT_EQ(level, expect[i]);
    EXPECT_NEAR((level + base) * std::pow(10.0, -e), v[i], 1e-6);
  }
}

// Values all far above 1e10 keep the start value as their base.
TEST(LevelScaling, BaseStaysAtItsStartValueForLargeLevels) {
  const double s = qx::powerOfTen(qx::levelExponent(0.5, 9));  // 1e9
  std::int32_t base = qx::LEVEL_BASE_START;
  for (double x : {1.5, 1.75, 2.0}) base = std::min(base, qx::scaledLevel(x, s));
  EXPECT_EQ(base, qx::LEVEL_BASE_START);
}

TEST(IndexMaps, FactorAndExponentOfEachProgram) {
  // qxr and qxf follow DIGITS, qxb keeps 10000.
  EXPECT_EQ(MapForm::qxr(6).index_exponent, 6);
  EXPECT_EQ(MapForm::qxr(6).indexLevel(1.5), 1500000);
  EXPECT_EQ(MapForm::qxr(6).indexLevel(0.05), 50000);
  EXPECT_EQ(MapForm::qxf(8).indexLevel(1.45), 145000000);
  EXPECT_EQ(MapForm::qxb().index_exponent, 4);
  EXPECT_EQ(MapForm::qxb().indexLevel(1.5), 15000);
  EXPECT_EQ(MapForm::qxb().indexLevel(0.05), 500);
  // n = 2.5 with DIGITS = 9 reaches 2^31: the level saturates.
  EXPECT_EQ(MapForm::qxr(9).indexLevel(2.5), I32MAX);
  // A digits value beyond single precision clamps the exponent, and the
  // header exponent with it.
  EXPECT_EQ(MapForm::qxr(45).index_exponent, qx::LEVEL_EXP_MAX);
}

}  // namespace
