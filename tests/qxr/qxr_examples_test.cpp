// The bundled examples write exactly the files stored beside the tests.
//
// Every output file of a run of qxr on examples/slab, grating and pillars
// is compared byte for byte with the stored copy, apart from the elapsed
// times of the report ("0.00sec", "It took ... seconds").  The stored
// copies were written by an earlier build: a change that moves any result
// or record shows here.  With 1 and with 4 OpenMP threads, since the files
// must not depend on that count; OpenBLAS runs on one thread (its own
// thread count moves the last bits of the solver's sums).
#include <regex>

#include "qxr_testing.h"

namespace {

using namespace qxrtest;

std::string withoutTimes(const std::string& text) {
  static const std::regex seconds("[0-9]+\\.[0-9]+(sec|seconds)");
  return std::regex_replace(text, seconds, "#.##$1");
}

struct ExampleCase {
  const char* name;
  int threads;
};

class ExampleOutputs : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleOutputs, MatchTheStoredFiles) {
  const ExampleCase c = GetParam();
  TempDir dir;
  copyFolder(std::string(QX_EXAMPLES) + "/" + c.name, dir);
  const RunResult r = runQxr(dir, c.threads, 1);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string stored = std::string(QX_FIXTURES) + "/example_outputs/" + c.name;
  int files = 0;
  for (const auto& e : fs::directory_iterator(stored)) {
    const std::string name = e.path().filename().string();
    ASSERT_TRUE(fs::exists(dir.file(name))) << name << " not written";
    EXPECT_EQ(withoutTimes(readFile(dir.file(name))), withoutTimes(readFile(e.path().string())))
        << c.name << ": " << name;
    ++files;
  }
  EXPECT_GT(files, 5);
  // No output file beyond the stored ones.
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".out") {
      EXPECT_TRUE(fs::exists(stored + "/" + name)) << name << " is new";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleOutputs,
                         ::testing::Values(ExampleCase{"slab", 1}, ExampleCase{"grating", 1},
                                           ExampleCase{"pillars", 1}, ExampleCase{"pillars", 4},
                                           ExampleCase{"grating", 4}),
                         [](const auto& info) {
                           return std::string(info.param.name) + "_" +
                                  std::to_string(info.param.threads) + "threads";
                         });

}  // namespace
