// The result phase of qxf: level scaling of the final maps, plane
// selection, diagonal sampling, the reduction of the monitor series, the
// closing rows, material table and balance line, the continuous-wave far
// field, the flow files and the end records.
#include "qxf_testing.h"

#include <cmath>
#include <filesystem>
#include <map>

#include "loop_hooks.h"
#include "platform.h"
#include "results.h"

using namespace qxftest;
namespace fs = std::filesystem;

namespace {

struct Block {
  std::string header;
  std::vector<std::vector<long long>> rows;
};

// The blocks of a map file and whether it ends with the end record.
std::vector<Block> blocksOf(const std::string& path, bool* ended = nullptr) {
  const std::vector<std::string> lines = readLines(path);
  std::vector<Block> out;
  std::size_t q = 0;
  if (ended) *ended = !lines.empty() && lines.back() == " c";
  while (q < lines.size() && lines[q] != " c") {
    Block b;
    b.header = lines[q++];
    const long n2 = std::stol(b.header.substr(10, 10));
    for (long r = 0; r < n2 && q < lines.size(); ++r, ++q) {
      std::istringstream in(lines[q]);
      std::vector<long long> row;
      long long v;
      while (in >> v) row.push_back(v);
      b.rows.push_back(row);
    }
    out.push_back(b);
  }
  return out;
}

long headerField(const Block& b, int k) {
  return std::stol(b.header.substr(static_cast<std::size_t>(10 * k), 10));
}

}  // namespace

// ---- Level scaling -----------------------------------------------------------

TEST(QxfFinalMaps, LevelScalingCases) {
  struct Case {
    const char* what;
    std::vector<double> v;
    int digits;
    int E;
    std::int32_t L0;
    std::vector<std::int32_t> levels;
  };
  const Case cases[] = {
      {"all zero", {0, 0, 0}, 6, 0, 0, {0, 0, 0}},
      {"constant negative", {-2.5, -2.5}, 6, 0, -2, {0, 0}},
      {"worked example", {-0.37, 0.02, 0.59}, 6, 6, -370000, {0, 390000, 960000}},
      {"worked example scaled by 1e-5",
       {-3.7e-6, 2.0e-7, 5.9e-6},
       6,
       11,
       -370000 + 1,
       {0, 390000 - 2, 960000 - 2}},
      {"spread 2000", {0, 2000}, 6, 3, 0, {0, 2000000}},
      {"spread 0.05", {0, 0.05}, 6, 7, 0, {0, 500000}},
      {"spread 1e-20 takes the logarithm", {0, 1e-20}, 6, 26, 0, {0, 1000000}},
      {"spread below 1e-20", {0, 0.9e-20}, 6, 0, 0, {0, 0}},
      {"level base capped",
       {1.5, 2.0},
       9,
       9,
       1410065408,
       {1500000000 - 1410065408, 2000000000 - 1410065408}},
      {"levels saturate", {1e9, 1e9 + 1}, 5, 5, 1410065408, {2147483647, 2147483647}},
      {"values above 1e10 keep the minimum 1e10", {1e12, 1e12 + 1}, 5, -6, 999999, {0, 0}},
      {"empty plane", {}, 6, 0, 1410065408, {}},
  };
  for (const Case& c : cases) {
    const qxf::PlaneLevels p =
        qxf::planeLevels(c.v, static_cast<long>(c.v.size()), c.v.empty() ? 0 : 1, c.digits);
    EXPECT_EQ(p.E, c.E) << c.what;
    EXPECT_EQ(p.L0, c.L0) << c.what;
    EXPECT_EQ(p.levels, c.levels) << c.what;
  }
}

// A block as written: header fields and one row per record.
TEST(QxfFinalMaps, BlockRecordLayout) {
  TempDir d;
  const std::string path = d.file("a_xz.out");
  qx::platform::emptyFile(path);
  qxf::appendLevelBlock(path, {-0.37, 0.02, 0.59, 0.0, 0.1, 0.2}, 3, 2, 0.04, 123456.0, 6);
  EXPECT_EQ(readFile(path),
            "         3         2    0.0400**********        -6   -370000\n"
            " 0 390000 960000\n"
            " 370000 470000 570000\n");
}

// ---- Reduction of the series ---------------------------------------------------

namespace {

qxf::Monitors seriesOf(int NSTEP, int NMAT) {
  qxf::Monitors mo;
  const qx::Range steps(0, NSTEP);
  for (auto* a : {&mo.STAB_T, &mo.EREG_T, &mo.AMPIN_T, &mo.EIN_T}) a->allocate(steps);
  mo.HIST.allocate(steps, qx::Range(0, 6));
  mo.HISTM.allocate(steps, qx::Range(0, 6), qx::Range(0, NMAT));
  mo.MONAVG.allocate(qx::Range(1, NMAT), qx::Range(0, 6));
  mo.MONLIST.allocate(qx::Range(1, NMAT));
  return mo;
}

}  // namespace

TEST(QxfClosingTables, ContinuousWaveMeansOverTheLastPeriod) {
  struct Case {
    int NSTEP, NPER;
    double ein;  // expected EIN_T(0) with EIN_T(i) = i
  };
  // NSTEP = 2 NPER + 3: steps NPER + 4 .. 2 NPER + 3; a run shorter than a
  // period: all its steps over NPER.
  for (const Case& c : {Case{11, 4, (8 + 9 + 10 + 11) / 4.0}, Case{3, 4, (1 + 2 + 3) / 4.0},
                        Case{4, 4, 10 / 4.0}}) {
    qxf::Monitors mo = seriesOf(c.NSTEP, 3);
    mo.NMON = 1;
    mo.MONLIST(1) = 3;
    for (int i = 1; i <= c.NSTEP; ++i) {
      mo.EIN_T(i) = i;
      mo.EREG_T(i) = 2 * i;
      mo.STAB_T(i) = 0.3;
      for (int q = 0; q <= 6; ++q) {
        mo.HIST(i, q) = q * i;
        mo.HISTM(i, q, 3) = -q * i;
        mo.HISTM(i, q, 2) = 99;  // not monitored
      }
    }
    qxf::reduceSeries(mo, 0, c.NSTEP, c.NPER);
    EXPECT_DOUBLE_EQ(mo.EIN_T(0), c.ein) << c.NSTEP;
    EXPECT_DOUBLE_EQ(mo.EREG_T(0), 2 * c.ein);
    EXPECT_DOUBLE_EQ(mo.HIST(0, 6), 6 * c.ein);
    EXPECT_DOUBLE_EQ(mo.HISTM(0, 4, 3), -4 * c.ein);
    EXPECT_EQ(mo.HISTM(0, 4, 2), 0.0);
    if (c.NSTEP >= c.NPER) {
      EXPECT_LT(mo.STAB_T(0), 1e-7);  // a constant stability value: 0.000000
    }
  }
  // Stability value alternating +-1 over the last period: spread 1.
  qxf::Monitors mo = seriesOf(8, 1);
  for (int i = 1; i <= 8; ++i) mo.STAB_T(i) = i % 2 ? 1 : -1;
  qxf::reduceSeries(mo, 0, 8, 4);
  EXPECT_DOUBLE_EQ(mo.STAB_T(0), 1.0);
}

TEST(QxfClosingTables, PulseSumsAllStepsAndKeepsTheLastStability) {
  qxf::Monitors mo = seriesOf(5, 1);
  mo.NMON = 1;
  mo.MONLIST(1) = 1;
  for (int i = 1; i <= 5; ++i) {
    mo.EIN_T(i) = i;
    mo.STAB_T(i) = 0.1 * i;
    mo.HIST(i, 5) = 1;
    mo.HISTM(i, 0, 1) = 2;
  }
  qxf::reduceSeries(mo, 3, 5, 4);
  EXPECT_DOUBLE_EQ(mo.EIN_T(0), 15);
  EXPECT_DOUBLE_EQ(mo.HIST(0, 5), 5);
  EXPECT_DOUBLE_EQ(mo.HISTM(0, 0, 1), 10);
  EXPECT_DOUBLE_EQ(mo.STAB_T(0), 0.5);
  EXPECT_EQ(qxf::balanceNorm(0.0), 1.0);
  EXPECT_EQ(qxf::balanceNorm(-4.0), 4.0);
}

// ---- Closing rows, material table, balance line ---------------------------

namespace {

// Entry 0 of the series as the reduction leaves it; materials 2 and 5
// monitored when mons is set.
qxf::Monitors closingSeries(bool mons) {
  qxf::Monitors mo = seriesOf(1, 5);
  mo.STAB_T(0) = 0.25;
  mo.EREG_T(0) = 0.5;
  mo.EIN_T(0) = 2;
  const double hist[7] = {1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  for (int c = 0; c <= 6; ++c) mo.HIST(0, c) = hist[c];
  mo.BAL_NORM = 2;
  if (mons) {
    mo.NMON = 2;
    mo.MONLIST(1) = 2;
    mo.MONLIST(2) = 5;
    const double m1[7] = {0.2, 0.02, 0.04, 0.7, 0.7, 0.06, 0.08};
    const double m2[7] = {1.0, 0.5, 0.25, 0.7, 0.7, 0.125, 0.0625};
    for (int c = 0; c <= 6; ++c) {
      mo.MONAVG(1, c) = m1[c];
      mo.MONAVG(2, c) = m2[c];
    }
  }
  return mo;
}

const std::string SP22(22, ' '), SP24(24, ' ');

}  // namespace

TEST(QxfClosingTables, ClosingRowsByModelAndMonitoredMaterials) {
  struct Case {
    const char* what;
    qxf::Model m;
    bool mons;
    std::string a, t, b;
  };
  const std::string lead = "   Last Cycle Average  0.250000  5.00E-01  2.00E+00";
  const std::string leadB = SP24 + "   2.000000E+00 *  1.000000";
  const std::string t2 = SP22 + "Stability Region_En  Input_En  Outflow_B";
  const Case cases[] = {
      {"3-D", qxf::Model::D3, false,
       lead + "  1.00E+00   1.00E-01  2.00E-01  3.00E-01  4.00E-01  5.00E-01  6.00E-01",
       t2 + "      B_-x      B_+x      B_-y      B_+y      B_-z      B_+z",
       leadB + "   0.500000  0.050000  0.100000  0.150000  0.200000  0.250000  0.300000"},
      {"x-z", qxf::Model::XZ, false, lead + "   1.00E+00  1.00E-01  2.00E-01  5.00E-01  6.00E-01",
       t2 + "      B_-x      B_+x      B_-z      B_+z",
       leadB + "  0.500000   0.050000  0.100000  0.250000  0.300000"},
      {"y-z", qxf::Model::YZ, false, lead + "   1.00E+00  3.00E-01  4.00E-01  5.00E-01  6.00E-01",
       t2 + "      B_-y      B_+y      B_-z      B_+z",
       leadB + "   0.500000  0.150000  0.200000  0.250000  0.300000"},
      {"x-z, materials 2 and 5", qxf::Model::XZ, true,
       lead + "   1.00E+00  1.00E-01  2.00E-01  5.00E-01  6.00E-01" + " " + "   " +
           "  2.00E-01  2.00E-02  4.00E-02  6.00E-02  8.00E-02" + "   " +
           "  1.00E+00  5.00E-01  2.50E-01  1.25E-01  6.25E-02",
       t2 +
           "      B_-x      B_+x      B_-z      B_+z  Absorbed_M02    M02_-x    M02_+x    M02_-z    M02_+z"
           " Absorbed_M05    M05_-x    M05_+x    M05_-z    M05_+z",
       leadB + "   0.500000  0.050000  0.100000  0.250000  0.300000" + " " + "   " +
           "  0.100000  0.010000  0.020000  0.030000  0.040000" + "   " +
           "  0.500000  0.250000  0.125000  0.062500  0.031250"},
      {"3-D, materials 2 and 5", qxf::Model::D3, true,
       lead + "   1.00E+00  1.00E-01  2.00E-01  3.00E-01  4.00E-01  5.00E-01  6.00E-01" + " " +
           "   " + "  2.00E-01  2.00E-02  4.00E-02  7.00E-01  7.00E-01  6.00E-02  8.00E-02" +
           "   " + "  1.00E+00  5.00E-01  2.50E-01  7.00E-01  7.00E-01  1.25E-01  6.25E-02",
       t2 + "      B_-x      B_+x      B_-y      B_+y      B_-z      B_+z"
            "  Absorbed_M02    M02_-x    M02_+x    M02_-y    M02_+y    M02_-z    M02_+z"
            " Absorbed_M05    M05_-x    M05_+x    M05_-y    M05_+y    M05_-z    M05_+z",
       leadB + "  0.500000   0.050000  0.100000  0.150000  0.200000  0.250000  0.300000" + " " +
           "   " + "  0.100000  0.010000  0.020000  0.350000  0.350000  0.030000  0.040000" +
           "   " + "  0.500000  0.250000  0.125000  0.350000  0.350000  0.062500  0.031250"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> rows = qxf::closingRows(c.m, closingSeries(c.mons));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], c.a) << c.what;
    EXPECT_EQ(rows[1], c.t) << c.what;
    EXPECT_EQ(rows[2], c.b) << c.what;
    const std::size_t width = (c.m == qxf::Model::D3 ? 122 : 102) +
                              (c.mons ? 1 + 2 * (c.m == qxf::Model::D3 ? 73 : 53) : 0);
    for (const std::string& r : rows) EXPECT_EQ(r.size(), width) << c.what << "\n" << r;
  }
}

namespace {

// A prepared run of two used and reported materials (1 and 2) in the x-z,
// y-z or three-dimensional model, its series set for a pulse of two steps.
struct TablesRun : SetupRun {
  explicit TablesRun(qxf::Model m, bool two_materials) : SetupRun(input(m, two_materials)) {
    run("monitor_start");
    s.set.WAVE_KIND = 1;
    s.set.NSTEP = 2;
    qxf::Monitors& mo = s.mon;
    for (int i = 0; i <= 2; ++i) {
      mo.STAB_T(i) = mo.EREG_T(i) = mo.EIN_T(i) = 0;
      for (int c = 0; c <= 6; ++c)
        for (int q = 0; q <= s.media.st.NMAT; ++q) mo.HISTM(i, c, q) = 0;
      for (int c = 0; c <= 6; ++c) mo.HIST(i, c) = 0;
    }
    // Zero input: fractions are the raw values.
    mo.HIST(1, 5) = 0.25;
    mo.HIST(2, 6) = 0.5;
    mo.HIST(2, 0) = 0.75;
    mo.HISTM(1, 0, 1) = 0.125;
    mo.HISTM(2, 6, 2) = -0.0625;
  }
  static std::string input(qxf::Model m, bool two) {
    Header h;
    h.WDX = m == qxf::Model::YZ ? 0 : 0.08;
    h.WDY = m == qxf::Model::XZ ? 0 : 0.08;
    h.NPML = 2;
    std::vector<std::string> mats = {material("", 1.5, 0, 0, two ? 1 : 0),
                                     material("", 2.0, 0.1, 0, two ? 1 : 0)};
    return qxfDat(h, mats, {}, {layer(1, 0.04), layer(2, 0.04)});
  }
};

}  // namespace

TEST(QxfClosingTables, MaterialTableAndBalanceLineByteForByte) {
  struct Case {
    qxf::Model m;
    bool two;
    std::vector<std::string> table;
    std::string head, values;
  };
  const std::string H = " Transmitted   Reflected    Absorbed       Total";
  const std::string V = "  5.0000E-01  2.5000E-01 -7.5000E-01  0.0000E+00";
  const std::string Z = "  0.0000E+00";
  const std::string z = "  0.000000";
  const std::string row1 =
      "            n(01)=1.50000  k(01)=0.00000" + std::string(12, ' ') + "  0.125000";
  const std::string row2 =
      "            n(02)=2.00000  k(02)=0.10000" + std::string(12, ' ') + "  0.000000";
  const Case cases[] = {
      {qxf::Model::XZ, false, {}, H, V},
      {qxf::Model::YZ, false, {}, H, V},
      {qxf::Model::D3, false, {}, H, V},
      {qxf::Model::XZ,
       true,
       {"",
        "                  n              k          Name    Absorbed_M      M_-x      M_+x      M_-z      M_+z",
        row1 + z + z + z + z, row2 + z + z + z + " -0.062500"},
       H + " Absorbed_M01      M01_-x      M01_+x      M01_-z      M01_+z Absorbed_M02      M02_-x      M02_+x      M02_-z      M02_+z",
       V + "   1.2500E-01" + Z + Z + Z + Z + "   0.0000E+00" + Z + Z + Z + " -6.2500E-02"},
      {qxf::Model::YZ,
       true,
       {"",
        "                  n              k          Name    Absorbed_M      M_-y      M_+y      M_-z      M_+z",
        row1 + z + z + z + z, row2 + z + z + z + " -0.062500"},
       H + " Absorbed_M01      M01_-y      M01_+y      M01_-z      M01_+z Absorbed_M02      M02_-y      M02_+y      M02_-z      M02_+z",
       V + "   1.2500E-01" + Z + Z + Z + Z + "   0.0000E+00" + Z + Z + Z + " -6.2500E-02"},
      {qxf::Model::D3,
       true,
       {"",
        "                  n              k          Name    Absorbed_M      M_-x      M_+x      M_-y      M_+y      M_-z      M_+z",
        row1 + z + z + z + z + z + z, row2 + z + z + z + z + z + " -0.062500"},
       H + " Absorbed_M01      M01_-x      M01_+x      M01_-y      M01_+y      M01_-z      M01_+z"
           " Absorbed_M02      M02_-x      M02_+x      M02_-y      M02_+y      M02_-z      M02_+z",
       V + "   1.2500E-01" + Z + Z + Z + Z + Z + Z + "   0.0000E+00" + Z + Z + Z + Z + Z +
           " -6.2500E-02"},
  };
  for (const Case& c : cases) {
    TablesRun r(c.m, c.two);
    ASSERT_EQ(r.s.grid.model(), c.m);
    ASSERT_EQ(r.s.mon.NMON, c.two ? 2 : 0);
    const std::size_t before = r.console.str().size();
    qxf::BALANCE_TABLES(r.s);
    qxf::SUMMARY(r.s);
    EXPECT_EQ(r.s.mon.BAL_NORM, 1.0);
    std::vector<std::string> want = {"", "", ""};  // the three closing rows, checked above
    for (const std::string& l : c.table) want.push_back(l);
    want.push_back("");
    want.push_back(c.head);
    want.push_back(c.values);
    std::istringstream in(r.console.str().substr(before));
    std::vector<std::string> got;
    for (std::string l; std::getline(in, l);) got.push_back(l);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got[2].substr(0, 41), std::string(24, ' ') + "   0.000000E+00 *");
    for (std::size_t q = 3; q < want.size(); ++q) EXPECT_EQ(got[q], want[q]) << q;
    EXPECT_EQ(r.file("qxf1.out"), c.head + "\n" + c.values + "\n");
    // The report has the same lines without the empty line before the balance.
    const std::string rep = r.file("qxf.out");
    EXPECT_NE(rep.find(got[got.size() - 4] + "\n" + c.head + "\n" + c.values + "\n"),
              std::string::npos);
  }
}

// ---- Continuous-wave far field ------------------------------------------------

namespace {

// A transform grid of NFX x NFY points over a region box wider than it,
// the origin node (IC, JC) in the box, the plane filled by value(x, y).
struct FarCase {
  qxf::QxfState s;
  qx::FArray<qxf::cplx, 2> plane;
  qx::Transform2D plan;
  template <class ValueOf>
  FarCase(qxf::Model m, int NFX, int NFY, ValueOf&& value) {
    qxf::Grid& g = s.grid;
    g.MODE_XZ = m == qxf::Model::XZ ? 1 : 20;
    g.MODE_YZ = m == qxf::Model::YZ ? 1 : 20;
    g.DX = g.DY = 0.1e-6;
    const bool x = m != qxf::Model::YZ, y = m != qxf::Model::XZ;
    g.RX0 = x ? 0 : 1;
    g.RX1 = x ? 40 : 1;
    g.IC = x ? 20 : 1;
    g.RY0 = y ? 0 : 1;
    g.RY1 = y ? 40 : 1;
    g.JC = y ? 17 : 1;
    s.far.NFX = NFX;
    s.far.NFY = NFY;
    s.far.FARFFT.allocate(NFX, NFY);
    s.far.FARFFT_W.allocate(NFX, NFY);
    plane.allocate(qx::Range(g.RX0, g.RX1), qx::Range(g.RY0, g.RY1));
    for (int j = g.RY0; j <= g.RY1; ++j)
      for (int i = g.RX0; i <= g.RX1; ++i) plane(i, j) = value(i, j);
    if (NFX > 0 && NFY > 0) plan = qx::Transform2D::plan(s.far.FARFFT, qx::Transform2D::Backward);
  }
  qxf::FarBlock block(double n = 1.0) {
    return qxf::farFieldBlock(s.grid.model(), s.grid, 0.6e-6, 7, n, plane, s.far, plan);
  }
};

const double TWO_PI = 2 * 3.14159265358979323846;

}  // namespace

// A uniform plane has only the zero order; a plane tilted by p orders
// (phase exp(-i 2 pi p x / N)) only order p.  16 points: |sum|^2 / 16 = 16,
// EXP_I = 7 - trunc(log10 16) = 6.  Window: DFX = 0.6 / 16 / 0.1 = 0.375,
// trunc(1 / 0.375) + 1 = 3 orders on each side.
TEST(QxfCwFarField, UniformAndTiltedPlanes) {
  struct Case {
    const char* what;
    qxf::Model m;
    int px, py;
  };
  for (const Case& c :
       {Case{"x-z uniform", qxf::Model::XZ, 0, 0}, Case{"x-z tilted", qxf::Model::XZ, 2, 0},
        Case{"y-z tilted", qxf::Model::YZ, 0, -3}, Case{"3-D uniform", qxf::Model::D3, 0, 0},
        Case{"3-D tilted", qxf::Model::D3, 1, -2}}) {
    const int NFX = c.m == qxf::Model::YZ ? 1 : 16, NFY = c.m == qxf::Model::XZ ? 1 : 16;
    FarCase f(c.m, NFX, NFY, [&](int x, int y) {
      return std::polar(1.0, -TWO_PI * (c.px * x / 16.0 + c.py * y / 16.0));
    });
    const qxf::FarBlock b = f.block();
    EXPECT_EQ(b.EXP_I, c.m == qxf::Model::D3 ? 5 : 6) << c.what;  // 3-D: |256|^2 / 256 = 256
    const long wx = c.m == qxf::Model::YZ ? 2 : 7, wy = c.m == qxf::Model::XZ ? 2 : 7;
    ASSERT_EQ(b.n1, wx) << c.what;
    ASSERT_EQ(b.n2, wy) << c.what;
    const std::int32_t peak = c.m == qxf::Model::D3 ? 25600000 : 16000000;
    for (long r = 0; r < b.n2; ++r)
      for (long a = 0; a < b.n1; ++a) {
        const bool at_x = c.m == qxf::Model::YZ || a == 3 + c.px;
        const bool at_y = c.m == qxf::Model::XZ || r == 3 + c.py;
        // The peak up to the last digit (the tilted phases are rounded).
        EXPECT_NEAR(b.levels[static_cast<std::size_t>(r * b.n1 + a)], at_x && at_y ? peak : 0, 1)
            << c.what << " a=" << a << " r=" << r;
      }
  }
}

TEST(QxfCwFarField, BlockTextsAndDegenerateGrids) {
  // Two-line x-z block, rows of two values in y-z.
  FarCase xz(qxf::Model::XZ, 16, 1, [](int, int) { return qxf::cplx(1, 0); });
  EXPECT_EQ(qxf::farBlockText(qxf::Model::XZ, xz.block()),
            "         7         2       2.0       2.0        -6         0\n"
            " 0 0 0 16000000 0 0 0\n"
            " 0 0 0 16000000 0 0 0");
  FarCase yz(qxf::Model::YZ, 1, 16, [](int, int) { return qxf::cplx(1, 0); });
  const qxf::FarBlock by = yz.block();
  EXPECT_EQ(qxf::farBlockText(qxf::Model::YZ, by),
            "         2         7       2.0       2.0        -6         0\n"
            " 0 0\n 0 0\n 0 0\n 16000000 16000000\n 0 0\n 0 0\n 0 0");
  // A plane without field: exponent 0, all levels 0.
  FarCase none(qxf::Model::XZ, 16, 1, [](int, int) { return qxf::cplx(0, 0); });
  EXPECT_EQ(qxf::farBlockText(qxf::Model::XZ, none.block()),
            "         7         2       2.0       2.0         0         0\n"
            " 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0");
  // Power but a zero window: two points +1, -1 have a zero order of exactly
  // 0, and the window of two points holds that order alone.  Exponent 0.
  FarCase nyq(qxf::Model::XZ, 2, 1, [](int x, int) { return qxf::cplx(x % 2 ? -1 : 1, 0); });
  const qxf::FarBlock bn = nyq.block();
  EXPECT_EQ(bn.EXP_I, 0);
  EXPECT_EQ(bn.n1, 1);
  EXPECT_EQ(bn.levels, (std::vector<std::int32_t>{0, 0}));
  // A high index opens the window up to the grid: orders -7..7 of the 16
  // (order 8 would lie beyond the last point).
  const qxf::FarBlock wide = xz.block(20.0);
  EXPECT_EQ(wide.n1, 15);
  EXPECT_EQ(wide.levels[7], 16000000);
  // An empty transform grid: a valid empty block.
  FarCase empty(qxf::Model::XZ, 0, 1, [](int, int) { return qxf::cplx(1, 0); });
  const qxf::FarBlock be = empty.block();
  EXPECT_EQ(qxf::farBlockText(qxf::Model::XZ, be),
            "         0         0       2.0       2.0         0         0");
}

// ---- Flow files ------------------------------------------------------------------

namespace {

struct FlowCase {
  TempDir dir{"qxf_flow"};
  qxf::QxfState s;
  FlowCase(qxf::Model m, std::vector<int> mons, int NSTEP, int NLAM) {
    s.ctl.dir = dir.path();
    s.grid.MODE_XZ = m == qxf::Model::XZ ? 1 : 20;
    s.grid.MODE_YZ = m == qxf::Model::YZ ? 1 : 20;
    s.set.NSTEP = NSTEP;
    s.set.NLAM = NLAM;
    s.set.LAMBDA = 0.5e-6;
    s.set.LAM0 = 0.4e-6;
    s.set.DLAM = 0.1e-6;
    qxf::Monitors& mo = s.mon;
    mo.MONLIST.allocate(qx::Range(1, 5));
    mo.NMON = static_cast<int>(mons.size());
    for (std::size_t k = 0; k < mons.size(); ++k)
      mo.MONLIST(static_cast<long>(k + 1)) = static_cast<std::int8_t>(mons[k]);
    mo.FLOWT.allocate(qx::Range(0, 6), qx::Range(0, 5), qx::Range(1, std::max(NSTEP, 1)));
    mo.FLOWF.allocate(qx::Range(0, 6), qx::Range(0, 5), qx::Range(0, std::max(NLAM, 0)));
    for (int q = 0; q <= 6; ++q)
      for (int mat = 0; mat <= 5; ++mat) {
        for (int n = 1; n <= NSTEP; ++n) mo.FLOWT(q, mat, n) = q + 10 * mat + 0.5 * n;
        for (int b = 0; b <= NLAM; ++b) mo.FLOWF(q, mat, b) = qxf::cplx(q + mat, -b);
      }
  }
};

}  // namespace

TEST(QxfFlowFiles, LayoutWithMaterialsTwoAndFive) {
  FlowCase f(qxf::Model::XZ, {2, 5}, 2, 1);
  qxf::FLOW_FILES(f.s);
  const std::string faces = "       Amp_B_-x       Amp_B_+x       Amp_B_-z       Amp_B_+z";
  const std::string mats =
      "     Amp_M02_-x     Amp_M02_+x     Amp_M02_-z     Amp_M02_+z"
      "     Amp_M05_-x     Amp_M05_+x     Amp_M05_-z     Amp_M05_+z";
  const auto t = readLines(f.dir.file("flow_t.out"));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], " Distance_(mic)     Amp_Source" + faces + mats);
  // Step 1: 1 x 0.5 um; FLOWT(q, m, 1) = q + 10 m + 0.5.
  EXPECT_EQ(
      t[1],
      "   5.000000E-01   5.000000E-01   1.500000E+00   2.500000E+00   5.500000E+00   6.500000E+00"
      "   2.150000E+01   2.250000E+01   2.550000E+01   2.650000E+01"
      "   5.150000E+01   5.250000E+01   5.550000E+01   5.650000E+01");
  const auto fl = readLines(f.dir.file("flow_f.out"));
  ASSERT_EQ(fl.size(), 3u);
  EXPECT_EQ(fl[0], "    Lamda_(mic)     Amp_Source" + faces + mats);
  // Band 1: 0.5 um; |FLOWF(q, m, 1)|^2 = (q + m)^2 + 1.
  EXPECT_EQ(
      fl[2],
      "   5.000000E-01   1.000000E+00   2.000000E+00   5.000000E+00   2.600000E+01   3.700000E+01"
      "   1.000000E+01   1.700000E+01   5.000000E+01   6.500000E+01"
      "   3.700000E+01   5.000000E+01   1.010000E+02   1.220000E+02");
}

TEST(QxfFlowFiles, RowCountsAndHeadersByModel) {
  struct Case {
    qxf::Model m;
    int NSTEP, NLAM;
    std::size_t fields;
  };
  for (const Case& c : {Case{qxf::Model::D3, 3, -1, 8}, Case{qxf::Model::YZ, 0, 2, 6},
                        Case{qxf::Model::XZ, 1, 0, 6}}) {
    FlowCase f(c.m, {}, c.NSTEP, c.NLAM);
    qxf::FLOW_FILES(f.s);
    const auto t = readLines(f.dir.file("flow_t.out"));
    const auto fl = readLines(f.dir.file("flow_f.out"));
    EXPECT_EQ(t.size(), static_cast<std::size_t>(1 + c.NSTEP));
    EXPECT_EQ(fl.size(),
              static_cast<std::size_t>(1 + std::max(c.NLAM + 1, 0)));  // NLAM < 0: the header alone
    for (const auto& l : t) EXPECT_EQ(l.size(), 15 * c.fields);
    for (const auto& l : fl) EXPECT_EQ(l.size(), 15 * c.fields);
  }
  EXPECT_EQ(
      qxf::flowHeader(true, qxf::Model::YZ, {}),
      " Distance_(mic)     Amp_Source       Amp_B_-y       Amp_B_+y       Amp_B_-z       Amp_B_+z");
  EXPECT_EQ(qxf::flowHeader(false, qxf::Model::XZ, {100}).substr(90),
            "     Amp_M**_-x     Amp_M**_+x     Amp_M**_-z     Amp_M**_+z");
}

// ---- End records and whole runs -------------------------------------------------

TEST(QxfResultPhase, EndRecordFilesByModel) {
  const std::vector<std::string> xz = {"i_xz_t.out", "i_xz.out", "a_xz.out", "m_xz.out",
                                       "n_xz.out",   "k_xz.out", "mnt.out"};
  EXPECT_EQ(qxf::endRecordFiles(qxf::Model::XZ, false), xz);
  std::vector<std::string> yz = {"i_yz_t.out", "i_yz.out", "a_yz.out",   "m_yz.out",  "n_yz.out",
                                 "k_yz.out",   "mnt.out",  "flow_t.out", "flow_f.out"};
  EXPECT_EQ(qxf::endRecordFiles(qxf::Model::YZ, true), yz);
  const auto d3 = qxf::endRecordFiles(qxf::Model::D3, false);
  ASSERT_EQ(d3.size(), 29u);
  EXPECT_EQ(d3[6], "i_yz_t.out");
  EXPECT_EQ(d3[12], "i_xy_t.out");
  EXPECT_EQ(d3[18], "i_z045.out");
  EXPECT_EQ(d3[27], "k_z135.out");
  EXPECT_EQ(d3[28], "mnt.out");
}

namespace {

// Every file of a run folder except the input, the console copy and the
// report (whose run-time line differs between runs).
std::map<std::string, std::string> runFiles(const TempDir& d) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(d.path())) {
    const std::string n = e.path().filename().string();
    if (n == "qxf.dat" || n == "console.txt" || n == "qxf.out") continue;
    out[n] = readFile(e.path().string());
  }
  return out;
}

}  // namespace

// Whole runs: the files each kind of run and wave ends with the end record,
// "i_far.out" for a continuous wave, the flow files for a pulse with
// spectra; two blocks of "i_far.out"; a run with both widths 0 ends its
// x-z files too; a second run in the same folder gives the same files.
TEST(QxfResultPhase, EndRecordsPerKindOfRunAndWave) {
  struct Case {
    const char* what;
    double WDX, WDY;
    int WAVE_KIND, DFT_ON;
    qxf::Model m;
  };
  for (const Case& c : {Case{"x-z cw", 0.2, 0, 0, 1, qxf::Model::XZ},
                        Case{"y-z pulse", 0, 0.2, 1, 1, qxf::Model::YZ},
                        Case{"x-z pulse without spectra", 0.2, 0, 2, 0, qxf::Model::XZ},
                        Case{"both widths 0", 0, 0, 0, 0, qxf::Model::XZ},
                        Case{"3-D cw", 0.08, 0.12, 0, 0, qxf::Model::D3}}) {
    Header h;
    h.WDX = c.WDX;
    h.WDY = c.WDY;
    h.DX = 0.02;
    h.NPML = 3;
    h.DIST = 0.1;
    h.WAVE_KIND = c.WAVE_KIND;
    h.PULSE = c.WAVE_KIND ? 0.1 : 0;
    h.DFT_ON = c.DFT_ON;
    h.NLAM = 2;
    h.LAM1 = 0.5;
    h.LAM2 = 0.7;
    TempDir d;
    writeFile(d.file("qxf.dat"), qxfDat(h, {material("", 1.5)}, {},
                                        {layer(0, 0.04), layer(1, 0.06, {}, 1), layer(0, 0.04)}));
    const RunResult r = runQxf(d, "bch");
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.console;
    const bool flows = c.WAVE_KIND != 0 && c.DFT_ON > 0;
    for (const std::string& n : qxf::endRecordFiles(c.m, flows)) {
      const std::string t = readFile(d.file(n));
      ASSERT_GE(t.size(), 3u) << c.what << " " << n;
      EXPECT_EQ(t.substr(t.size() - 3), " c\n") << c.what << " " << n;
      EXPECT_EQ(t.find(" c\n"), t.size() - 3) << c.what << " " << n;  // one end record, last
    }
    EXPECT_EQ(fs::exists(d.file("i_far.out")), c.WAVE_KIND == 0) << c.what;
    EXPECT_EQ(fs::exists(d.file("flow_t.out")), flows) << c.what;
    if (c.WAVE_KIND == 0) {
      bool ended = false;
      EXPECT_EQ(blocksOf(d.file("i_far.out"), &ended).size(), 2u) << c.what;
      EXPECT_TRUE(ended) << c.what;
    }
    EXPECT_EQ(readLines(d.file("qxf1.out")).size(), 2u) << c.what;
    const auto first = runFiles(d);
    ASSERT_EQ(runQxf(d, "bch").status, 0) << c.what;
    EXPECT_EQ(runFiles(d), first) << c.what;
  }
}

// Three-dimensional run with the source in layer 2 of 3: x-y blocks at the
// top of the stack, the last node of layer 1, the source node and the last
// node of layer 3, as many as the m_ x-y map has; one block in every
// vertical and diagonal map, with the window's counts.
TEST(QxfFinalMaps, PlaneSelectionAndBlockCounts) {
  Header h;
  h.WDX = 0.08;
  h.WDY = 0.16;
  h.DX = 0.02;
  h.NPML = 2;
  h.DIST = 0.05;
  TempDir d;
  writeFile(d.file("qxf.dat"), qxfDat(h, {material("", 1.5)}, {},
                                      {layer(0, 0.06), layer(1, 0.08, {}, 1), layer(0, 0.06)}));
  ASSERT_EQ(runQxf(d, "bch").status, 0);
  bool ended = false;
  const auto ixy = blocksOf(d.file("i_xy.out"), &ended);
  EXPECT_TRUE(ended);
  EXPECT_EQ(ixy.size(), 4u);
  EXPECT_EQ(blocksOf(d.file("m_xy.out")).size(), ixy.size());
  EXPECT_EQ(blocksOf(d.file("a_xy.out")).size(), ixy.size());
  for (const Block& b : ixy) {
    EXPECT_EQ(headerField(b, 0), 4);
    EXPECT_EQ(headerField(b, 1), 8);
    EXPECT_EQ(b.header.substr(20, 20), "    0.0600    0.1400");
    ASSERT_EQ(b.rows.size(), 8u);
    for (const auto& row : b.rows) EXPECT_EQ(row.size(), 4u);
  }
  for (const char* n : {"i_xz.out", "a_yz.out", "i_z045.out", "a_z135.out"}) {
    const auto bl = blocksOf(d.file(n), &ended);
    ASSERT_EQ(bl.size(), 1u) << n;
    EXPECT_TRUE(ended) << n;
    const long n1 = std::string(n).find("xz") != std::string::npos   ? 4
                    : std::string(n).find("yz") != std::string::npos ? 8
                                                                     : 4;
    EXPECT_EQ(headerField(bl[0], 0), n1) << n;
    EXPECT_EQ(headerField(bl[0], 2 * 0 + 1), static_cast<long>(bl[0].rows.size())) << n;
  }
}

// Diagonal samples: the window's central square along x or y, z135 one
// node beside the mirror of z045, and, with one periodic axis (window first
// nodes 1 and 5), the line counted from the window's own first nodes so
// that it stays in the window (the rule counted from the shorter axis
// alone would reach x = 9 and 10 on a grid of 0..9).  ISUM(i, j, k) =
// 10000 i + 100 j + k is read back from the written levels; the set-up's
// m_ maps take the same nodes.
TEST(QxfFinalMaps, DiagonalsWithUnequalWindowSizes) {
  struct Node {
    int i, j;
  };
  struct Case {
    const char* what;
    double WDX, WDY;
    char BCX;
    int NPML;
    std::vector<Node> z045, z135;
  };
  const Case cases[] = {
      {"NWX 4, NWY 8",
       0.08,
       0.16,
       '0',
       2,
       {{3, 5}, {4, 6}, {5, 7}, {6, 8}},
       {{7, 5}, {6, 6}, {5, 7}, {4, 8}}},
      {"NWX 8, NWY 4",
       0.16,
       0.08,
       '0',
       2,
       {{5, 3}, {6, 4}, {7, 5}, {8, 6}},
       {{5, 7}, {6, 6}, {7, 5}, {8, 4}}},
      {"periodic x, NWX 8, NWY 4",
       0.16,
       0.08,
       '1',
       4,
       {{3, 5}, {4, 6}, {5, 7}, {6, 8}},
       {{3, 9}, {4, 8}, {5, 7}, {6, 6}}},
  };
  for (const Case& c : cases) {
    Header h;
    h.WDX = c.WDX;
    h.WDY = c.WDY;
    h.BCX = c.BCX;
    h.NPML = c.NPML;
    h.DX = 0.02;
    h.DIST = 0.05;
    SetupRun r(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.06)}));
    r.s.ctl.report->setConsole(nullptr);
    r.run("dispersive_cells");
    const qxf::Grid& g = r.s.grid;
    ASSERT_EQ(g.model(), qxf::Model::D3) << c.what;
    for (int k = 0; k <= g.NZ; ++k)
      for (int j = 0; j <= g.NY; ++j)
        for (int i = 0; i <= g.NX; ++i) {
          r.s.mon.ISUM(i, j, k) = 10000.0 * i + 100.0 * j + k;
          r.s.mon.ASUM(i, j, k) = -(10000.0 * i + 100.0 * j + k);
        }
    qxf::DIAGONAL_MAPS(r.s);
    for (int diag = 0; diag < 2; ++diag) {
      const std::vector<Node>& want = diag == 0 ? c.z045 : c.z135;
      for (char prefix : {'i', 'a'}) {
        const std::string name = std::string(1, prefix) + (diag == 0 ? "_z045.out" : "_z135.out");
        const auto bl = blocksOf(r.dir.file(name));
        ASSERT_EQ(bl.size(), 1u) << c.what << " " << name;
        const Block& b = bl[0];
        ASSERT_EQ(headerField(b, 0), 4) << c.what;
        ASSERT_EQ(headerField(b, 1), g.NWZ) << c.what;
        const double scale = std::pow(10.0, static_cast<double>(headerField(b, 4)));
        const long L0 = headerField(b, 5);
        for (int row = 0; row < g.NWZ; ++row)
          for (int a = 0; a < 4; ++a) {
            const double v = std::round(
                (b.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(a)] + L0) * scale);
            const Node& n = want[static_cast<std::size_t>(a)];
            const double expect = 10000.0 * n.i + 100.0 * n.j + g.MAP_K1 + row;
            EXPECT_EQ(v, prefix == 'i' ? expect : -expect) << c.what << " " << name << " a=" << a;
          }
      }
      for (long a = 0; a < 4; ++a) {
        int i, j;
        qxf::diagonalNode(g, diag, a, i, j);
        EXPECT_EQ(i, want[static_cast<std::size_t>(a)].i);
        EXPECT_EQ(j, want[static_cast<std::size_t>(a)].j);
      }
    }
    EXPECT_EQ(headerField(blocksOf(r.dir.file("m_z045.out"))[0], 0), 4) << c.what;
  }
}

// A result file that has gone missing ends the run with a message naming it.
TEST(QxfResultPhase, MissingMapFileEndsTheRunNamingIt) {
  Header h;
  h.DIST = 0.05;
  SetupRun r(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.06)}));
  r.s.ctl.report->setConsole(nullptr);
  r.run("time_loop");
  fs::remove(r.dir.file("a_xz.out"));
  try {
    qxf::OUTPUT(r.s);
    ADD_FAILURE() << "no error";
  } catch (const qx::RunTimeError& e) {
    EXPECT_NE(std::string(e.what()).find("a_xz.out"), std::string::npos) << e.what();
  }
  TempDir d;
  writeFile(d.file("qxf.dat"), qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.06)}));
  fs::create_directory(d.file("i_far.out"));  // cannot be written
  const RunResult res = runQxf(d, "bch");
  EXPECT_NE(res.status, 0);
  EXPECT_NE(res.console.find("i_far.out"), std::string::npos) << res.console;
}
