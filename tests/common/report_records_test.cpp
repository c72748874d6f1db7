// The run-time line and the end record.
#include "report_records.h"

#include <gtest/gtest.h>

#include "temp_dir.h"
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform.h"

namespace {

using qxtest::TempDir;
const auto& slurp = qxtest::readFile;

namespace fs = std::filesystem;
using qx::TimingForm;

TEST(TimingLine, FormsOfTheThreePrograms) {
  struct Case {
    const char* what;
    double seconds;
    TimingForm form;
    const char* line;
  };
  // F8.2 right-aligns in eight characters: 12.50 gets three blanks in front, after the one that
  // follows "took". 12345.68 fills the field exactly, and 123456.00 would need nine, so eight
  // asterisks appear instead.
  const Case cases[] = {
      {"qxr 12.5 s: F8.2, no blank before the word", 12.5, TimingForm::qxr(),
       "  It took    12.50seconds to run."},
      {"qxr below 0.005 s prints 0.00", 0.004, TimingForm::qxr(),
       "  It took     0.00seconds to run."},
      {"qxr long run", 12345.678, TimingForm::qxr(), "  It took 12345.68seconds to run."},
      {"qxr too long for F8.2", 123456.0, TimingForm::qxr(), "  It took ********seconds to run."},
      {"qxf: F8.2 and a blank before the word", 12.5, TimingForm::qxf(),
       "  It took    12.50 seconds to run."},
      {"qxb: F7.1, four blanks then 12.3", 12.3456, TimingForm::qxb(),
       "  It took    12.3seconds to run."},
      {"qxb short run", 0.04, TimingForm::qxb(), "  It took     0.0seconds to run."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qx::TIMING_LINE(c.seconds, c.form), c.line);
  }
}

TEST(EndMark, AppendedAsTheLastRecordOfAnExistingFile) {
  TempDir dir;
  const std::string path = dir.file("eps.out");
  // replaceWith ends the text with a newline, so the end mark starts a record of its own instead
  // of joining the 5.
  qx::platform::replaceWith(path,
                            "         1         1  0.000000  0.000000         0         0\n 5");
  qx::appendEndMark(path);
  EXPECT_EQ(slurp(path), "         1         1  0.000000  0.000000         0         0\n 5\n c\n");
  // An emptied file that got no block holds the end record alone.
  const std::string empty = dir.file("k_xz.out");
  // The file has to be created first, since appendEndMark throws for a missing one.
  qx::platform::emptyFile(empty);
  qx::appendEndMark(empty);
  EXPECT_EQ(slurp(empty), " c\n");
}

TEST(EndMark, MissingFileIsARunTimeError) {
  TempDir dir;
  const std::string path = dir.file("i_far.out");
  EXPECT_THROW(qx::appendEndMark(path), qx::RunTimeError);
  // The failed call must not leave a new file behind.
  EXPECT_FALSE(fs::exists(path));
}

TEST(EndMark, ListStopsAtTheFirstMissingFile) {
  TempDir dir;
  // b is registered but never created. The files are handled in list order, so a already has its
  // mark when b throws, and keeps it, while c is never reached and stays empty.
  const std::string a = dir.file("i_xz.out"), b = dir.file("a_xz.out"), c = dir.file("m_xz.out");
  qx::platform::emptyFile(a);
  qx::platform::emptyFile(c);
  EXPECT_THROW(qx::appendEndMarks({a, b, c}), qx::RunTimeError);
  EXPECT_EQ(slurp(a), " c\n");
  EXPECT_EQ(slurp(c), "");
}

}  // namespace
