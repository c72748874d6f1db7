// The qxr program from "qxr.dat" to its run-time line: the bundled
// examples, the files a run leaves, thread-count independence and the
// refusal of headers the run cannot use.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <set>

#include "qxr_testing.h"

using namespace qxrtest;

namespace {

const std::regex TIMING("  It took [ 0-9]{5}\\.[0-9]{2}seconds to run\\.");

struct Example {
  const char* name;
  int layers;
  std::set<std::string> planes;
};

std::vector<std::string> maps(const std::set<std::string>& planes) {
  std::vector<std::string> v;
  for (const char* p : {"i_", "a_", "m_", "n_", "k_"})
    for (const auto& q : planes) v.push_back(std::string(p) + q + ".out");
  return v;
}

// Number of map blocks in a file of blocks (a header whose first two
// fields count the values per row and the rows, then the rows of
// integers) closed by the end record " c"; -1 when the file is not so made.
int countBlocks(const std::vector<std::string>& lines) {
  if (lines.empty() || lines.back() != " c") return -1;
  int blocks = 0;
  for (std::size_t k = 0; k + 1 < lines.size();) {
    std::istringstream h(lines[k]);
    long n1 = 0, n2 = 0;
    if (!(h >> n1 >> n2) || n2 < 0 || k + 1 + static_cast<std::size_t>(n2) >= lines.size())
      return -1;
    for (long r = 1; r <= n2; ++r) {
      std::istringstream row(lines[k + static_cast<std::size_t>(r)]);
      long v, count = 0;
      while (row >> v) ++count;
      if (count != n1) return -1;
    }
    ++blocks;
    k += 1 + static_cast<std::size_t>(n2);
  }
  return blocks;
}

// The numbers of a report line; "sec" timings are left out.
std::vector<double> numbersOf(const std::string& line) {
  std::vector<double> v;
  std::regex num("[-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?");
  std::string l = line;
  const auto sec = l.find("sec");
  if (sec != std::string::npos) l = l.substr(0, l.rfind(' ', sec));
  for (std::sregex_iterator it(l.begin(), l.end(), num), end; it != end; ++it)
    v.push_back(std::stod(it->str()));
  return v;
}

// Two reports of one structure agree: the lines before the solver exactly
// (input, run header, permittivity); the solver's lines in their text and,
// number by number, within the rounding that the order of the linear
// algebra's sums leaves (the threads of the linear algebra change it).
void expectSameReports(const TempDir& a, const TempDir& b) {
  auto la = readLines(a.file("qxr.out")), lb = readLines(b.file("qxr.out"));
  ASSERT_EQ(la.size(), lb.size());
  bool solver = false;
  for (std::size_t k = 0; k + 1 < la.size(); ++k) {  // the run-time line differs
    if (la[k] == "* Structural matrixes...") solver = true;
    if (!solver) {
      EXPECT_EQ(la[k], lb[k]);
      continue;
    }
    const auto na = numbersOf(la[k]), nb = numbersOf(lb[k]);
    ASSERT_EQ(na.size(), nb.size()) << la[k] << " | " << lb[k];
    for (std::size_t i = 0; i < na.size(); ++i)
      EXPECT_NEAR(na[i], nb[i], 1e-9 + 1e-9 * std::fabs(na[i])) << la[k] << " | " << lb[k];
  }
}

}  // namespace

TEST(QxrRun, BundledExamplesRunToTheirRunTimeLine) {
  const std::set<std::string> all = {"xy", "xz", "yz", "z045", "z135"};
  const Example examples[] = {
      {"slab", 3, {"xz"}},
      {"grating", 3, {"xz"}},
      {"pillars", 3, all},
  };
  for (const auto& ex : examples) {
    SCOPED_TRACE(ex.name);
    TempDir dir;
    copyFolder(std::string(QX_EXAMPLES) + "/" + ex.name, dir);
    const RunResult r = runQxr(dir);
    ASSERT_EQ(r.status, 0) << r.console;
    const auto report = readLines(dir.file("qxr.out"));
    // Run header, the solver's lines with the order table, run-time line.
    ASSERT_GE(report.size(), 7u) << r.console;
    EXPECT_EQ(report[0].rfind("    Estimated memory =", 0), 0u);
    EXPECT_EQ(report[1].rfind("    Analyzed range (x/y/z) =", 0), 0u);
    EXPECT_EQ(report[4].rfind("    Matrix size (1D)=", 0), 0u);
    EXPECT_EQ(report[5], "* Structural matrixes...");
    EXPECT_NE(std::find_if(report.begin(), report.end(),
                           [](const std::string& l) { return l.rfind("    Total", 0) == 0; }),
              report.end());
    EXPECT_TRUE(std::regex_match(report.back(), TIMING)) << report.back();
    EXPECT_EQ(r.console, readFile(dir.file("qxr.out")));
    // "eps.out": one block per layer, then the end record.
    const auto eps = readLines(dir.file("eps.out"));
    ASSERT_FALSE(eps.empty());
    EXPECT_EQ(countBlocks(eps), ex.layers);
    // Map files of the run's planes hold whole blocks and their end record;
    // the others do not exist; the summaries are written.
    for (const auto& f : maps(all)) {
      if (ex.planes.count(f.substr(2, f.size() - 6))) {
        EXPECT_GT(countBlocks(readLines(dir.file(f))), 0) << f;
      } else {
        EXPECT_FALSE(fs::exists(dir.file(f))) << f;
      }
    }
    for (const char* f : {"qxr1.out", "qxr2.out"}) EXPECT_GT(fs::file_size(dir.file(f)), 0u) << f;
  }
}

TEST(QxrRun, ZeroZWaveNumberLineFollowsTheRunHeader) {
  TempDir dir;
  copyFolder(std::string(QX_FIXTURES) + "/qxr/kz_zero", dir);
  const RunResult r = runQxr(dir);
  ASSERT_EQ(r.status, 0) << r.console;
  const auto report = readLines(dir.file("qxr.out"));
  ASSERT_GE(report.size(), 7u);
  EXPECT_EQ(report[5], "*** kzp(  2)=0!! Lamda was changed to   0.500001 (um).");
  EXPECT_EQ(report[6], "* Structural matrixes...");
  EXPECT_TRUE(std::regex_match(report.back(), TIMING));
}

TEST(QxrRun, SameFilesWithOneAndEightThreads) {
  for (const std::string& folder :
       {std::string(QX_FIXTURES) + "/qxr/margin", std::string(QX_EXAMPLES) + "/pillars",
        std::string(QX_FIXTURES) + "/qxr/triangle"}) {
    SCOPED_TRACE(folder);
    TempDir one, eight;
    copyFolder(folder, one);
    copyFolder(folder, eight);
    ASSERT_EQ(runQxr(one, 1).status, 0);
    ASSERT_EQ(runQxr(eight, 8).status, 0);
    EXPECT_EQ(readFile(one.file("eps.out")), readFile(eight.file("eps.out")));
    expectSameReports(one, eight);
  }
}

TEST(QxrRun, SameArraysWithOneAndEightThreads) {
  auto front = [](int threads, const TempDir& dir) {
    omp_set_num_threads(threads);
    auto r = std::make_unique<ReadState>(dir.path());
    runFront(r->s);
    return r;
  };
  TempDir d1, d8;
  copyFolder(std::string(QX_FIXTURES) + "/qxr/margin", d1);
  copyFolder(std::string(QX_FIXTURES) + "/qxr/margin", d8);
  const auto a = front(1, d1);
  const auto b = front(8, d8);
  omp_set_num_threads(omp_get_num_procs());
  const auto& s = a->s;
  const auto& t = b->s;
  ASSERT_NE(s.hdr.MARGIN, 0.0);
  ASSERT_EQ(s.harm.NH, 41);  // TRC = 2 diamond of MX = MY = 4
  auto same = [](const auto& x, const auto& y) {
    return x.size() == y.size() &&
           std::memcmp(x.data(), y.data(), x.size() * sizeof(*x.data())) == 0;
  };
  EXPECT_TRUE(same(s.maps.MATMAP, t.maps.MATMAP));
  EXPECT_TRUE(same(s.maps.MRG_EXT, t.maps.MRG_EXT));
  EXPECT_TRUE(same(s.layers.CONV_EPS, t.layers.CONV_EPS));
  EXPECT_TRUE(same(s.layers.CONV_INV, t.layers.CONV_INV));
  EXPECT_TRUE(same(s.harm.KZ, t.harm.KZ));
  // The margin ramp reaches the full extra extinction at the outer cells.
  EXPECT_EQ(s.maps.MRG_EXT(1, s.grid.NY / 2, 2), s.grid.MRG_KMAX_X);
  EXPECT_EQ(s.maps.MRG_EXT(s.grid.NX / 2, 1, 2), s.grid.MRG_KMAX_Y);
}

namespace {

struct Refusal {
  const char* name;
  std::string text;         // contents of "qxr.dat"
  int line;                 // line named in the message
  const char* what;         // part of the message
  bool unreadable = false;  // the header cannot be read: the report stays empty
};

std::string withHeader(const Header& h, std::vector<std::string> layers = {layer(1, 0.1)},
                       std::vector<std::string> mats = {material(1.5)}) {
  return qxrDat(h, mats, {}, layers);
}

std::vector<Refusal> refusals() {
  std::vector<Refusal> v;
  Header h;
  {
    const std::string full = withHeader(h);
    std::string five;
    std::istringstream in(full);
    std::string l;
    for (int k = 0; k < 5 && std::getline(in, l); ++k) five += l + "\n";
    v.push_back({"header cut short", five, 6, "ends within the header", true});
  }
  {
    std::string t = withHeader(h);
    const auto p = t.find('\n', t.find('\n') + 1) + 1;  // line 3
    t[p + 4] = 'x';
    v.push_back({"letter in a number", t, 3, "cannot read HM", true});
  }
  {
    Header b = h;
    b.PX = -1;
    v.push_back({"negative period", withHeader(b), 5, "period PX"});
  }
  {
    Header b = h;
    b.MARGIN = -0.1;
    v.push_back({"negative margin", withHeader(b), 3, "margin MARGIN"});
  }
  {
    Header b = h;
    b.DZ = -0.01;
    v.push_back({"negative slice step", withHeader(b), 5, "slice step DZ"});
  }
  {
    Header b = h;
    b.LAMBDA = 0;
    v.push_back({"zero wavelength", withHeader(b), 7, "wavelength"});
  }
  v.push_back({"no layers", withHeader(h, {layer(1, 0.0), layer(1, -0.5)}), 0, "no layer"});
  {
    Header b = h;
    b.PX = b.PY = 1;
    b.HM = -4;
    b.DX = 0.0001;  // 2^13 x 2^13 points asked for
    v.push_back({"grid too large", withHeader(b), 5, "does not fit in 32 bits"});
  }
  {
    Header b = h;
    b.PX = b.PY = 100;
    b.HM = 9999;  // orders of a million
    v.push_back({"orders too high", withHeader(b), 3, "does not fit in 32 bits"});
  }
  {
    Header b = h;
    b.PX = b.PY = 0;
    v.push_back({"both periods 0", withHeader(b), 5, "no transform grid"});
  }
  {
    Header b = h;
    b.PX = b.PY = 1;
    b.HM = -4;
    b.TRC = -1;
    v.push_back({"negative truncation", withHeader(b), 3, "TRC"});
  }
  v.push_back({"material of index 0", withHeader(h, {layer(1, 0.1)}, {material(0.0, 0.0)}), 13,
               "n = 0 and k = 0"});
  {
    Header b = h;
    b.DIGITS = 99;
    v.push_back({"levels beyond 64 bits", withHeader(b), 3, "DIGITS"});
  }
  {
    std::string t = withHeader(h);
    const auto p = t.find('\n', t.find('\n') + 1) + 1;
    t.replace(p + 30, 10, "9999999999");  // OPT_FULLMAP
    v.push_back({"integer beyond 32 bits", t, 3, "32-bit integer", true});
  }
  return v;
}

}  // namespace

TEST(QxrRun, RefusesHeadersItCannotUse) {
  for (const auto& c : refusals()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("qxr.dat"), c.text);
    const RunResult r = runQxr(dir);
    EXPECT_EQ(r.status, 1) << r.console;
    std::string head = " *** input error: qxr.dat";
    if (c.line > 0) head += ", line " + std::to_string(c.line) + ":";
    // The message is the last line; a refusal found after the run header
    // (the level scale of "eps.out") follows the lines written before it.
    const auto lines = readLines(dir.file("console.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(head, 0), 0u) << r.console;
    EXPECT_NE(lines.back().find(c.what), std::string::npos) << r.console;
    // A header that cannot be read leaves the replaced report empty;
    // a refusal after it finds the report open: it carries the message,
    // and no run-time line.
    ASSERT_TRUE(fs::exists(dir.file("qxr.out")));
    const std::string report = readFile(dir.file("qxr.out"));
    EXPECT_EQ(report, c.unreadable ? std::string() : r.console);
    EXPECT_EQ(report.find("It took"), std::string::npos);
  }
}

TEST(QxrRun, MissingInputFileIsCreatedEmptyAndRefused) {
  TempDir dir;
  writeFile(dir.file("qxr.out"), "report of an earlier run\n");
  const RunResult r = runQxr(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::exists(dir.file("qxr.dat")));
  EXPECT_EQ(fs::file_size(dir.file("qxr.dat")), 0u);
  EXPECT_EQ(r.console.rfind(" *** input error: qxr.dat, line 1:", 0), 0u) << r.console;
  // The report is replaced before the header is read, and stays empty.
  ASSERT_TRUE(fs::exists(dir.file("qxr.out")));
  EXPECT_EQ(readFile(dir.file("qxr.out")), "");
}
