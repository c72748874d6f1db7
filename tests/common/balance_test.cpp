// The balance line and the material table of the three programs: exact
// records, column alignment of the material groups, and the three
// destinations of the balance line.
#include "balance.h"

#include <gtest/gtest.h>

#include "temp_dir.h"
#include <stdlib.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform.h"
#include "report.h"
#include "structure.h"

namespace {

using qxtest::TempDir;
// Binds a short local name to the helper function itself, so each call below reads the file
// afresh.
const auto& slurp = qxtest::readFile;

namespace fs = std::filesystem;
using qx::BalanceForm;
using qx::FaceSet;
using qx::MaterialTableForm;
using qx::ReportedMaterial;

// The cast picks the string constructor that takes a count and a character; n must not be
// negative, because it would wrap to a huge length.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Four labels, each right-justified in 12 columns, 48 in all. Material groups are appended from
// index 48, which is the offset the tests below use.
const std::string HEAD = " Transmitted   Reflected    Absorbed       Total";
// The values 0.5, 0.25, 0.125 and 0.875 in four fields of 12 columns, matching HEAD. Tests that
// expect TOTALS must pass exactly these four numbers in this order.
const std::string TOTALS = "  5.0000E-01  2.5000E-01  1.2500E-01  8.7500E-01";

// The order of values is fixed: index 0 is the absorbed part, and 1 to 6 are the faces -x, +x, -y,
// +y, -z, +z. The name must already be padded on the left to 8 characters, since the expected rows
// show it with those blanks. An empty list for values gives seven zeros.
ReportedMaterial material(int number, double n, double k, const char* name,
                          std::array<double, 7> values) {
  ReportedMaterial m;
  m.number = number;
  m.n = n;
  m.k = k;
  m.name = name;
  m.values = values;
  return m;
}

// All seven values differ, so a face taken from the wrong index shows up in the expected text. For
// example, the x-z model must print 0.3 from index 5 right after -0.2 from index 2.
const ReportedMaterial GLASS =
    material(2, 1.5, 0.0, "   glass", {0.01, 0.1, -0.2, 0.03, -0.04, 0.3, -0.4});
// The x and y faces are zero, which exercises how 0 is printed: 0.0000E+00 in the balance line and
// 0.000000 in the table.
const ReportedMaterial FILM = material(7, 2.0, 0.05, "    film", {0.125, 0, 0, 0, 0, 0.875, -0.75});

// ---- Balance line ------------------------------------------------------------

TEST(BalanceLine, WithoutReportedMaterialsHeadAndFourNumbers) {
  // With an empty material list nothing follows column 48, even for the widest face set, and the
  // three forms give the same text.
  for (const BalanceForm& form : {BalanceForm::qxr(), BalanceForm::qxf(), BalanceForm::qxb()}) {
    EXPECT_EQ(qx::balanceHead(form, FaceSet::XYZ, {}), HEAD);
    EXPECT_EQ(qx::balanceValues(form, FaceSet::XYZ, 0.5, 0.25, 0.125, 0.875, {}), TOTALS);
  }
  EXPECT_EQ(HEAD.size(), 48u);
  // Ties the local copy to the library's constant, so that a change to one without the other fails
  // here.
  EXPECT_EQ(std::string(qx::BALANCE_HEAD), HEAD);
}

TEST(BalanceLine, QxrGroupsOfTheThreeModels) {
  const BalanceForm form = BalanceForm::qxr();
  struct Case {
    const char* what;
    FaceSet faces;
    std::string head;
    std::string values;
  };
  // A group is as wide in the head as in the values. In the x-z case the head has 15 columns for
  // the absorbed label and 4 times 14 for the faces, 71 in all; the value line has one blank and 5
  // fields of 14, also 71. With six faces both come to 99.
  const Case cases[] = {
      {"x-z: absorbed, -x, +x, -z, +z", FaceSet::XZ,
       HEAD + "   Absorbed_M02 Inflow_M02_-x Inflow_M02_+x Inflow_M02_-z Inflow_M02_+z",
       TOTALS + " " + "    1.0000E-02    1.0000E-01   -2.0000E-01    3.0000E-01   -4.0000E-01"},
      {"y-z: absorbed, -y, +y, -z, +z", FaceSet::YZ,
       HEAD + "   Absorbed_M02 Inflow_M02_-y Inflow_M02_+y Inflow_M02_-z Inflow_M02_+z",
       TOTALS + " " + "    1.0000E-02    3.0000E-02   -4.0000E-02    3.0000E-01   -4.0000E-01"},
      {"three-dimensional: absorbed and all six faces", FaceSet::XYZ,
       HEAD + "   Absorbed_M02 Inflow_M02_-x Inflow_M02_+x Inflow_M02_-y Inflow_M02_+y"
              " Inflow_M02_-z Inflow_M02_+z",
       TOTALS + " " +
           "    1.0000E-02    1.0000E-01   -2.0000E-01    3.0000E-02   -4.0000E-02"
           "    3.0000E-01   -4.0000E-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qx::balanceHead(form, c.faces, {GLASS}), c.head);
    EXPECT_EQ(qx::balanceValues(form, c.faces, 0.5, 0.25, 0.125, 0.875, {GLASS}), c.values);
  }
}

TEST(BalanceLine, QxrTwoMaterialsInListOrder) {
  const BalanceForm form = BalanceForm::qxr();
  const std::string head = qx::balanceHead(form, FaceSet::XZ, {GLASS, FILM});
  EXPECT_EQ(head, HEAD +
                      "   Absorbed_M02 Inflow_M02_-x Inflow_M02_+x Inflow_M02_-z Inflow_M02_+z"
                      "   Absorbed_M07 Inflow_M07_-x Inflow_M07_+x Inflow_M07_-z Inflow_M07_+z");
  const std::string values =
      qx::balanceValues(form, FaceSet::XZ, 0.5, 0.25, 0.125, 0.875, {GLASS, FILM});
  // Skips the 48 columns of the totals and the 71 of the GLASS group, so what remains is the FILM
  // group with its own leading blank.
  EXPECT_EQ(values.substr(48 + 71), " " + std::string("    1.2500E-01    0.0000E+00    0.0000E+00"
                                                      "    8.7500E-01   -7.5000E-01"));
}

TEST(BalanceLine, QxfGroups) {
  const BalanceForm form = BalanceForm::qxf();
  // Fields are 12 wide here instead of 14: 13 columns for the absorbed label plus 4 times 12 make
  // the 61 of a four-face group, and 13 plus 6 times 12 make 85.
  EXPECT_EQ(qx::balanceHead(form, FaceSet::XZ, {FILM}),
            HEAD + " Absorbed_M07      M07_-x      M07_+x      M07_-z      M07_+z");
  EXPECT_EQ(qx::balanceValues(form, FaceSet::XZ, 0.5, 0.25, 0.125, 0.875, {FILM}),
            TOTALS + " " + "  1.2500E-01  0.0000E+00  0.0000E+00  8.7500E-01 -7.5000E-01");
  // 85 columns per material in the three-dimensional model, 61 in the
  // others.
  EXPECT_EQ(qx::balanceHead(form, FaceSet::XYZ, {FILM}).size(), 48u + 85u);
  EXPECT_EQ(qx::balanceHead(form, FaceSet::YZ, {FILM, GLASS}).size(), 48u + 2 * 61u);
  EXPECT_EQ(qx::balanceHead(form, FaceSet::YZ, {FILM}),
            HEAD + " Absorbed_M07      M07_-y      M07_+y      M07_-z      M07_+z");
}

TEST(BalanceLine, QxbGroupsOfTheZFaces) {
  const BalanceForm form = BalanceForm::qxb();
  // The slash takes one more column, so the values start after two blanks instead of one: 14 + 2 *
  // 12 = 38 columns in the head, 2 + 3 * 12 = 38 in the values. The face labels carry no material
  // number in this form, and the +z value keeps its stored sign.
  EXPECT_EQ(qx::balanceHead(form, FaceSet::Z, {FILM}),
            HEAD + " /Absorbed_M07   Inflow_-z  Outflow_+z");
  EXPECT_EQ(qx::balanceValues(form, FaceSet::Z, 0.5, 0.25, 0.125, 0.875, {FILM}),
            TOTALS + "  " + "  1.2500E-01  8.7500E-01 -7.5000E-01");
}

// Each label of a group ends above the last character of its value, so
// the head and the value line of every form have the same length.
TEST(BalanceLine, GroupLabelsStandOverTheirValues) {
  struct Form {
    BalanceForm form;
    FaceSet faces;
  };
  // Two materials are used per form, so that a width error in the first group also shifts the
  // second one.
  const Form forms[] = {{BalanceForm::qxr(), FaceSet::XZ},  {BalanceForm::qxr(), FaceSet::YZ},
                        {BalanceForm::qxr(), FaceSet::XYZ}, {BalanceForm::qxf(), FaceSet::XZ},
                        {BalanceForm::qxf(), FaceSet::XYZ}, {BalanceForm::qxb(), FaceSet::Z}};
  for (const Form& f : forms) {
    const std::string head = qx::balanceHead(f.form, f.faces, {GLASS, FILM});
    const std::string values =
        qx::balanceValues(f.form, f.faces, 0.5, 0.25, 0.125, 0.875, {GLASS, FILM});
    EXPECT_EQ(head.size(), values.size()) << head;
    // Every label ends where a value field ends: a non-blank character in
    // the head is followed by a blank or the end exactly where the value
    // line has a field boundary.
    for (std::size_t i = 48; i + 1 < head.size(); ++i) {
      // Finds the last character of a label and requires a digit, not a blank, at the same index
      // of the value line. In the first qxr group Absorbed_M02 ends at index 62, as does its
      // value: a blank at 48, then 14 columns from 49. The last label has no blank after it and is
      // covered by the equal lengths above.
      if (head[i] != ' ' && head[i + 1] == ' ') {
        EXPECT_NE(values[i], ' ') << head << " at " << i;
      }
    }
  }
}

TEST(BalanceLine, MaterialNumbersFrom100ShowAsterisks) {
  // The number has a field of two digits, so 123 is replaced by two asterisks and the label keeps
  // its width; the columns after it do not move.
  const ReportedMaterial big = material(123, 1.0, 0.0, "     big", {});
  EXPECT_EQ(qx::balanceHead(BalanceForm::qxr(), FaceSet::XZ, {big}),
            HEAD + "   Absorbed_M** Inflow_M**_-x Inflow_M**_+x Inflow_M**_-z Inflow_M**_+z");
  EXPECT_EQ(qx::balanceHead(BalanceForm::qxb(), FaceSet::Z, {big}),
            HEAD + " /Absorbed_M**   Inflow_-z  Outflow_+z");
}

TEST(BalanceLine, UnboundedValuesPrintAsTheyAre) {
  // A source power of 0 leaves the values infinite or undefined; they are
  // written, not refused.
  const double inf = std::numeric_limits<double>::infinity();
  // Each value still fills 12 columns. With a three-digit exponent the letter E is dropped to make
  // room, so 1e120 becomes 1.0000+120.
  EXPECT_EQ(qx::balanceValues(BalanceForm::qxr(), FaceSet::XZ, inf, -inf, std::nan(""), 1e120, {}),
            "    Infinity   -Infinity         NaN  1.0000+120");
}

TEST(BalanceLine, FaceSetOfQxrFollowsTheOrders) {
  // The arguments are the orders in x and y. A zero y order gives XZ whatever the x order is, so
  // the uniform case falls there too.
  EXPECT_EQ(qx::faceSetByOrders(0, 0), FaceSet::XZ);  // uniform in x and y
  EXPECT_EQ(qx::faceSetByOrders(3, 0), FaceSet::XZ);
  EXPECT_EQ(qx::faceSetByOrders(0, 2), FaceSet::YZ);
  EXPECT_EQ(qx::faceSetByOrders(3, 1), FaceSet::XYZ);  // maps of an x-z run, 3-D balance
  // Face numbers run from 1 to 6 as -x, +x, -y, +y, -z, +z, the same positions that the faces have
  // in ReportedMaterial::values.
  EXPECT_EQ(qx::faceList(FaceSet::XZ), (std::vector<int>{1, 2, 5, 6}));
  EXPECT_EQ(qx::faceList(FaceSet::YZ), (std::vector<int>{3, 4, 5, 6}));
  EXPECT_EQ(qx::faceList(FaceSet::Z), (std::vector<int>{5, 6}));
}

// ---- Destinations --------------------------------------------------------------

struct Destinations {
  TempDir dir;
  std::ostringstream console;
  qx::Report report{&console};
  std::string summary = dir.file("qxr1.out");
  Destinations() { report.openOrThrow(dir.file("qxr.out")); }
  // Closes the report before reading its file, so call it after all the writing is done.
  std::string reportText() {
    report.close();
    return slurp(dir.file("qxr.out"));
  }
};

TEST(BalanceLine, HeadThenValuesToConsoleReportAndSummary) {
  Destinations d;
  // The summary file has to exist before writeBalanceLine is called; without this step the call
  // throws, as MissingSummaryFileEndsTheRunBeforeTheHead checks.
  qx::platform::emptyFile(d.summary);
  qx::writeBalanceLine(d.report, d.summary, HEAD, TOTALS);
  const std::string both = HEAD + "\n" + TOTALS + "\n";
  EXPECT_EQ(d.console.str(), both);
  EXPECT_EQ(d.reportText(), both);
  EXPECT_EQ(slurp(d.summary), both);
}

TEST(BalanceLine, EmptyLineOfQxfOnTheConsoleOnlyOfQxbAlsoInTheReport) {
  {
    // Each block makes a fresh set, so the text of one blank mode cannot add to that of the other.
    // The summary gets no empty line in either mode.
    Destinations d;
    qx::platform::emptyFile(d.summary);
    qx::writeBalanceLine(d.report, d.summary, HEAD, TOTALS, qx::BalanceBlank::ConsoleBeforeOpen);
    EXPECT_EQ(d.console.str(), "\n" + HEAD + "\n" + TOTALS + "\n");
    EXPECT_EQ(d.reportText(), HEAD + "\n" + TOTALS + "\n");
    EXPECT_EQ(slurp(d.summary), HEAD + "\n" + TOTALS + "\n");
  }
  {
    Destinations d;
    qx::platform::emptyFile(d.summary);
    qx::writeBalanceLine(d.report, d.summary, HEAD, TOTALS, qx::BalanceBlank::ReportAfterOpen);
    EXPECT_EQ(d.console.str(), "\n" + HEAD + "\n" + TOTALS + "\n");
    EXPECT_EQ(d.reportText(), "\n" + HEAD + "\n" + TOTALS + "\n");
    EXPECT_EQ(slurp(d.summary), HEAD + "\n" + TOTALS + "\n");
  }
}

TEST(BalanceLine, MissingSummaryFileEndsTheRunBeforeTheHead) {
  Destinations d;
  // The file was deliberately not created. The empty console and report checked next show that the
  // summary is tested before the head goes anywhere.
  EXPECT_THROW(qx::writeBalanceLine(d.report, d.summary, HEAD, TOTALS), qx::RunTimeError);
  EXPECT_EQ(d.console.str(), "");
  EXPECT_EQ(d.reportText(), "");
}

// ---- Material table ------------------------------------------------------------

TEST(MaterialTable, QxrTitlesOfTheThreeModels) {
  const MaterialTableForm form = MaterialTableForm::qxr();
  // The title is 56 columns up to the end of Absorbed_M. A row reaches the same column with 4
  // blanks, n and k of 13 each with 2 blanks between, the name of 8, 4 blanks and a value of 12.
  const std::string cols =
      blanks(10) + "n" + blanks(14) + "k" + blanks(10) + "Name" + blanks(6) + "Absorbed_M";
  EXPECT_EQ(qx::materialTableTitle(form, FaceSet::XZ),
            (std::vector<std::string>{"* Material boundary inflows ...",
                                      cols + " Inflow_M_-x Inflow_M_+x Inflow_M_-z Inflow_M_+z"}));
  EXPECT_EQ(qx::materialTableTitle(form, FaceSet::YZ)[1],
            cols + " Inflow_M_-y Inflow_M_+y Inflow_M_-z Inflow_M_+z");
  EXPECT_EQ(qx::materialTableTitle(form, FaceSet::XYZ)[1],
            cols + " Inflow_M_-x Inflow_M_+x Inflow_M_-y Inflow_M_+y Inflow_M_-z Inflow_M_+z");
}

TEST(MaterialTable, QxrRows) {
  const MaterialTableForm form = MaterialTableForm::qxr();
  EXPECT_EQ(qx::materialTableRow(form, FaceSet::XZ, GLASS),
            "    n(02)=1.50000  k(02)=0.00000   glass    "
            "    0.010000    0.100000   -0.200000    0.300000   -0.400000");
  EXPECT_EQ(qx::materialTableRow(form, FaceSet::XYZ, FILM),
            "    n(07)=2.00000  k(07)=0.05000    film    "
            "    0.125000    0.000000    0.000000    0.000000    0.000000    0.875000   -0.750000");
  // Numbers from 100 and indices from 10 do not fit their fields.
  EXPECT_EQ(qx::materialTableRow(form, FaceSet::XZ, material(100, 12.5, 0.0, "   dense", {})),
            "    n(**)=*******  k(**)=0.00000   dense    "
            "    0.000000    0.000000    0.000000    0.000000    0.000000");
}

TEST(MaterialTable, QxrWithoutMaterialsTitleAndEmptyLine) {
  const auto lines = qx::materialTableLines(MaterialTableForm::qxr(), FaceSet::XZ, {});
  // The title line, the column heading and the closing empty line are present even with no
  // material, unlike the qxf and qxb forms, which then give no lines at all.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "* Material boundary inflows ...");
  EXPECT_EQ(lines[2], "");
}

TEST(MaterialTable, QxfForm) {
  const MaterialTableForm form = MaterialTableForm::qxf();
  EXPECT_TRUE(qx::materialTableLines(form, FaceSet::XZ, {}).empty());
  const auto lines = qx::materialTableLines(form, FaceSet::XZ, {FILM});
  // One material gives an empty line, the heading and the row; here the empty line comes first,
  // and none closes the table.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], blanks(18) + "n" + blanks(14) + "k" + blanks(10) + "Name" + blanks(4) +
                          "Absorbed_M      M_-x      M_+x      M_-z      M_+z");
  EXPECT_EQ(lines[2], blanks(12) + "n(07)=2.00000  k(07)=0.05000    film    " +
                          "  0.125000  0.000000  0.000000  0.875000 -0.750000");
  // The columns of the row: n(, the number, )= and n at 13, 15, 17, 19;
  // the name at 41-48 and the values from 53.
  EXPECT_EQ(lines[2].substr(12, 2), "n(");
  // substr counts from 0, so column 41 of the row is index 40.
  EXPECT_EQ(lines[2].substr(40, 8), "    film");
  EXPECT_EQ(lines[2].substr(52, 10), "  0.125000");
  // The first 62 characters run to the end of Absorbed_M; after them come the face labels, 10
  // columns each.
  EXPECT_EQ(qx::materialTableTitle(form, FaceSet::XYZ)[1].substr(62),
            "      M_-x      M_+x      M_-y      M_+y      M_-z      M_+z");
}

TEST(MaterialTable, QxbForm) {
  const MaterialTableForm form = MaterialTableForm::qxb();
  EXPECT_TRUE(qx::materialTableLines(form, FaceSet::Z, {}).empty());
  const ReportedMaterial m = material(3, 1.5, 0.05, "   glass", {0.05, 0, 0, 0, 0, 0.9, -0.1});
  const auto lines = qx::materialTableLines(form, FaceSet::Z, {m});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "* Material boundary inflows ...");
  EXPECT_EQ(lines[1], blanks(17) + "n" + blanks(14) + "k" + blanks(10) + "Name" + blanks(5) +
                          " Absorbed Inflow_-z Inflow_+z");
  // In this form the number is padded with a blank, " 3" rather than "03", and one more blank
  // stands before the 8-character name.
  EXPECT_EQ(lines[2],
            "      an( 3)= 1.50000  ak( 3)= 0.05000    glass    "
            "  0.050000  0.900000 -0.100000");
}

TEST(MaterialTable, TitleWholeToConsoleThenReportRowsLineByLine) {
  Destinations d;
  qx::writeMaterialTable(d.report, MaterialTableForm::qxr(), FaceSet::XZ, {GLASS, FILM});
  const auto lines = qx::materialTableLines(MaterialTableForm::qxr(), FaceSet::XZ, {GLASS, FILM});
  // Two title lines, one row for each of the two materials and the closing empty line.
  ASSERT_EQ(lines.size(), 5u);
  std::string all;
  // The expected text comes from materialTableLines itself, so this test covers where the lines go
  // and their line ends; the wording is pinned by the tests above.
  for (const auto& l : lines) all += l + "\n";
  EXPECT_EQ(d.console.str(), all);
  EXPECT_EQ(d.reportText(), all);
}

TEST(MaterialTable, ReportedAreTheUsedMaterialsWithFlagOne) {
  qx::Structure st;
  st.NMAT = 5;
  // Both bounds of the range are valid indices: material 0 has a slot too, and the loop below
  // fills 0 to 5.
  st.MAT_REP.allocate(qx::Range(0, 5));
  st.MAT_USED.allocate(qx::Range(0, 5));
  const int rep[] = {1, 1, 1, 0, 1, 1};
  const int used[] = {1, 1, 0, 1, 1, 1};
  for (int m = 0; m <= 5; ++m) {
    st.MAT_REP(m) = rep[m];
    st.MAT_USED(m) = used[m];
  }
  // Material 5 is used, so its flag of 2 is the one reason for its absence from the expected list.
  st.MAT_REP(5) = 2;  // only the flag 1 reports
  // 0: the default medium, never; 2: not used; 3: flag 0.
  EXPECT_EQ(qx::reportedMaterialNumbers(st), (std::vector<int>{1, 4}));
}

}  // namespace
