// Operating-system services and the report echo.
#include "platform.h"
#include "report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif
#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
// The flush-to-zero helpers and tests below compile only where this is set, since they need the
// SSE control-register intrinsics.
#define QX_TEST_MXCSR 1
#endif

namespace {

namespace pf = qx::platform;

// Fresh temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the six X characters, so the template has to be a
    // writable array and not a pointer to a literal.
    char tmpl[] = "/tmp/qx_platform_XXXXXX";
    char* p = mkdtemp(tmpl);
    if (p == nullptr) std::abort();
    path_ = p;
  }
  ~TempDir() {
    // Files go first because rmdir removes only an empty folder. The result of remove is ignored:
    // a registered name may never have been created, or may already be deleted by the test.
    for (const auto& f : made_) std::remove(f.c_str());
    ::rmdir(path_.c_str());
  }
  // Creates nothing; it only builds the full name and registers it for the destructor. A file
  // created through path() alone is not registered and would keep the folder from being removed.
  std::string file(const std::string& name) {
    std::string f = path_ + "/" + name;
    made_.push_back(f);
    return f;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> made_;
};

// Returns an empty string for a missing file as well as for an empty one, so tests that must tell
// them apart also call fileExists.
std::string slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// This test must stay first in the file: it makes the first query.
TEST(Platform, ElapsedSecondsStartsAtZeroAndNeverDecreases) {
  EXPECT_EQ(pf::elapsedSeconds(), 0.0);
  double last = 0.0;
  bool advanced = false;
  // Queries until the clock first moves; the bound keeps a clock that stands still from hanging
  // the test.
  for (long i = 0; i < 100000000 && !advanced; ++i) {
    double t = pf::elapsedSeconds();
    ASSERT_GE(t, last);
    advanced = t > 0.0;
    last = t;
  }
  EXPECT_TRUE(advanced);
}

#ifdef QX_TEST_MXCSR
// MXCSR bits: FTZ = 0x8000, DAZ = 0x0040.
void clearFlushToZero() { _mm_setcsr(_mm_getcsr() & ~0x8040u); }

// 1e-200 * 1e-120 = 1e-320 is subnormal: kept without FTZ, 0 with it.
double subnormalProduct() {
  // volatile forces the multiplication to happen at run time. A product folded by the compiler
  // would ignore the MXCSR setting and the tests would measure nothing.
  volatile double a = 1e-200, b = 1e-120;
  return a * b;
}
// A subnormal input reads as 0 under DAZ.
double subnormalInputTimesOne() {
  volatile double s = 4.9406564584124654e-324, one = 1.0;
  return s * one;
}

TEST(Platform, FlushToZeroInTheCallingThread) {
  // MXCSR belongs to the thread and later tests run on this same one, so the old value is put back
  // at the end.
  const unsigned saved = _mm_getcsr();
  clearFlushToZero();
  // Shows that subnormals survive before the call, so that the zeros found afterwards can only
  // come from setFlushToZero.
  ASSERT_NE(subnormalProduct(), 0.0);
  ASSERT_NE(subnormalInputTimesOne(), 0.0);
  EXPECT_FALSE(pf::flushToZeroActive());
  pf::setFlushToZero();
  EXPECT_TRUE(pf::flushToZeroActive());
  EXPECT_EQ(subnormalProduct(), 0.0);
  EXPECT_EQ(subnormalInputTimesOne(), 0.0);
  // Normal results are untouched.
  volatile double x = std::ldexp(1.0, -1000), y = std::ldexp(1.0, -22);
  // The exponents add up exactly, -1000 - 22 = -1022, so comparing for equality is valid.
  EXPECT_EQ(x * y, std::ldexp(1.0, -1022));  // the smallest normal number
  _mm_setcsr(saved);
}

#ifdef _OPENMP
TEST(Platform, FlushToZeroInEveryThreadOfTheTeam) {
  const int team = 4;
  // Without this the runtime may hand out fewer threads than asked for.
  omp_set_dynamic(0);
  omp_set_num_threads(team);
  const unsigned saved = _mm_getcsr();
  // Each start value is the opposite of what the checks expect, so a slot that no thread wrote
  // fails instead of passing by accident.
  std::vector<double> before(team, 0.0), after(team, 1.0);
  std::vector<int> active(team, 0);
#pragma omp parallel num_threads(team)
  {
    // Each thread has its own MXCSR and must clear its own. The test counts on the runtime using
    // the same threads again in the later regions.
    clearFlushToZero();
    before[static_cast<std::size_t>(omp_get_thread_num())] = subnormalProduct();
  }
  // Checked after the region because ASSERT returns from the function, which is not allowed from
  // inside a parallel block.
  for (double v : before) ASSERT_NE(v, 0.0);

  pf::setFlushToZeroAllThreads();
  int seen = 0;
#pragma omp parallel num_threads(team)
  {
    const int t = omp_get_thread_num();
#pragma omp atomic
    ++seen;
    after[static_cast<std::size_t>(t)] = subnormalProduct();
    active[static_cast<std::size_t>(t)] = pf::flushToZeroActive() ? 1 : 0;
  }
  ASSERT_EQ(seen, team);
  for (int t = 0; t < team; ++t) {
    EXPECT_EQ(after[static_cast<std::size_t>(t)], 0.0) << "thread " << t;
    EXPECT_EQ(active[static_cast<std::size_t>(t)], 1) << "thread " << t;
  }
  EXPECT_EQ(subnormalProduct(), 0.0);  // the calling thread too
#pragma omp parallel num_threads(team)
  { _mm_setcsr(saved); }
  _mm_setcsr(saved);
}
#endif
#endif

TEST(Platform, CommandWordsArePaddedOrCutToTenCharacters) {
  char prog[] = "qxr", w1[] = "i_xz", w2[] = "abcdefghijklmno", w3[] = "";
  char* argv[] = {prog, w1, w2, w3, nullptr};
  // The program name is not counted: four arguments give three words.
  EXPECT_EQ(pf::commandCount(4), 3);
  EXPECT_EQ(pf::commandCount(1), 0);
  // Four characters plus six blanks make ten; the next word has fifteen and loses its last five.
  EXPECT_EQ(pf::commandWord(4, argv, 1), "i_xz      ");
  EXPECT_EQ(pf::commandWord(4, argv, 2), "abcdefghij");
  EXPECT_EQ(pf::commandWord(4, argv, 3), "          ");
  // argv[2] does exist here, but a count of 2 covers only word 1, so the count decides and not the
  // pointer.
  EXPECT_EQ(pf::commandWord(2, argv, 2), "          ");  // word the line lacks
  EXPECT_EQ(pf::commandWord(1, argv, 1), "          ");
  EXPECT_EQ(pf::commandWord(4, argv, 0).size(), 10u);
}

TEST(Platform, StoredCommandWordsReadAsTheCommandLine) {
  char prog[] = "qxr", w1[] = "i_xz", w2[] = "abcdefghijklmno", w3[] = "";
  char* argv[] = {prog, w1, w2, w3, nullptr};
  const std::vector<std::string> words = pf::commandWords(4, argv);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_TRUE(pf::commandWords(1, argv).empty());
  // Runs past both ends of the three stored words: 0 is the program name's place and 4 lies beyond
  // the last word, and both forms must still agree.
  for (int n = 0; n <= 4; ++n) EXPECT_EQ(pf::commandWord(words, n), pf::commandWord(4, argv, n));
}

TEST(Platform, DeleteFileRemovesAFileAndIgnoresAMissingOne) {
  TempDir dir;
  const std::string f = dir.file("i_xz.out");
  pf::replaceWith(f, " c");
  ASSERT_TRUE(pf::fileExists(f));
  pf::deleteFile(f);
  EXPECT_FALSE(pf::fileExists(f));
  EXPECT_NO_THROW(pf::deleteFile(f));
  EXPECT_NO_THROW(pf::deleteFile(dir.path() + "/never_there.out"));
}

TEST(Platform, OldAppendNeedsAnExistingFileAndKeepsItsContents) {
  TempDir dir;
  const std::string f = dir.file("qxr1.out");
  // Written out instead of EXPECT_THROW because the message is examined too: it must name the
  // file.
  try {
    pf::openOldAppend(f);
    FAIL() << "no error for a missing file";
  } catch (const qx::RunTimeError& e) {
    EXPECT_NE(std::string(e.what()).find(f), std::string::npos) << e.what();
  }
  EXPECT_FALSE(pf::fileExists(f));  // status old does not create it
  EXPECT_THROW(pf::appendTo(f, "x"), qx::RunTimeError);

  pf::emptyFile(f);
  EXPECT_EQ(slurp(f), "");
  pf::appendTo(f, "first");
  // An inner newline is kept and one is added at the end, so this call yields two lines.
  pf::appendTo(f, "second\nthird");
  EXPECT_EQ(slurp(f), "first\nsecond\nthird\n");
  std::FILE* a = pf::openOldAppend(f);
  pf::writeLine(a, " c", f);
  pf::closeFile(a, f);
  EXPECT_EQ(slurp(f), "first\nsecond\nthird\n c\n");
  // Replace truncates.
  pf::replaceWith(f, "new");
  EXPECT_EQ(slurp(f), "new\n");
}

TEST(Platform, ReplaceInAMissingFolderIsARunTimeError) {
  const std::string f = "/tmp/qx_no_such_folder_7f3a/qxr.out";
  // The same failure in two forms: a null handle here, an exception naming the file below.
  EXPECT_EQ(pf::tryOpenReplace(f), nullptr);
  try {
    pf::openReplace(f);
    FAIL() << "no error";
  } catch (const qx::RunTimeError& e) {
    EXPECT_NE(std::string(e.what()).find(f), std::string::npos) << e.what();
  }
}

// A console that records, at every line it receives, what the report file
// held at that moment.
class ProbeBuf : public std::streambuf {
 public:
  explicit ProbeBuf(std::string file) : file_(std::move(file)) {}
  std::string console;
  std::vector<std::string> file_at_newline;

 protected:
  // No put area is ever set, so every character written to the stream arrives here one at a time.
  int_type overflow(int_type c) override {
    // Any value other than eof means success.
    if (c == traits_type::eof()) return 0;
    console += static_cast<char>(c);
    // Reads the file by name in the middle of the report's console write, so it sees only what has
    // already left the report's own buffers.
    if (c == '\n') file_at_newline.push_back(slurp(file_));
    return c;
  }

 private:
  std::string file_;
};

TEST(Report, EveryLineGoesToTheConsoleFirstThenToTheFile) {
  TempDir dir;
  const std::string f = dir.file("qxr.out");
  ProbeBuf buf(f);
  std::ostream console(&buf);
  qx::Report report(&console);
  ASSERT_TRUE(report.open(f));
  report.line(" first");
  report.line("");
  // The file is complete after each line, while the report is still open.
  EXPECT_EQ(slurp(f), " first\n\n");
  // The text already ends in a newline and another is added, which gives the blank line after b.
  report.lines("a\nb\n");
  report.consoleLine("console only ");
  report.fileLine("file only");
  report.close();

  EXPECT_EQ(buf.console, " first\n\na\nb\n\nconsole only \n");
  EXPECT_EQ(slurp(f), " first\n\na\nb\n\nfile only\n");
  // When the console received a line, the file did not hold it yet.
  ASSERT_EQ(buf.file_at_newline.size(), 6u);
  EXPECT_EQ(buf.file_at_newline[0], "");
  EXPECT_EQ(buf.file_at_newline[1], " first\n");
  // A record of several lines reaches the console whole before the file.
  EXPECT_EQ(buf.file_at_newline[2], " first\n\n");
  EXPECT_EQ(buf.file_at_newline[3], " first\n\n");
  EXPECT_EQ(buf.file_at_newline[4], " first\n\n");
  // This snapshot belongs to the console-only line, by which time the block is in the file.
  // fileLine sends nothing to the console and so leaves no snapshot.
  EXPECT_EQ(buf.file_at_newline[5], " first\n\na\nb\n\n");
}

TEST(Report, OpenReplacesAnOldReportAndFailsQuietlyOrLoudly) {
  TempDir dir;
  const std::string f = dir.file("qxb.out");
  // Longer than the new report, so any text left by a missing truncation would show.
  pf::replaceWith(f, "old run\nold line");
  std::ostringstream console;
  qx::Report report(&console);
  ASSERT_TRUE(report.open(f));
  report.line("new");
  report.close();
  report.line("after close");  // console only: the file is closed
  EXPECT_EQ(slurp(f), "new\n");
  EXPECT_EQ(console.str(), "new\nafter close\n");

  // With a null console and a failed open, line has nowhere to write and must simply return.
  qx::Report missing(nullptr);
  EXPECT_FALSE(missing.open("/tmp/qx_no_such_folder_7f3a/qxb.out"));
  EXPECT_FALSE(missing.isOpen());
  EXPECT_NO_THROW(missing.line("nowhere"));
  EXPECT_THROW(missing.openOrThrow("/tmp/qx_no_such_folder_7f3a/qxb.out"), qx::RunTimeError);
}

// The memory a run may take: the smallest of the sources that can be read.
TEST(Platform, AvailableMemoryIsTheSmallestKnownLimit) {
  // The total is sixteen times the available figure, so reading the wrong field would show.
  // 2000000 kB is 2048000000 bytes.
  const std::string meminfo = "MemTotal:       32000000 kB\nMemAvailable:    2000000 kB\n";
  struct Case {
    std::string meminfo, cmax, ccur;
    // In the rows, -1 means no address-space limit. Usage is subtracted from its limit before
    // comparing: 1000000 - 400000 = 600000 and 5e8 - 1e8 = 4e8, while 5e8 - 6e8 is negative and
    // gives 0.
    double as_limit, as_used, expect;
  };
  const Case cases[] = {
      {meminfo, "", "", -1, 0, 2000000.0 * 1024},          // meminfo alone
      {meminfo, "max\n", "5\n", -1, 0, 2000000.0 * 1024},  // no cgroup limit
      {meminfo, "1000000\n", "400000\n", -1, 0, 600000},   // cgroup lower
      {meminfo, "1000000\n", "", -1, 0, 1000000},          // cgroup usage unread
      {meminfo, "", "", 5e8, 1e8, 4e8},                    // address-space limit
      {meminfo, "", "", 5e8, 6e8, 0},                      // already past it
      {"", "", "", -1, 0, 0},                              // nothing known
  };
  for (const Case& c : cases)
    EXPECT_EQ(pf::availableMemoryFrom(c.meminfo, c.cmax, c.ccur, c.as_limit, c.as_used), c.expect)
        << c.cmax << " " << c.as_limit;
  // The real figure depends on the machine, so only its sign can be tested.
  EXPECT_GT(pf::availableMemory(), 0.0);
}

}  // namespace
