// Output reset: which output files a run empties and which it deletes,
// by the kind of run, in a folder that holds every output file beforehand.
#include <regex>
#include <set>
#include <sstream>

#include "qxr_testing.h"

using namespace qxrtest;

namespace {

std::vector<std::string> mapNames(const std::set<std::string>& planes) {
  std::vector<std::string> v;
  for (const char* p : {"i_", "a_", "m_", "n_", "k_"})
    for (const auto& q : planes) v.push_back(std::string(p) + q + ".out");
  return v;
}

const std::set<std::string> ALL_PLANES = {"xy", "xz", "yz", "z045", "z135"};

struct Case {
  const char* name;
  int MX, MY;
  std::set<std::string> planes;  // planes whose maps the run keeps
};

}  // namespace

TEST(QxrOutputReset, EmptiesTheRunsFilesAndDeletesTheOtherPlanes) {
  const Case cases[] = {
      {"x-z, both orders 0", 0, 0, {"xz"}},
      {"x-z, MY = 1", 5, 1, {"xz"}},
      {"y-z", 1, 3, {"yz"}},
      {"y-z, MX = 0", 0, 2, {"yz"}},
      {"three-dimensional", 2, 2, ALL_PLANES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::vector<std::string> others = {"qxr1.out", "qxr2.out", "i_far.out", "eps.out"};
    for (const auto& f : mapNames(ALL_PLANES)) writeFile(dir.file(f), "old block\n c\n");
    for (const auto& f : others) writeFile(dir.file(f), "old contents\n");
    writeFile(dir.file("qxr.out"), "old report\n");
    writeFile(dir.file("i_xy_f.out"), "not ours\n");

    qxr::QxrState s;
    s.run.dir = dir.path();
    s.harm.MX = c.MX;
    s.harm.MY = c.MY;
    qxr::OUTPUT_RESET(s);

    for (const auto& f : others) {
      ASSERT_TRUE(fs::exists(dir.file(f))) << f;
      EXPECT_EQ(fs::file_size(dir.file(f)), 0u) << f;
    }
    for (const auto& q : ALL_PLANES) {
      for (const auto& f : mapNames({q})) {
        if (c.planes.count(q)) {
          ASSERT_TRUE(fs::exists(dir.file(f))) << f;
          EXPECT_EQ(fs::file_size(dir.file(f)), 0u) << f;
        } else {
          EXPECT_FALSE(fs::exists(dir.file(f))) << f;
        }
      }
    }
    // The report and files of other programs are not touched.
    EXPECT_EQ(readFile(dir.file("qxr.out")), "old report\n");
    EXPECT_EQ(readFile(dir.file("i_xy_f.out")), "not ours\n");
  }
}

TEST(QxrOutputReset, CreatesTheFilesInAnEmptyFolder) {
  TempDir dir;
  qxr::QxrState s;
  s.run.dir = dir.path();
  s.harm.MX = 3;
  s.harm.MY = 0;
  qxr::OUTPUT_RESET(s);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    names.insert(e.path().filename().string());
  const std::set<std::string> expect = {"qxr1.out", "qxr2.out", "i_far.out", "eps.out", "i_xz.out",
                                        "a_xz.out", "m_xz.out", "n_xz.out",  "k_xz.out"};
  EXPECT_EQ(names, expect);
}

TEST(QxrOutputReset, EndStageClosesEveryFileOfTheRunsPlanesAndEpsOut) {
  // After the reset and no blocks (a run that stops at an error exit), the
  // end stage leaves every map file of the run's planes and "eps.out"
  // holding the end record alone; it creates no other file and ends the
  // report with the run-time line.
  const Case cases[] = {
      {"x-z, MY = 1", 4, 1, {"xz"}},
      {"y-z, MX = 1", 1, 2, {"yz"}},
      {"three-dimensional", 2, 3, ALL_PLANES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    qxr::QxrState s;
    s.run.dir = dir.path();
    s.harm.MX = c.MX;
    s.harm.MY = c.MY;
    std::ostringstream console;
    s.run.report = std::make_shared<qx::Report>(&console);
    s.run.report->openOrThrow(dir.file("qxr.out"));
    qxr::OUTPUT_RESET(s);
    qxr::END_STAGE(s);
    EXPECT_FALSE(s.run.report->isOpen());
    std::set<std::string> expect = {"qxr.out", "qxr1.out", "qxr2.out", "i_far.out", "eps.out"};
    for (const auto& f : mapNames(c.planes)) expect.insert(f);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
      names.insert(e.path().filename().string());
    EXPECT_EQ(names, expect);
    for (const auto& f : mapNames(c.planes)) EXPECT_EQ(readFile(dir.file(f)), " c\n") << f;
    EXPECT_EQ(readFile(dir.file("eps.out")), " c\n");
    for (const char* f : {"qxr1.out", "qxr2.out", "i_far.out"})
      EXPECT_EQ(fs::file_size(dir.file(f)), 0u) << f;
    const std::string report = readFile(dir.file("qxr.out"));
    EXPECT_TRUE(
        std::regex_match(report, std::regex("  It took [ 0-9]{5}\\.[0-9]{2}seconds to run\\.\n")))
        << report;
    EXPECT_EQ(console.str(), report);
  }
}
