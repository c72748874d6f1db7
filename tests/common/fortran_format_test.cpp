// Formatted records: the layouts that every report, map and summary file
// of the three programs relies on, column for column.
#include "fortran_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qx::fformat;
using qx::FortranFormat;
using qx::FValue;

struct Case {
  const char* layout;
  std::vector<FValue> values;
  std::string expected;
};

void runTable(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(fformat(c.layout, c.values), c.expected) << "format " << c.layout;
  }
}

TEST(FortranFormat, IntegerFields) {
  runTable({
      {"(I4)", {42}, "  42"},
      {"(I4)", {-42}, " -42"},
      {"(I4)", {12345}, "****"},  // too wide: w asterisks
      {"(I3)", {-100}, "***"},    // the sign counts
      {"(I0)", {-42}, "-42"},     // minimal width
      {"(I0)", {0}, "0"},
      {"(I2.2)", {100}, "**"},  // three digits do not fit
      {"(I2.2)", {3}, "03"},
      {"(I5.3)", {7}, "  007"},  // at least m digits
      {"(I5.3)", {-7}, " -007"},
      {"(I0.3)", {5}, "005"},
      {"(I3.0)", {0}, "   "},  // m = 0 and value 0: blanks
      {"(I20)", {LLONG_MIN}, "-9223372036854775808"},
      {"(3I3)", {1, 22, 333}, "  1 22333"},
  });
}

TEST(FortranFormat, FixedPointFields) {
  runTable({
      {"(F6.3)", {3.14159}, " 3.142"},
      {"(F10.4)", {-12.5}, "  -12.5000"},
      {"(F5.2)", {0.125}, " 0.12"},  // exact tie: to even
      {"(F5.2)", {0.375}, " 0.38"},
      {"(F10.4)", {0.00005}, "    0.0001"},  // binary value lies above the tie
      {"(F10.4)", {0.00015}, "    0.0001"},  // binary value lies below the tie
      {"(F5.0)", {2.5}, "   2."},            // F w.0 keeps the point
      {"(F5.0)", {0.3}, "   0."},
      {"(F2.0)", {0.0}, "0."},
      {"(F1.0)", {0.0}, "*"},      // a lone point is no number
      {"(F5.3)", {0.5}, "0.500"},  // leading zero when it fits
      {"(F4.3)", {0.5}, ".500"},   // dropped when it does not
      {"(F4.3)", {-0.5}, "****"},
      {"(F6.3)", {-0.0001}, "-0.000"},  // negative rounding to zero keeps its sign
      {"(F6.3)", {-0.0}, "-0.000"},
      {"(F3.1)", {-0.04}, "-.0"},
      {"(F3.1)", {12.5}, "***"},
      {"(F8.2)", {123456.0}, "********"},
      {"(F10.4)", {1e30}, "**********"},
      {"(F0.3)", {0.5}, ".500"},  // minimal width
      {"(F0.3)", {-12.5}, "-12.500"},
      {"(F0.0)", {0.4}, "0."},
      {"(F7.2)", {std::nan("")}, "    NaN"},
      {"(F10.2)", {-std::numeric_limits<double>::infinity()}, " -Infinity"},
      {"(F4.2)", {std::numeric_limits<double>::infinity()}, " Inf"},
      {"(F6.2)", {3}, "  3.00"},  // an integer value is written as a real
  });
}

TEST(FortranFormat, ScaleFactorOnFixedPointMovesTheDecimals) {
  runTable({
      {"(1P,F8.3)", {1.23456}, "  12.346"},
      {"(-1P,F8.3)", {123.456}, "  12.346"},
      {"(1PF8.3,0PF8.3)", {1.23456, 1.23456}, "  12.346   1.235"},
  });
}

TEST(FortranFormat, ExponentFields) {
  runTable({
      {"(E11.4)", {1.23456}, " 0.1235E+01"},  // 0P: leading zero when the width allows
      {"(E10.4)", {1.23456}, "0.1235E+01"},
      {"(E10.4)", {-1.23456}, "-.1235E+01"},  // and without it when it does not
      {"(E11.4)", {0.0}, " 0.0000E+00"},
      {"(E9.2)", {123456.0}, " 0.12E+06"},
      {"(E8.2)", {-123456.0}, "-.12E+06"},
      {"(1PE11.4)", {1.23456}, " 1.2346E+00"},  // 1P: one digit before the point
      {"(1PE11.4)", {-1.23456}, "-1.2346E+00"},
      {"(1PE10.4)", {-1.23456}, "**********"},
      {"(1PE11.4)", {0.0}, " 0.0000E+00"},
      {"(1PE12.4)", {-0.0}, " -0.0000E+00"},
      {"(1PE11.4)", {2.50005}, " 2.5000E+00"},  // 2.50005 lies below the tie in binary
      {"(1PE9.2)", {123456.0}, " 1.23E+05"},
      {"(2PE12.4)", {1.23456}, "  12.346E-01"},
      {"(-1PE12.4)", {1.23456}, "  0.0123E+02"},
      {"(D12.4)", {1.5}, "  0.1500D+01"},
      {"(E12.4)", {1e-99}, "  0.1000E-98"},
      {"(1PE12.4)", {9.99995e99}, "  1.0000+100"},  // rounding carries into the exponent
      {"(1PE12.4)", {1e100}, "  1.0000+100"},       // three-digit exponent: no letter
      {"(1PE12.4)", {1e-100}, "  1.0000-100"},
      {"(1PE12.4)", {-1e-100}, " -1.0000-100"},
      {"(E12.4)", {1e99}, "  0.1000+100"},
      {"(1PE12.4)", {1e-300}, "  1.0000-300"},
      {"(1PE12.4)", {4.9e-324}, "  4.9407-324"},
      {"(1PE12.4E3)", {1e100}, " 1.0000E+100"},
      {"(1PE12.4E1)", {1e10}, "************"},  // exponent wider than e digits
      {"(1P,4E12.4)", {1.0, -2.5, 3e-5, 4e7}, "  1.0000E+00 -2.5000E+00  3.0000E-05  4.0000E+07"},
  });
}

TEST(FortranFormat, ScaleFactorOutsideTheEFieldIsRefused) {
  EXPECT_EQ(fformat("(5PE12.4)", {1.0}), "  10000.E-04");  // the widest that is allowed
  EXPECT_THROW(fformat("(6PE12.4)", {1.0}), std::invalid_argument);
  EXPECT_THROW(fformat("(-4PE12.4)", {1.0}), std::invalid_argument);
}

TEST(FortranFormat, TextFieldsAndLiterals) {
  runTable({
      {"(A3)", {"abcdef"}, "abc"},    // shorter field: leftmost w characters
      {"(A8)", {"abc"}, "     abc"},  // longer field: right-justified
      {"(A)", {"x'y"}, "x'y"},
      {"(A,A)", {std::string("ab"), 'c'}, "abc"},
      {"('it''s',I2)", {5}, "it's 5"},
      {"(\"say \"\"hi\"\"\")", {}, "say \"hi\""},
      {"(3Habc,I2)", {1}, "abc 1"},
      {"(' c')", {}, " c"},
      {"(1X,'c')", {}, " c"},
      {"(4X,'L =',I3,' / ',I3,2X,F9.6)", {2, 10, 0.5}, "    L =  2 /  10   0.500000"},
  });
}

TEST(FortranFormat, RecordsGroupsAndReversion) {
  runTable({
      {"(1X,I4,2F10.4,'text',/,3(1X,I0))",
       {1, 2.0, 3.0, 4, 5, 6},
       "    1    2.0000    3.0000text\n 4 5 6"},
      // Values left at the end: new record, rescan from the last group.
      {"(3(1X,I0))", {1, 2, 3, 4, 5, 6, 7}, " 1 2 3\n 4 5 6\n 7"},
      {"('a',I2,2('b',I2))", {1, 2, 3, 4, 5, 6, 7, 8}, "a 1b 2b 3\nb 4b 5\nb 6b 7\nb 8b"},
      // No group: rescan from the start.
      {"(I2,I3)", {1, 2, 3}, " 1  2\n 3"},
      // Values run out: literals before the next data item are written.
      {"(3('a',I1))", {1, 2}, "a1a2a"},
      {"(I3,:,'x')", {1}, "  1"},
      {"(I3,'x')", {1}, "  1x"},
      // Trailing X adds nothing to the record; X before text does.
      {"(I3,5X)", {1}, "  1"},
      {"(I3,5X,'|')", {1}, "  1     |"},
      // A record ended by / at the end of the format is followed by an empty one.
      {"(I3,/)", {1}, "  1\n"},
      {"(I1,2/,I1)", {1, 2}, "1\n\n2"},
      {"I4,F6.2", {7, 1.5}, "   7  1.50"},  // outer parentheses are optional
      {"(i3,f6.2,a2)", {7, 1.5, "xy"}, "  7  1.50xy"},
      {"(1P,4E12.4,2(1X,1P,5E14.4))",
       {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0},
       "  1.0000E+00  2.0000E+00  3.0000E+00  4.0000E+00     5.0000E+00    6.0000E+00"
       "    7.0000E+00    8.0000E+00    9.0000E+00     1.0000E+01    1.1000E+01"
       "    1.2000E+01    1.3000E+01    1.4000E+01"},
      {"('* head',/,12X,(9X,'an(',I2.2,')'),3(4X,'an(',I2.2,')'))",
       {0, 1, 2, 3},
       "* head\n                     an(00)    an(01)    an(02)    an(03)"},
  });
}

TEST(FortranFormat, VariableRepeatCounts) {
  // Counts given at construction, one per <..> in order.
  FortranFormat row("(<NWX>(1X,I0))", {4});
  EXPECT_EQ(row.countSlots(), 1);
  EXPECT_EQ(row.write({1, -2, 30, 400}), " 1 -2 30 400");
  // Counts given per write override them, so one parsed format serves all rows.
  EXPECT_EQ(row.write({5, 6}, {2}), " 5 6");
  // A zero count skips its group.
  EXPECT_EQ(fformat("(1P,4E12.4,<>(1X,1P,5E14.4))", {1.0, 2.0, 3.0, 4.0}, {0}),
            "  1.0000E+00  2.0000E+00  3.0000E+00  4.0000E+00");
  EXPECT_EQ(fformat("(4X,'Total',8X,<n>F10.6)", {0.5, 0.25, 1.0}, {3}),
            "    Total          0.500000  0.250000  1.000000");
  EXPECT_EQ(fformat("(<a>I2,<b>('x',I1))", {1, 2, 3, 4}, {2, 2}), " 1 2x3x4");
  // A missing count is a programming error.
  EXPECT_THROW(FortranFormat("(<n>I3)").write({1}), std::invalid_argument);
}

TEST(FortranFormat, BalanceHeadWithOneMaterial) {
  const char* head =
      "(' Transmitted   Reflected    Absorbed       Total',<n>(3X,'Absorbed_M',I2.2,1X,"
      "'Inflow_M',I2.2,'_-x',1X,'Inflow_M',I2.2,'_+x',1X,'Inflow_M',I2.2,'_-z',1X,"
      "'Inflow_M',I2.2,'_+z'))";
  EXPECT_EQ(fformat(head, {3, 3, 3, 3, 3}, {1}),
            " Transmitted   Reflected    Absorbed       Total   Absorbed_M03 Inflow_M03_-x"
            " Inflow_M03_+x Inflow_M03_-z Inflow_M03_+z");
  // Material 100 does not fit I2.2.
  EXPECT_EQ(fformat("(3X,'Absorbed_M',I2.2)", {100}), "   Absorbed_M**");
}

TEST(FortranFormat, ParsedFormatIsReusable) {
  static const FortranFormat f("(1X,I4,F8.3)");
  EXPECT_EQ(f.write({1, 0.5}), "    1   0.500");
  EXPECT_EQ(f.write({2, -0.5}), "    2  -0.500");
  FortranFormat copy = f;
  EXPECT_EQ(copy.write({3, 1.0}), "    3   1.000");
  std::string out = "x";
  f.append(out, {4, 2.0});
  EXPECT_EQ(out, "x    4   2.000");
}

TEST(FortranFormat, BadFormatsAndValuesAreRefused) {
  const char* bad[] = {"(I4", "I4)", "(F8)", "(E10)", "(Q5)", "('abc)", "(I)", "(<n)", "(3'x')"};
  for (const char* layout : bad)
    EXPECT_THROW(FortranFormat{layout}, std::invalid_argument) << layout;
  EXPECT_THROW(fformat("(I4)", {1.5}), std::invalid_argument);    // a real for I
  EXPECT_THROW(fformat("(F8.2)", {"x"}), std::invalid_argument);  // text for F
  EXPECT_THROW(fformat("(A4)", {3}), std::invalid_argument);      // a number for A
  EXPECT_THROW(fformat("('x')", {1}), std::invalid_argument);     // no data item for a value
}

TEST(FortranFormat, SingleFieldHelpers) {
  EXPECT_EQ(qx::editI(7, 4, 2), "  07");
  EXPECT_EQ(qx::editF(2.34567, 10, 5), "   2.34567");
  EXPECT_EQ(qx::editE(-1.5e-7, 12, 4, 0, 1), " -1.5000E-07");
  EXPECT_EQ(qx::editA("abc", 5), "  abc");
  EXPECT_EQ(qx::editA("abc"), "abc");
}

TEST(FortranFormat, FastMapRowMatchesTheGeneralWriter) {
  const int row[] = {0, 7, -13, 2147483647, -2147483647 - 1, 100};
  std::string fast;
  qx::appendI0Row(fast, row, 6);
  std::vector<FValue> vals(std::begin(row), std::end(row));
  EXPECT_EQ(fast, fformat("(<n>(1X,I0))", vals, {6}));
  EXPECT_EQ(fast, " 0 7 -13 2147483647 -2147483648 100");
  const long long wide[] = {-9000000000LL, 1, -9223372036854775807LL - 1};
  std::string out = "#";
  qx::appendI0Row(out, wide, 3);
  EXPECT_EQ(out, "# -9000000000 1 -9223372036854775808");
  std::string none;
  qx::appendI0Row(none, row, 0);
  EXPECT_EQ(none, "");
}

}  // namespace
