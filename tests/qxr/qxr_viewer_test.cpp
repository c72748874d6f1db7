// Viewer start of qxr through the launcher seam: the command line built
// from the command-line words, and what reaches a viewer that is really
// started.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "qxr_testing.h"
#include "results.h"
#include "viewer.h"

using namespace qxrtest;

namespace {

// Installs a recording launcher for the life of the object.
struct Recording {
  qx::RecordingLauncher launcher;
  Recording() { qx::setViewerLauncher(&launcher); }
  ~Recording() { qx::setViewerLauncher(nullptr); }
};

std::vector<std::string> startViewer(const TempDir& dir, int mx, int my,
                                     std::vector<std::string> words,
                                     qxr::QxrState* keep = nullptr) {
  Recording rec;
  qxr::QxrState local;
  qxr::QxrState& s = keep ? *keep : local;
  s.run.dir = dir.path();
  s.harm.MX = mx;
  s.harm.MY = my;
  std::vector<char*> argv;
  std::string prog = "qxr";
  argv.push_back(&prog[0]);
  for (auto& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  qxr::VIEWER_START(s, static_cast<int>(argv.size()) - 1, argv.data());
  return rec.launcher.texts;
}

const std::string B10(10, ' ');

}  // namespace

TEST(QxrViewer, CommandLineFromTheWords) {
  TempDir dir;
  writeFile(dir.file("qxcnt.exe"), "not a program\n");
  struct Case {
    int mx, my;
    std::vector<std::string> words;
    std::string line;  // "" = nothing started
  };
  const std::string zero = "0" + std::string(9, ' ');
  const Case cases[] = {
      // No words: the default view with "0" and "0" (46 characters).
      {1, 0, {}, "start qxcnt.exe qxr_xz 1 " + zero + " " + zero},
      {5, 5, {}, "start qxcnt.exe qxr_xz 1 " + zero + " " + zero},  // three-dimensional
      {0, 0, {}, "start qxcnt.exe qxr_xz 1 " + zero + " " + zero},  // planar stack
      {3, 1, {}, "start qxcnt.exe qxr_xz 1 " + zero + " " + zero},  // MY = 1: an x-z run
      {0, 4, {}, "start qxcnt.exe qxr_yz 1 " + zero + " " + zero},  // y-z run
      {1, 4, {}, "start qxcnt.exe qxr_yz 1 " + zero + " " + zero},
      // "i_yz" alone: the two missing words are blank (44 characters).
      {5, 5, {"i_yz"}, "start qxcnt.exe i_yz 1 " + std::string(21, ' ')},
      {5,
       5,
       {"i_xz", "3", "abc"},
       "start qxcnt.exe i_xz 1 3" + std::string(9, ' ') + " abc" + std::string(7, ' ')},
      {5, 5, {"qxr_yz", "7"}, "start qxcnt.exe qxr_yz 1 7" + std::string(9, ' ') + " " + B10},
      // Words are compared exactly and by their first 10 characters.
      {1, 0, {"I_XZ"}, "start qxcnt.exe qxr_xz 1 " + B10 + " " + B10},
      {1, 0, {"i_xz567890X"}, "start qxcnt.exe qxr_xz 1 " + B10 + " " + B10},
      {1, 0, {"i_xz", "1234567890123"}, "start qxcnt.exe i_xz 1 1234567890 " + B10},
      // "bch" starts nothing; "BCH" is no keyword.
      {1, 0, {"bch"}, ""},
      {1, 0, {"bch", "i_xz"}, ""},
      {1, 0, {"BCH"}, "start qxcnt.exe qxr_xz 1 " + B10 + " " + B10},
  };
  for (const auto& c : cases) {
    std::string trace = "MX " + std::to_string(c.mx) + " MY " + std::to_string(c.my);
    for (const auto& w : c.words) trace += " '" + w + "'";
    SCOPED_TRACE(trace);
    const auto texts = startViewer(dir, c.mx, c.my, c.words);
    if (c.line.empty()) {
      EXPECT_TRUE(texts.empty());
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0], c.line);
    }
  }
  EXPECT_EQ(startViewer(dir, 1, 0, {})[0].size(), 46u);
  EXPECT_EQ(startViewer(dir, 1, 0, {"i_yz"})[0].size(), 44u);
}

TEST(QxrViewer, NoViewerFileStartsNothingAndReadsNoWords) {
  TempDir dir;
  qxr::QxrState s;
  EXPECT_TRUE(startViewer(dir, 5, 5, {"i_xz", "1", "2"}, &s).empty());
  for (const auto& w : s.rs.VIEW_ARGS) EXPECT_TRUE(w.empty());
  // A folder of that name is no viewer either.
  ASSERT_EQ(::mkdir(dir.file("qxcnt.exe").c_str(), 0755), 0);
  EXPECT_TRUE(startViewer(dir, 5, 5, {}).empty());
}

TEST(QxrViewer, WordsReachTheViewerAsLiteralArguments) {
  // A stand-in viewer records its arguments; the word ";touch x" reaches it
  // as the two arguments ";touch" and "x", and no command runs.
  TempDir dir;
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  {
    std::ofstream v("qxcnt.exe");
    v << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.tmp\nmv args.tmp args.txt\n";
  }
  ::chmod("qxcnt.exe", 0755);
  qx::SpawnLauncher launcher(false);
  qx::setViewerLauncher(&launcher);
  qxr::QxrState s;
  s.harm.MX = 1;
  s.harm.MY = 0;
  std::string a0 = "qxr", a1 = "i_xz", a2 = ";touch x", a3 = "$(touch y)";
  char* argv[] = {&a0[0], &a1[0], &a2[0], &a3[0], nullptr};
  qxr::VIEWER_START(s, 4, argv);
  qx::setViewerLauncher(nullptr);
  ASSERT_GT(launcher.lastChild(), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(static_cast<pid_t>(launcher.lastChild()), &status, 0), launcher.lastChild());
  const auto args = readLines("args.txt");
  const bool madeX = fs::exists("x"), madeY = fs::exists("y");
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(args, (std::vector<std::string>{"i_xz", "1", ";touch", "x", "$(touch", "y)"}));
  EXPECT_FALSE(madeX);
  EXPECT_FALSE(madeY);
}
