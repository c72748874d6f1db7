// Map files of qxr: the levels of the i_ and a_ maps, the exact files of
// the bundled slab, and the 25 files of the three-dimensional lattice of
// pillars with the cells of every plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "efficiencies.h"
#include "layer_solution.h"
#include "map_file.h"
#include "platform.h"
#include "results.h"
#include "solver_run.h"

using namespace qxrtest;

namespace {

struct FullRun {
  TempDir dir;
  std::unique_ptr<ReadState> rs;
  qxr::QxrState& s() { return rs->s; }
  std::string console() const { return rs->console.str(); }
};

// Every phase of a run of a bundled example; `before` runs between the
// field phase and the map phase.
template <class Before>
std::unique_ptr<FullRun> exampleRun(const std::string& name, Before&& before,
                                    const std::vector<std::string>& stale = {}) {
  auto run = std::make_unique<FullRun>();
  copyFolder(std::string(QX_EXAMPLES) + "/" + name, run->dir);
  for (const std::string& f : stale)
    writeFile(run->dir.file(f),
              "        1         1  0.000000  0.000000         0         0\n 5\n c\n");
  run->rs = std::make_unique<ReadState>(run->dir.path());
  qxr::QxrState& s = run->s();
  EXPECT_EQ(runTable(s, "OUTPUT_RESET", "FIELD_RECONSTRUCTION"), qx::PhaseStatus::Next)
      << run->console();
  before(s);
  runTable(s, "MAP_FILES", "END_STAGE");
  return run;
}

std::vector<long long> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<long long> v;
  long long x;
  while (in >> x) v.push_back(x);
  return v;
}

// A state with I_MAP and A_MAP over NX x 1 cells and the z indices of NZ
// slices, for the level loops.
struct LevelState {
  qxr::QxrState s;
  LevelState(int NX, int NZ, int digits) {
    s.grid.NX = NX;
    s.grid.NY = 1;
    s.slices.NZ = NZ;
    s.hdr.DIGITS = digits;
    s.field.I_MAP.allocate(qx::Range(0, NX), qx::Range(0, 1), qx::Range(-1, NZ + 1));
    s.field.A_MAP.allocate(qx::Range(0, NX), qx::Range(0, 1), qx::Range(-1, NZ + 1));
  }
  // The level steps of the map phase without its files.
  void levels() {
    qxr::ResultArrays& r = s.rs;
    r.LEVEL_MAX_I = r.LEVEL_MAX_A = -1e10;
    qxr::MAP_MAX(s);
    r.LEVEL_MIN_I = r.LEVEL_MIN_A = 1e10f;
    qxr::MAP_MIN(s);
    r.LEVEL_MAX_I -= r.LEVEL_MIN_I;
    r.LEVEL_MAX_A -= r.LEVEL_MIN_A;
    s.layers.EXP_I = qx::levelExponent(r.LEVEL_MAX_I, s.hdr.DIGITS);
    r.EXP_A = qx::levelExponent(r.LEVEL_MAX_A, s.hdr.DIGITS);
    r.LEVEL_BASE_I = r.LEVEL_BASE_A = qx::LEVEL_BASE_START;
    qxr::MAP_LEVELS(s);
  }
};

}  // namespace

TEST(QxrMapLevels, ExponentsAndBasesFollowTheSpanOfTheFilledCells) {
  struct Case {
    double lo, hi;
    int digits, exp;
  };
  // D = 2500 gives E = 3, D = 0.5 gives 6, D = 3.7e-4 gives 9 (DIGITS 6);
  // a span of 10 gives DIGITS - 1; below 1e-20 the exponent is 0; a span
  // of 1e-35 would need 10^42 and takes the largest single-precision power.
  const Case cases[] = {{0, 2500, 6, 3},  {1, 1.5, 6, 6},       {0, 3.7e-4, 6, 9}, {0, 10, 7, 6},
                        {0.5, 0.5, 7, 0}, {2, 2 + 1e-21, 7, 0}, {0, 1e-15, 30, 38}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hi);
    LevelState ls(4, 3, c.digits);
    qxr::QxrState& s = ls.s;
    for (int d = 0; d <= 3; ++d)
      for (int i = 1; i <= 4; ++i) s.field.I_MAP(i, 1, d) = c.lo + (c.hi - c.lo) * ((i + d) % 2);
    // Entries outside the filled cells take no part.
    s.field.I_MAP(0, 1, 1) = s.field.I_MAP(2, 1, -1) = s.field.I_MAP(2, 1, 4) =
        s.field.I_MAP(2, 0, 2) = 1e30;
    ls.levels();
    EXPECT_EQ(s.layers.EXP_I, c.exp);
    EXPECT_EQ(s.field.I_MAP(0, 1, 1), 1e30);
    // A lossless structure: all-zero A_MAP, E = 0, base 0.
    EXPECT_EQ(s.rs.EXP_A, 0);
    EXPECT_EQ(s.rs.LEVEL_BASE_A, 0);
  }
}

TEST(QxrMapLevels, NegativeValuesAndSaturatedLevels) {
  // Values -3.7e-6 and 2.5e-6 with DIGITS 1: E = 6, the scaled values -3.7
  // and 2.5; the base is trunc(-3.7) = -3 and 2.5 is written as 5.
  LevelState ls(2, 0, 1);
  qxr::QxrState& s = ls.s;
  s.field.I_MAP(1, 1, 0) = -3.7e-6;
  s.field.I_MAP(2, 1, 0) = 2.5e-6;
  ls.levels();
  EXPECT_EQ(s.layers.EXP_I, 6);
  EXPECT_EQ(s.rs.LEVEL_BASE_I, -3);
  EXPECT_EQ(qx::writtenLevel(s.field.I_MAP(1, 1, 0), s.rs.LEVEL_BASE_I), 0);
  EXPECT_EQ(qx::writtenLevel(s.field.I_MAP(2, 1, 0), s.rs.LEVEL_BASE_I), 5);
  // A nearly constant map far from zero: the exponent follows the span, the
  // scaled values leave the 32-bit range; levels and base saturate instead
  // of taking undefined values.
  LevelState big(2, 0, 7);
  big.s.field.I_MAP(1, 1, 0) = 1.5e9;
  big.s.field.I_MAP(2, 1, 0) = 1.5e9 + 10;
  big.levels();
  EXPECT_EQ(big.s.layers.EXP_I, 6);
  EXPECT_EQ(big.s.rs.LEVEL_BASE_I, qx::LEVEL_BASE_START);
  EXPECT_EQ(qx::writtenLevel(big.s.field.I_MAP(2, 1, 0), big.s.rs.LEVEL_BASE_I),
            std::numeric_limits<std::int32_t>::max());
}

TEST(QxrMaps, SlabExampleWritesItsXzMapsExactly) {
  // 0.1 um air, 0.2 um of n = 1.5, 0.1 um of n = 1.45 on it; DZ = 0.02 um,
  // 64 grid points over 0.5 um, DIGITS 3 + 4.  Row d shows the slice
  // between planes d+1 and d+2 with the materials of the layer of plane
  // d+1: 4 rows of air, 10 of the film, 6 of glass (the last one below the
  // stack).
  qx::FArray<double, 3> imap, amap;
  // Maps an earlier run left: of the run's plane and of the others.
  const std::vector<std::string> stale = {"m_xz.out", "i_xy.out", "a_yz.out", "k_z135.out"};
  auto run = exampleRun(
      "slab",
      [&](qxr::QxrState& s) {
        imap = s.field.I_MAP;
        amap = s.field.A_MAP;
      },
      stale);
  const int rowsOf[3] = {4, 10, 6};
  const char* mats[3] = {"0", "1", "2"};
  const char* ns[3] = {"10000000", "15000000", "14500000"};
  std::string m, n, k;
  m = "        64        20  0.500000  0.400000         0         0\n";
  n = k = "        64        20  0.500000  0.400000        -7         0\n";
  for (int q = 0; q < 3; ++q) {
    for (int r = 0; r < rowsOf[q]; ++r) {
      for (int i = 0; i < 64; ++i) {
        m += std::string(" ") + mats[q];
        n += std::string(" ") + ns[q];
        k += " 0";
      }
      m += "\n";
      n += "\n";
      k += "\n";
    }
  }
  m += " c\n";
  n += " c\n";
  k += " c\n";
  EXPECT_EQ(readFile(run->dir.file("m_xz.out")), m);
  EXPECT_EQ(readFile(run->dir.file("n_xz.out")), n);
  EXPECT_EQ(readFile(run->dir.file("k_xz.out")), k);

  // i_ and a_: the header carries -E and the base; each level read back as
  // (level + base) x 10^-E is the cell's value to within one level.
  for (int q = 0; q < 2; ++q) {
    const auto lines = readLines(run->dir.file(q == 0 ? "i_xz.out" : "a_xz.out"));
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines.back(), " c");
    EXPECT_EQ(lines[0].substr(0, 40), "        64        20  0.500000  0.400000");
    const long long minusE = numbers(lines[0].substr(40, 10))[0];
    const long long base = numbers(lines[0].substr(50, 10))[0];
    const double unit = std::pow(10.0, static_cast<double>(minusE));
    const qx::FArray<double, 3>& v = q == 0 ? imap : amap;
    double span = 0;
    for (int d = 0; d <= 20; ++d) span = std::max(span, v(1, 1, d));
    ASSERT_GT(span, 0);
    for (int d = 1; d <= 20; ++d) {
      const auto row = numbers(lines[static_cast<std::size_t>(d)]);
      ASSERT_EQ(row.size(), 64u);
      for (int i = 1; i <= 64; i += 21) {
        EXPECT_GE(row[i - 1], 0);
        EXPECT_NEAR((row[i - 1] + base) * unit, v(i, 1, d), 2 * unit + 1e-6 * span) << d;
      }
    }
  }
  // The planes an x-z run does not have are not there.
  for (const char* plane : {"xy", "yz", "z045", "z135"})
    for (const char* p : {"i_", "a_", "m_", "n_", "k_"})
      EXPECT_FALSE(fs::exists(run->dir.file(std::string(p) + plane + ".out"))) << p << plane;
}

TEST(QxrMaps, LatticeOfPillarsWritesAllPlanes) {
  auto run = exampleRun("pillars", [](qxr::QxrState&) {});
  const int N = 32, NZ = 7;
  // Every file ends with its end record; the vertical maps hold a header
  // and NZ rows; the xy maps a block for d = 1 and one at the last slice of
  // each layer (d = 5 in the pillars, d = 7 below the stack).
  std::map<std::string, std::vector<std::string>> f;
  for (const char* plane : {"xy", "xz", "yz", "z045", "z135"})
    for (const char* p : {"i_", "a_", "m_", "n_", "k_"}) {
      const std::string name = std::string(p) + plane + ".out";
      f[name] = readLines(run->dir.file(name));
      ASSERT_FALSE(f[name].empty()) << name;
      EXPECT_EQ(f[name].back(), " c") << name;
      int marks = 0;
      for (const auto& l : f[name]) marks += l == " c";
      EXPECT_EQ(marks, 1) << name;
      if (std::string(plane) == "xy") {
        EXPECT_EQ(f[name].size(), 3u * (N + 1) + 1) << name;
      } else {
        EXPECT_EQ(f[name].size(), static_cast<std::size_t>(NZ + 2)) << name;
        EXPECT_EQ(numbers(f[name][1]).size(), static_cast<std::size_t>(N)) << name;
      }
    }
  EXPECT_EQ(f["m_z045.out"][0].substr(0, 40), "        32         7  0.848528  0.350000");
  // Block b (0..2) of an xy file, its row j and column i (1..N).
  auto xy = [&](const std::string& name, int b, int i, int j) {
    return numbers(
        f[name][static_cast<std::size_t>(b * (N + 1) + j)])[static_cast<std::size_t>(i - 1)];
  };
  // Row d = 1 of the vertical maps lies in the z index of the first xy
  // block: z045 takes its cells (i, i), z135 (i, N+1-i), xz row JCUT,
  // yz column ICUT (both 17, the centre of the grid).
  for (const char* p : {"i_", "a_", "m_", "n_"}) {
    const std::string P(p);
    const auto d45 = numbers(f[P + "z045.out"][1]);
    const auto d135 = numbers(f[P + "z135.out"][1]);
    const auto xz = numbers(f[P + "xz.out"][1]);
    const auto yz = numbers(f[P + "yz.out"][1]);
    for (int i = 1; i <= N; ++i) {
      EXPECT_EQ(d45[i - 1], xy(P + "xy.out", 0, i, i)) << P << i;
      EXPECT_EQ(d135[i - 1], xy(P + "xy.out", 0, i, N + 1 - i)) << P << i;
      EXPECT_EQ(xz[i - 1], xy(P + "xy.out", 0, i, 17)) << P << i;
      EXPECT_EQ(yz[i - 1], xy(P + "xy.out", 0, 17, i)) << P << i;
    }
  }
  // The pillar shows on the diagonal: material 1 at the centre, 0 at the
  // corners, in the rows of layer 2 (d = 1..5), glass (2) below.
  const auto row1 = numbers(f["m_z045.out"][1]);
  EXPECT_EQ(row1[16], 1);
  EXPECT_EQ(row1[0], 0);
  EXPECT_EQ(numbers(f["m_z045.out"][7])[16], 2);
  EXPECT_EQ(xy("m_xy.out", 2, 1, 1), 2);
}

TEST(QxrMaps, EndRecordsGoToTheFilesInTheirOrder) {
  // The end stage appends " c" to the 25 files of a three-dimensional run
  // in a fixed order: the xz files (i, a, m, n, k), the yz files, the xy
  // files, then i_z045, i_z135, a_z045, a_z135, ..., k_z135, and last
  // "eps.out".  A file missing on the way ends the run there, so the files
  // that got their record show the order: n_xy.out is removed first, then
  // put back while a_z135.out is removed, and the end stage runs twice.
  auto run = std::make_unique<FullRun>();
  copyFolder(std::string(QX_EXAMPLES) + "/pillars", run->dir);
  run->rs = std::make_unique<ReadState>(run->dir.path());
  qxr::QxrState& s = run->s();
  ASSERT_EQ(runTable(s, "OUTPUT_RESET", "LAYER_SOLUTION"), qx::PhaseStatus::Next) << run->console();
  runTable(s, "DIFFRACTION_EFFICIENCIES", "BALANCE_SUMMARY");
  fs::remove(run->dir.file("n_xy.out"));
  EXPECT_THROW(qxr::END_STAGE(s), qx::RunTimeError);
  writeFile(run->dir.file("n_xy.out"), "");
  fs::remove(run->dir.file("a_z135.out"));
  EXPECT_THROW(qxr::END_STAGE(s), qx::RunTimeError);
  auto marks = [&](const std::string& name) {
    int n = 0;
    for (const auto& l : readLines(run->dir.file(name))) n += l == " c";
    return n;
  };
  const std::vector<std::string> both = {"i_xz", "a_xz", "m_xz", "n_xz", "k_xz", "i_yz", "a_yz",
                                         "m_yz", "n_yz", "k_yz", "i_xy", "a_xy", "m_xy"};
  const std::vector<std::string> second = {"n_xy", "k_xy", "i_z045", "i_z135", "a_z045"};
  const std::vector<std::string> none = {"m_z045", "m_z135", "n_z045", "n_z135",
                                         "k_z045", "k_z135", "eps"};
  for (const auto& f : both) EXPECT_EQ(marks(f + ".out"), 2) << f;
  for (const auto& f : second) EXPECT_EQ(marks(f + ".out"), 1) << f;
  for (const auto& f : none) EXPECT_EQ(marks(f + ".out"), 0) << f;
  EXPECT_FALSE(fs::exists(run->dir.file("a_z135.out")));
  // The records went in as the last records of the files: a vertical map
  // is its header, NZ rows and the marks.
  const auto yz = readLines(run->dir.file("i_yz.out"));
  ASSERT_EQ(yz.size(), 1u + 7 + 2);
  EXPECT_EQ(yz[8], " c");
  EXPECT_EQ(yz[9], " c");
}
