// Starting the outside viewer: only the program file in the working folder
// runs, and every word of the command text reaches it as one literal
// argument, never through a shell.
#include "viewer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

void writeFile(const std::string& name, const std::string& text, mode_t mode) {
  std::ofstream(name, std::ios::binary) << text;
  ::chmod(name.c_str(), mode);
}

// A stand-in viewer: writes one argument per line, then its session id and
// where its standard input points, and renames the file when complete.
const char* kRecorder =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.tmp\n"
    "mv args.tmp args.txt\n"
    "{ cut -d' ' -f6 /proc/$$/stat; echo $$; readlink /proc/$$/fd/0; } > info.tmp 2>/dev/null\n"
    "mv info.tmp info.txt\n";

// Each test runs in a fresh working folder, which it leaves again.
class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    home_ = cwd;
    char tmpl[] = "/tmp/qx_viewer_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(home_.c_str()), 0);
    for (const char* f : {"qxcnt.exe", "qxmnt.exe", "args.txt", "args.tmp", "info.txt", "info.tmp",
                          "x", "y", "z", "w", "sub/qxcnt.exe", "sub/args.txt"})
      std::remove((dir_ + "/" + f).c_str());
    ::rmdir((dir_ + "/sub").c_str());
    ::rmdir((dir_ + "/qxcnt.exe").c_str());
    ::rmdir(dir_.c_str());
  }
  // Start through a launcher that leaves the child to us and wait for it.
  std::vector<std::string> runAndCollect(const std::string& text) {
    qx::SpawnLauncher launcher(false);
    launcher.launch(text);
    EXPECT_GT(launcher.lastChild(), 0) << text;
    if (launcher.lastChild() <= 0) return {};
    int status = 0;
    EXPECT_EQ(::waitpid(static_cast<pid_t>(launcher.lastChild()), &status, 0),
              launcher.lastChild());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> args;
    std::istringstream in(slurp("args.txt"));
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }
  std::string home_, dir_;
};

TEST(ViewerWords, SplitAtRunsOfBlanksLikeACommandInterpreter) {
  using V = std::vector<std::string>;
  EXPECT_EQ(qx::splitCommandWords("start qxcnt.exe qxr_xz 1 0          0         "),
            (V{"start", "qxcnt.exe", "qxr_xz", "1", "0", "0"}));
  // Blank second and third words leave no empty arguments.
  EXPECT_EQ(qx::splitCommandWords("start qxcnt.exe i_yz 1                      "),
            (V{"start", "qxcnt.exe", "i_yz", "1"}));
  EXPECT_EQ(qx::splitCommandWords("  a\tb  \"c d\" "), (V{"a", "b", "\"c", "d\""}));
  EXPECT_TRUE(qx::splitCommandWords("   ").empty());
}

TEST(ViewerWords, RecordingLauncherKeepsEveryTextUnchanged) {
  qx::RecordingLauncher rec;
  qx::setViewerLauncher(&rec);
  qx::viewerLauncher().launch("start qxcnt.exe i_xz 1 0          0         ");
  qx::viewerLauncher().launch("start qxmnt.exe qxf    1.50000");
  qx::setViewerLauncher(nullptr);
  ASSERT_EQ(rec.texts.size(), 2u);
  EXPECT_EQ(rec.texts[0], "start qxcnt.exe i_xz 1 0          0         ");
  EXPECT_EQ(rec.texts[0].size(), 44u);  // trailing blanks kept
  EXPECT_EQ(rec.texts[1], "start qxmnt.exe qxf    1.50000");
  EXPECT_NE(&qx::viewerLauncher(), static_cast<qx::ViewerLauncher*>(&rec));
}

TEST_F(ViewerTest, ViewerGetsTheWordsAsArguments) {
  writeFile("qxcnt.exe", kRecorder, 0755);
  EXPECT_TRUE(qx::viewerPresent("qxcnt.exe"));
  EXPECT_EQ(runAndCollect("start qxcnt.exe qxr_xz 1 0          0         "),
            (std::vector<std::string>{"qxr_xz", "1", "0", "0"}));
}

TEST_F(ViewerTest, ShellCharactersArriveLiterallyAndRunNothing) {
  writeFile("qxcnt.exe", kRecorder, 0755);
  // Words that a shell would take as commands, pipes, substitutions.
  const std::string text = "start qxcnt.exe i_xz 1 ;touch;x $(touch y)` `touch${IFS}z`|touch w&&";
  EXPECT_EQ(runAndCollect(text), (std::vector<std::string>{"i_xz", "1", ";touch;x", "$(touch",
                                                           "y)`", "`touch${IFS}z`|touch", "w&&"}));
  for (const char* f : {"x", "y", "z", "w"}) EXPECT_FALSE(exists(f)) << f;
  EXPECT_EQ(runAndCollect("start qxcnt.exe i_xz 1 ;touch x   0         "),
            (std::vector<std::string>{"i_xz", "1", ";touch", "x", "0"}));
  EXPECT_FALSE(exists("x"));
}

TEST_F(ViewerTest, ViewerRunsInItsOwnSessionWithoutTheConsole) {
  if (!exists("/proc/self/stat")) GTEST_SKIP() << "no /proc";
  writeFile("qxcnt.exe", kRecorder, 0755);
  runAndCollect("start qxcnt.exe qxr_yz 1 0          0         ");
  std::istringstream in(slurp("info.txt"));
  std::string sid, pid, stdin_target;
  std::getline(in, sid);
  std::getline(in, pid);
  std::getline(in, stdin_target);
  EXPECT_EQ(sid, pid);  // session leader
  EXPECT_NE(sid, std::to_string(::getsid(0)));
  EXPECT_EQ(stdin_target, "/dev/null");
}

TEST_F(ViewerTest, DefaultLauncherReapsItsChild) {
  writeFile("qxcnt.exe", kRecorder, 0755);
  qx::SpawnLauncher launcher;  // reaps by itself; the caller never waits
  launcher.launch("start qxcnt.exe i_xz 1 0          0         ");
  const pid_t pid = static_cast<pid_t>(launcher.lastChild());
  ASSERT_GT(pid, 0);
  // Wait (generously) until the child has ended and been collected by the
  // launcher: a zombie would keep its /proc entry.
  if (!exists("/proc/self/stat")) GTEST_SKIP() << "no /proc";
  const std::string entry = "/proc/" + std::to_string(pid);
  bool reaped = false;
  for (int i = 0; i < 6000 && !reaped; ++i) {
    reaped = !exists(entry);
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(reaped);
  EXPECT_EQ(slurp("args.txt"), "i_xz\n1\n0\n0\n");
}

TEST_F(ViewerTest, MissingOrNonExecutableViewerStartsNothing) {
  qx::SpawnLauncher launcher(false);
  // Missing.
  EXPECT_FALSE(qx::viewerPresent("qxcnt.exe"));
  launcher.launch("start qxcnt.exe qxr_xz 1 0          0         ");
  EXPECT_EQ(launcher.lastChild(), -1);
  // Present but not executable.
  writeFile("qxcnt.exe", kRecorder, 0644);
  EXPECT_FALSE(qx::viewerPresent("qxcnt.exe"));
  launcher.launch("start qxcnt.exe qxr_xz 1 0          0         ");
  EXPECT_EQ(launcher.lastChild(), -1);
  std::remove("qxcnt.exe");
  // A folder of that name.
  ASSERT_EQ(::mkdir("qxcnt.exe", 0755), 0);
  EXPECT_FALSE(qx::viewerPresent("qxcnt.exe"));
  launcher.launch("start qxcnt.exe qxr_xz 1");
  EXPECT_EQ(launcher.lastChild(), -1);
  ::rmdir("qxcnt.exe");
  // Empty text, or "start" alone.
  launcher.launch("");
  launcher.launch("start   ");
  EXPECT_EQ(launcher.lastChild(), -1);
  EXPECT_FALSE(exists("args.txt"));
}

TEST_F(ViewerTest, OnlyAProgramOfTheWorkingFolderIsStarted) {
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  writeFile("sub/qxcnt.exe", kRecorder, 0755);
  EXPECT_FALSE(qx::viewerPresent("sub/qxcnt.exe"));
  EXPECT_FALSE(qx::viewerPresent("/bin/sh"));
  EXPECT_FALSE(qx::viewerPresent(".."));
  qx::SpawnLauncher launcher(false);
  launcher.launch("start sub/qxcnt.exe i_xz 1");
  launcher.launch("start /bin/sh -c touch${IFS}x");
  launcher.launch("start ../" + dir_.substr(dir_.rfind('/') + 1) + "/sub/qxcnt.exe i_xz");
  EXPECT_EQ(launcher.lastChild(), -1);
  EXPECT_FALSE(exists("sub/args.txt"));
  EXPECT_FALSE(exists("args.txt"));
  EXPECT_FALSE(exists("x"));
}

}  // namespace
