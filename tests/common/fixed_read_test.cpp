/*
 * Checks how fixed-width text becomes numbers, how a record is cut into columns, how a file is cut
 * into lines, and how an input error prints its text. The field tests run tables whose rows pair a
 * text with the result of one parse call. The record tests read a line field by field, so the
 * order and widths of the reads decide which columns a call sees. The reader tests write small
 * files into a temporary folder, read them back and delete the folder at the end.
 */
#include "fixed_read.h"
#include "input_error.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The value counts only in rows with ok set; the 0.0 in a refused row is a filler that is not
// compared.
struct RealCase {
  const char* text;
  int decimals;
  bool ok;
  double value;
};

TEST(FixedRead, RealFieldsFollowImpliedDecimalsPointsBlanksAndExponents) {
  const RealCase cases[] = {
      {"     12345", 4, true, 1.2345},  // implied decimals
      {"   1.2345 ", 4, true, 1.2345},  // a point overrides them
      {"       12.", 4, true, 12.0},
      {"          ", 4, true, 0.0},     // blank field
      {"", 4, true, 0.0},               // past the end of a short line
      {" 1 2 3 4 5", 4, true, 1.2345},  // blanks inside are ignored
      {"   -0.6328", 6, true, -0.6328},
      {"    1.5E-3", 5, true, 1.5e-3},
      {"      15E2", 1, true, 150.0},  // 1.5 times 10^2
      {"    1.5d+2", 5, true, 150.0},
      {"     1.0+2", 5, true, 100.0},  // bare-sign exponent
      {"       +.5", 5, true, 0.5},
      {"   0.1 abc", 5, false, 0.0},  // a letter
      {"     1.2.3", 5, false, 0.0},  // a second point
      {"     --1.0", 5, false, 0.0},  // a second sign
      {"      1E  ", 5, false, 0.0},  // an exponent without digits
      {"   1E99999", 5, false, 0.0},  // overflow
      {"       NaN", 5, false, 0.0},
  };
  for (const auto& c : cases) {
    // Starting from -99 shows that a blank field really stores 0.0 instead of leaving the variable
    // alone.
    double v = -99;
    bool ok = qx::parseRealField(c.text, c.decimals, v);
    EXPECT_EQ(ok, c.ok) << "'" << c.text << "'";
    if (c.ok && ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << "'" << c.text << "'";
    }
  }
}

TEST(FixedRead, ImpliedDecimalsRoundCorrectly) {
  // 0.1 built from digits must be the double nearest to 0.1, not 1/10 computed.
  double v = 0;
  ASSERT_TRUE(qx::parseRealField("         1", 1, v));
  // Exact comparison on purpose: EXPECT_DOUBLE_EQ would accept a neighbouring double and hide a
  // wrong rounding.
  EXPECT_EQ(v, 0.1);
  ASSERT_TRUE(qx::parseRealField("    632800", 6, v));
  EXPECT_EQ(v, 0.6328);
}

TEST(FixedRead, IntegerFields) {
  struct {
    const char* text;
    bool ok;
    long value;
  } cases[] = {{"   12", true, 12}, {"  -3 ", true, -3},
               {"     ", true, 0},  {" 1 2 ", true, 12},
               {"  1.0", false, 0}, {"   1a", false, 0},
               {"  +-1", false, 0}, {"99999999999999999999999", false, 0}};
  for (const auto& c : cases) {
    long v = -99;
    bool ok = qx::parseIntField(c.text, v);
    EXPECT_EQ(ok, c.ok) << "'" << c.text << "'";
    if (c.ok && ok) {
      EXPECT_EQ(v, c.value) << "'" << c.text << "'";
    }
  }
}

TEST(FixedRead, RecordWalksColumnsAndPadsShortLines) {
  // (8X,A8,I4,3F10.6) of a material line, the line cut short after n.
  qx::FixedRecord r("             -Au   1       1.5");
  // Columns 1-8 are blank, 9-16 hold the name, 17-20 the integer and 21-30 the real. The later
  // reads start beyond column 30 and must act as if the line went on in blanks.
  EXPECT_EQ(r.readA(8), "        ");
  EXPECT_EQ(r.readA(8), "     -Au");
  EXPECT_EQ(r.readI(4), 1);
  EXPECT_DOUBLE_EQ(r.readF(10, 6), 1.5);
  EXPECT_DOUBLE_EQ(r.readF(10, 6), 0.0);
  EXPECT_EQ(r.readA(3), "   ");
  EXPECT_TRUE(r.ok());
}

TEST(FixedRead, ConversionErrorFailsTheRecord) {
  qx::FixedRecord r("Materials:  here");
  r.skip(8);
  r.readA(8);
  // The text is 16 characters long and 8 + 8 are already used, so this field lies past the end.
  r.readI(4);  // "   " blanks -> 0 ...
  EXPECT_TRUE(r.ok());
  qx::FixedRecord t("  title with words in numeric columns");
  t.skip(8);
  t.readA(8);
  t.readI(4);  // "ds i" -> letters
  EXPECT_FALSE(t.ok());
  EXPECT_EQ(t.readF(10, 6), 0.0);
}

TEST(FixedRead, LineReaderLinesAndNumbers) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the six X in place, so it needs the writable buffer of a string.
  std::string tmpl = (fs::temp_directory_path() / "qx_lines_XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  {
    // Binary mode keeps the line ends as written, and the inner scope closes the stream before the
    // reader opens the file.
    std::ofstream out(dir / "in.dat", std::ios::binary);
    out << "first\r\n\nthird  \nlast without end";
  }
  qx::LineReader in((dir / "in.dat").string(), false);
  ASSERT_TRUE(in.is_open());
  std::string line;
  const char* expected[] = {"first", "", "third  ", "last without end"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(in.next(line));
    EXPECT_EQ(line, expected[i]);
    EXPECT_EQ(in.line_number(), i + 1);
  }
  EXPECT_FALSE(in.next(line));
  // A failed read at the end does not advance the line number.
  EXPECT_EQ(in.line_number(), 4);

  // A missing input is created empty, unless asked not to.
  qx::LineReader none((dir / "none.dat").string(), false);
  EXPECT_FALSE(none.is_open());
  EXPECT_FALSE(fs::exists(dir / "none.dat"));
  qx::LineReader made((dir / "made.dat").string());
  EXPECT_TRUE(made.is_open());
  EXPECT_FALSE(made.next(line));
  EXPECT_TRUE(fs::exists(dir / "made.dat"));
  fs::remove_all(dir);
}

// Line ends, the line cap and a directory in place of a file.
TEST(FixedRead, LineReaderRefusesWhatNoRecordCanBe) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "qx_lines_XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // read before the end or the refusal
    long refused_line;               // 0: no refusal
  };
  // A line of exactly MAX_LINE characters is accepted; the added 'y' below makes the first refused
  // length.
  const std::string cap(qx::LineReader::MAX_LINE, 'x');
  const Case cases[] = {
      {"a\rb\r\rc", {"a", "b", "", "c"}, 0},        // CR-only line ends
      {"a\r\nb\n\r\nc\r", {"a", "b", "", "c"}, 0},  // CRLF, LF and CR mixed
      {cap + "\n" + cap, {cap, cap}, 0},            // exactly at the cap
      {"ok\n" + cap + "y\n", {"ok"}, 2},            // one beyond it
  };
  for (const Case& c : cases) {
    {
      std::ofstream out(dir / "in.dat", std::ios::binary);
      out << c.text;
    }
    qx::LineReader in((dir / "in.dat").string(), false);
    std::string line;
    for (const auto& want : c.lines) {
      ASSERT_TRUE(in.next(line));
      EXPECT_EQ(line, want);
    }
    if (c.refused_line == 0) {
      EXPECT_FALSE(in.next(line));
    } else {
      // Caught by hand because the file name, the line number and the text of the error are
      // checked too.
      try {
        in.next(line);
        ADD_FAILURE() << "no refusal";
      } catch (const qx::InputError& e) {
        // The error carries the bare file name although the reader was opened with the full path.
        EXPECT_EQ(e.file(), "in.dat");
        EXPECT_EQ(e.line(), c.refused_line);
        EXPECT_NE(std::string(e.what()).find("longer than 4096"), std::string::npos);
      }
    }
  }
  fs::create_directory(dir / "sub.dat");
  try {
    qx::LineReader d((dir / "sub.dat").string());
    ADD_FAILURE() << "no refusal";
  } catch (const qx::InputError& e) {
    EXPECT_NE(std::string(e.what()).find("sub.dat: this is a directory"), std::string::npos)
        << e.what();
  }
  fs::remove_all(dir);
}

TEST(FixedRead, ControlCharactersInMessagesAreEscaped) {
  // Tab and carriage return print as letter escapes, other control bytes as \x and two upper-case
  // hex digits.
  const qx::InputError e("qxr.dat", 3, std::string("cannot read \"1\x1b[2J\t\r\x7f\""));
  EXPECT_EQ(std::string(e.what()),
            " *** input error: qxr.dat, line 3: cannot read \"1\\x1B[2J\\t\\r\\x7F\"");
}

}  // namespace
