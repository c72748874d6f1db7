// The "qxf.dat" header: fixed columns, implied decimals, the side-wall
// characters, DIGITS, title lines never parsed, and refused headers.
#include "qxf_testing.h"

#include "input_error.h"

using namespace qxftest;

namespace {

// Line ends are dropped and a final newline adds no empty entry. Index n holds file line n + 1.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> v;
  std::stringstream ss(text);
  std::string l;
  while (std::getline(ss, l)) v.push_back(l);
  return v;
}
// Ends every line with a newline, the last one too; an empty list gives an empty file.
std::string joinLines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}
// A small valid input with one material, one layer and no elements, which the tests then damage or
// alter.
std::string simpleDat(const Header& h) {
  return qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.1)});
}

}  // namespace

// A number typed without a point has its last five digits taken as decimals, so 6328 reads as
// 0.06328, while a typed point overrides this. Each replacement is exactly ten characters wide,
// because a shorter one would shift the columns after it.
TEST(QxfHeader, ImpliedDecimalsAndExplicitPoints) {
  auto lines = splitLines(simpleDat(Header{}));
  lines[2].replace(40, 10, "         5");  // COURANT typed without a point: 5e-5
  lines[4].replace(40, 10, "        5.");  // DIST with a point: 5
  lines[12].replace(0, 10, "      6328");  // LAMBDA 0.06328
  SetupRun t(joinLines(lines));
  t.run("read_input");
  EXPECT_EQ(t.s.set.COURANT, 0.00005);
  EXPECT_EQ(t.s.set.DIST, 5.0);
  EXPECT_EQ(t.s.set.LAMBDA, 0.06328);
}

// Only the character '1' removes the absorbing cells of a side wall; blank, 'x' and '2' behave
// like '0'. The z axis has no such character and keeps its four cells, and DIGITS = 0 becomes 4.
TEST(QxfHeader, SideWallCharactersDigitsAndTitles) {
  struct Case {
    char bcx, bcy;
    int npmlx, npmly;
  };
  for (const Case& c :
       {Case{'1', '1', 0, 0}, Case{'0', '1', 4, 0}, Case{' ', 'x', 4, 4}, Case{'2', '0', 4, 4}}) {
    Header h;
    h.WDY = 0.2;
    h.BCX = c.bcx;
    h.BCY = c.bcy;
    h.DIGITS = 0;
    auto lines = splitLines(simpleDat(h));
    // These are title lines. They are filled with number-like text so that a reader that parsed
    // one, or lost its place by a line, would fail or change the values checked below.
    for (int l : {0, 1, 3, 5, 7, 9, 11, 13, 15, 17})
      lines[static_cast<std::size_t>(l)] = "  12345.6   7   -8e3  1";
    SetupRun t(joinLines(lines));
    t.run("z_grid");
    EXPECT_EQ(t.s.grid.NPMLX, c.npmlx) << c.bcx;
    EXPECT_EQ(t.s.grid.NPMLY, c.npmly) << c.bcy;
    EXPECT_EQ(t.s.grid.NPMLZ, 4);
    EXPECT_EQ(t.s.set.DIGITS, 4);
    EXPECT_EQ(t.s.media.st.NMAT, 1);
    EXPECT_EQ(t.s.media.st.MAT_N(1), 1.5);
  }
}

TEST(QxfHeader, SpectraOffForEqualLimitsAndZeroSourceWidthIsOneStep) {
  Header h;
  h.DFT_ON = 1;
  // Equal wavelength limits leave no range to sample, so the spectra are switched off although
  // DFT_ON was set.
  h.LAM1 = h.LAM2 = 0.5;
  SetupRun t(simpleDat(h));
  t.run("grid_time");
  EXPECT_EQ(t.s.set.DFT_ON, 0);
  EXPECT_EQ(t.s.set.SRC_WX, t.s.grid.DX);
  EXPECT_DOUBLE_EQ(t.s.grid.DX, 0.02e-6);
}

TEST(QxfHeader, RefusedHeadersNameLineAndField) {
  struct Case {
    std::string dat;
    long line;
    std::string text;
  };
  auto lines = splitLines(simpleDat(Header{}));
  auto bad = lines;
  bad[4].replace(30, 10, "       1x2");
  std::vector<std::string> shortFile(lines.begin(), lines.begin() + 9);
  for (const Case& c : {Case{joinLines(bad), 5, "cannot read KDR from \"1x2\" (columns 31-40)"},
                        Case{joinLines(shortFile), 10, "the file ends within the header"},
                        Case{"", 1, "ends within"}}) {
    SetupRun t(c.dat);
    try {
      t.run();
      // FAIL returns from the test, so the remaining cases are skipped once one input is accepted.
      FAIL() << "not refused";
    } catch (const qx::InputError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("qxf.dat"), std::string::npos);
    }
  }
}
