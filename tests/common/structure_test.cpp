// Structure section and outline file: list ends, stored values, derived
// per-layer data and refusals.
#include "structure_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "constants.h"
#include "input_error.h"

namespace {

namespace fs = std::filesystem;

// Used only for expected angles of the qxr reader, which converts with the double-precision pi. An
// angle read with the qxf profile would not match it, because that profile uses a single-precision
// pi.
const double kPi = qx::shared_const::PI;

std::string fixture(const std::string& name) {
  return std::string(QX_FIXTURES) + "/structure/" + name;
}

// A scratch directory for one scope: the constructor creates it under a unique name and the
// destructor removes it with everything in it. Paths from file() and write() are valid only while
// the object lives.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "qx_structure_XXXXXX").string();
    // mkdtemp replaces the six X characters in place and returns a pointer into the same buffer,
    // so it needs writable storage, and the name is copied into path_ before tmpl goes away.
    char* p = mkdtemp(tmpl.data());
    if (!p) std::abort();
    path_ = p;
  }
  ~TempDir() {
    // The overload with an error code reports a failed removal instead of throwing, which would
    // end the program if it happened in a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }
  // Every line gets its own newline, so an empty vector gives a file of zero bytes. The stream
  // closes when the function returns, so the text is on disk before the caller opens the path.
  std::string write(const std::string& name, const std::vector<std::string>& lines) const {
    const std::string p = file(name);
    std::ofstream out(p);
    for (const auto& l : lines) out << l << '\n';
    return p;
  }

 private:
  std::string path_;
};

const qx::Profile& qxr() { return qx::qxrProfile(); }
const qx::Profile& qxf() { return qx::qxfProfile(); }
const qx::Profile& qxb() { return qx::qxbProfile(); }

// Settings for readAll beyond the section file itself. The defaults stand for both axes present,
// no margin and no outline file.
struct Chain {
  bool x_absent = false, y_absent = false;
  double margin_x = 0, margin_y = 0;
  std::string sub;  // outline file; a missing one when empty
};

// The whole reader chain of a program.  The first line of the file stands
// for the program header (its last title line).
qx::Structure readSection(const std::string& path, const qx::Profile& profile,
                          const Chain& c = {}) {
  // Gives the chain a place for an outline file that does not exist yet. The outline reader
  // creates a missing file, so a default path elsewhere would leave files behind; here it vanishes
  // when the function returns.
  TempDir dir;
  qx::Structure s;
  qx::LineReader in(path, false);
  // An EXPECT is needed here because the ASSERT macros of GoogleTest return without a value and do
  // not compile in a function that returns a Structure.
  EXPECT_TRUE(in.is_open()) << path;
  std::string header;
  in.next(header);
  qx::StructureReader reader(profile, in, s);
  reader.readAll(c.x_absent, c.y_absent, c.sub.empty() ? dir.file("sub.dat") : c.sub, c.margin_x,
                 c.margin_y);
  return s;
}

// Positions 1 to n of the element list of layer L; the first index of ELEM_LIST is the position,
// the second the layer. The default of 4 matches the four elements of section.dat.
std::vector<int> list(const qx::Structure& s, int L, int n = 4) {
  std::vector<int> v;
  for (int p = 1; p <= n; ++p) v.push_back(s.ELEM_LIST(p, L));
  return v;
}

// Record builders in the layouts of the lists.
std::string pad(std::string s, size_t w) {
  if (s.size() < w) s.insert(0, w - s.size(), ' ');
  return s;
}
std::string I(long v, int w) { return pad(std::to_string(v), static_cast<size_t>(w)); }
std::string F(double v, int w, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
  return buf;
}
// Columns: 1-8 blank, name 9-16, rep 17-20, n 21-30, abbe 31-40, k 41-50. Columns 17 to 50 are the
// numeric part.
std::string matLine(const std::string& name, int rep, double n, double abbe, double k) {
  return std::string(8, ' ') + pad(name, 8) + I(rep, 4) + F(n, 10, 6) + F(abbe, 10, 6) +
         F(k, 10, 6);
}
// The tail shared by mask and element lines: kind in columns 15-17, subtype in 18-22, angle in
// 23-30, then fields of 10 from column 31. This holds only if the caller has put exactly 14
// columns in front.
std::string shape(long kind, long sub, double ang, const std::vector<double>& v) {
  std::string s = I(kind, 3) + I(sub, 5) + F(ang, 8, 2);
  for (double x : v) s += F(x, 10, 4);
  return s;
}
// Seven values after the angle, so the numeric columns run from 15 to 100. Columns 1-14 are blank,
// which an element list reads as material 0 and mask 0.
std::string maskLine(long kind, long sub) {
  return std::string(14, ' ') + shape(kind, sub, 10, {1, 1, 0.5, 0.5, 0, 0, 0});
}
// Material in columns 6-9 and mask in 10-14, then the shared tail with eight values, one more than
// a mask line, so the numeric columns run from 6 to 110.
std::string elemLine(long mat, long mask, long kind, long sub) {
  return std::string(5, ' ') + I(mat, 4) + I(mask, 5) +
         shape(kind, sub, 10, {1, 1, 0.5, 0.5, 0, 0, 0, 0});
}
// Columns: src 6-8, bg 9-12, steps 13-16, thickness 17-25, then one field of 5 per element from
// column 26. Column 1 stays blank because a "c" there ends the layer list.
std::string layLine(int bg, double thick, const std::vector<long>& el, int src = 0, int steps = 0) {
  std::string s = " " + std::string(4, ' ') + I(src, 3) + I(bg, 4) + I(steps, 4) + F(thick, 9, 5);
  for (long e : el) s += I(e, 5);
  return s;
}
// The outline number stands in columns 2-5 and the coordinates follow in fields of 10, as x and y
// of four points in micrometres. Number 0 makes a line that continues the outline before it.
std::string subLine(long n, const std::vector<double>& c) {
  std::string s = " " + I(n, 4);
  for (double x : c) s += F(x, 10, 4);
  return s;
}

const char* kMatTitle = "Materials:     name rep         n      Abbe         k";
const char* kMaskTitle = "Mask elements: kind sub angle  px  py  a  b  xc  yc  p1";
const char* kElemTitle = "Elements: mat mask kind sub angle px py a b xc yc p1 p2";
const char* kLayTitle = "Layers: src bg steps thickness elements";

// ---------------------------------------------------------------------------
// The complete section fixture.

TEST(StructureSection, MaterialsKeepTheirFieldsAndGetModelCodes) {
  const qx::Structure s = readSection(fixture("section.dat"), qxr());
  ASSERT_EQ(s.NMAT, 4);
  EXPECT_EQ(s.MAT_NAME(0), "        ");
  EXPECT_EQ(s.MAT_CODE(0), 0);
  EXPECT_EQ(s.MAT_N(0), 1.0);
  EXPECT_EQ(s.MAT_K(0), 0.0);
  EXPECT_EQ(s.MAT_N(1), 1.5);  // typed 1500000 with six implied decimals
  EXPECT_EQ(s.MAT_REP(1), 1);
  EXPECT_EQ(s.MAT_CODE(1), 0);
  EXPECT_EQ(s.MAT_NAME(1), "        ");
  EXPECT_EQ(s.MAT_CODE(2), 1);
  EXPECT_EQ(s.MAT_NAME(2), "    SiO2");
  EXPECT_DOUBLE_EQ(s.MAT_ABBE(2), 67.8);
  EXPECT_EQ(s.MAT_CODE(3), 4);
  EXPECT_EQ(s.MAT_NAME(3), "      Au");  // stored without the dash
  EXPECT_DOUBLE_EQ(s.MAT_K(3), 3.5);
  EXPECT_EQ(s.MAT_CODE(4), 13);  // a metal name without its dash is a table name
  EXPECT_EQ(s.MAT_NAME(4), "      Ag");
  EXPECT_EQ(s.MAT_LINE(1), 2);
  EXPECT_EQ(s.MAT_LINE(4), 5);
}

// Material 3 differs from the qxr result: code -4 instead of 4, and the name keeps its dash.
// Materials 2 and 4 get the same codes 1 and 13 in both programs, so the sign does not apply to
// every named material.
TEST(StructureSection, QxfKeepsNamesAndSignsTheDispersiveCodes) {
  const qx::Structure s = readSection(fixture("section.dat"), qxf());
  EXPECT_EQ(s.MAT_CODE(2), 1);
  EXPECT_EQ(s.MAT_CODE(3), -4);
  EXPECT_EQ(s.MAT_NAME(3), "     -Au");
  EXPECT_EQ(s.MAT_CODE(4), 13);
}

TEST(StructureSection, MaskAndElementRecords) {
  const qx::Structure s = readSection(fixture("section.dat"), qxr());
  ASSERT_EQ(s.NMASK, 2);
  ASSERT_EQ(s.NELEM, 4);
  EXPECT_EQ(s.EL_KIND(-2), -1);
  EXPECT_EQ(s.EL_SUB(-2), 7);
  EXPECT_EQ(s.EL_LINE(-1), 7);
  EXPECT_EQ(s.EL_MAT(1), 2);
  EXPECT_EQ(s.EL_MASK(1), 1);
  EXPECT_EQ(s.EL_KIND(2), 1);
  EXPECT_EQ(s.EL_SUB(2), 5);
  EXPECT_EQ(s.EL_MASK(4), 2);
  EXPECT_EQ(s.EL_LINE(1), 10);
  EXPECT_EQ(s.EL_LINE(4), 13);
  // Records that no line filled stay zero.
  EXPECT_EQ(s.EL_KIND(-3), 0);
  EXPECT_EQ(s.EL_SUB(5), 0);
}

// Lengths typed in micrometres become metres. A positive size also gets 1e-11 m added, so a typed
// 0.2 is stored as 2e-7 + 1e-11, while periods and centres get no such addition.
TEST(StructureSection, ElementConversionToMetresAndRadians) {
  const qx::Structure s = readSection(fixture("section.dat"), qxr());
  // Mask -1: angle 90, periods 0 and 0.5, sizes -2.5 and 0, centre (1, 2).
  EXPECT_DOUBLE_EQ(s.EL_ANG(-1), kPi / 2);
  EXPECT_EQ(s.EL_PX(-1), 1.0);  // a period of 0 is 1 m
  EXPECT_DOUBLE_EQ(s.EL_PY(-1), 5e-7);
  EXPECT_EQ(s.EL_A(-1), -2.5);  // sizes of 0 or less stay as typed
  EXPECT_EQ(s.EL_B(-1), 0.0);
  EXPECT_DOUBLE_EQ(s.EL_XC(-1), 1e-6);
  EXPECT_DOUBLE_EQ(s.EL_YC(-1), 2e-6);
  EXPECT_DOUBLE_EQ(s.EL_P1(-1), 0.7);  // shape parameters as read
  // Element 1: angle 45, periods 0.5 and 0, sizes 0.2 and -2.5.
  EXPECT_DOUBLE_EQ(s.EL_ANG(1), kPi / 4);
  EXPECT_DOUBLE_EQ(s.EL_PX(1), 5e-7);
  EXPECT_EQ(s.EL_PY(1), 1.0);
  EXPECT_DOUBLE_EQ(s.EL_A(1), 2e-7 + 1e-11);
  EXPECT_EQ(s.EL_B(1), -2.5);
  EXPECT_DOUBLE_EQ(s.EL_YC(1), -1e-6);
  EXPECT_DOUBLE_EQ(s.EL_P1(1), 0.3);
  EXPECT_DOUBLE_EQ(s.EL_P2(1), 0.4);
  EXPECT_DOUBLE_EQ(s.EL_A(2), 1e-6 + 1e-11);
}

TEST(StructureSection, AbsentAxisGivesSizesOfOneMetre) {
  Chain c;
  c.x_absent = true;
  const qx::Structure s = readSection(fixture("section.dat"), qxr(), c);
  // The absent axis overrides whatever was typed, for masks as well as elements: mask -1 would
  // otherwise keep its -2.5. The size along the other axis still follows the usual conversion.
  for (int e : {-2, -1, 1, 2, 3, 4}) EXPECT_EQ(s.EL_A(e), 1.0) << "element " << e;
  EXPECT_EQ(s.EL_B(1), -2.5);
  EXPECT_DOUBLE_EQ(s.EL_B(2), 1e-6 + 1e-11);

  Chain cy;
  cy.y_absent = true;
  const qx::Structure t = readSection(fixture("section.dat"), qxr(), cy);
  for (int e : {-2, -1, 1, 2, 3, 4}) EXPECT_EQ(t.EL_B(e), 1.0) << "element " << e;
  EXPECT_EQ(t.EL_A(-1), -2.5);
}

TEST(StructureSection, AnglesUseTheDegreeOfTheProgram) {
  // Mask -1 is typed at 90 degrees, element 1 at 45: qxf converts with its
  // single-precision pi, qxr and qxb with the double one.
  struct Case {
    const qx::Profile& profile;
    double deg;
  };
  for (const Case& c : {Case{qxr(), qx::qxr_const::DEG}, Case{qxf(), qx::qxf_const::DEG},
                        Case{qxb(), qx::qxb_const::DEG}}) {
    const qx::Structure s = readSection(fixture("section.dat"), c.profile);
    // The comparison is exact, so the reader must form the angle as the typed degrees times the
    // DEG of its profile in double precision; another order of operations could differ in the last
    // bit.
    EXPECT_EQ(s.EL_ANG(-1), 90 * c.deg) << c.profile.input_name;
    EXPECT_EQ(s.EL_ANG(1), 45 * c.deg) << c.profile.input_name;
  }
}

TEST(StructureSection, LayerListEndsSqueezesAndOverwrites) {
  const qx::Structure s = readSection(fixture("section.dat"), qxr());
  // Lines of thickness 0, of negative thickness and the upper-case "C" line
  // do not count; "c" ends the list and the line after it is not read.
  ASSERT_EQ(s.NL, 4);
  const std::vector<double> thick = {0, 0.5, 0.25, 1.5, 2.0, 0};
  const std::vector<int> bg = {1, 1, 1, 3, 2, 2};
  const std::vector<long> line = {0, 15, 17, 20, 21, 0};
  for (int L = 0; L <= 5; ++L) {
    EXPECT_EQ(s.THICK(L), thick[static_cast<size_t>(L)]) << "layer " << L;
    EXPECT_EQ(s.LAY_BG(L), bg[static_cast<size_t>(L)]) << "layer " << L;
    EXPECT_EQ(s.LAY_LINE(L), line[static_cast<size_t>(L)]) << "layer " << L;
  }
  EXPECT_EQ(s.LAY_SRC(3), 1);
  EXPECT_EQ(s.LAY_STEPS(3), 5);
  // The squeeze examples, with k = 4.
  EXPECT_EQ(list(s, 1), (std::vector<int>{5, 0, 7, 0}));
  EXPECT_EQ(list(s, 2), (std::vector<int>{3, 4, 0, 0}));
  EXPECT_EQ(list(s, 3), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(list(s, 4), (std::vector<int>{1, 0, 0, 0}));
  // The count is the position of the last nonzero entry, not the number of nonzero entries: layer
  // 1 holds 5, 0, 7, 0 and counts 3, because users must walk past the inner zero to reach the 7.
  const std::vector<int> nelem = {0, 3, 2, 3, 1, 0};
  for (int L = 0; L <= 5; ++L) EXPECT_EQ(s.LAY_NELEM(L), nelem[static_cast<size_t>(L)]);
  // The outer half-spaces are checked over the full table width of 100, not only over the k = 4
  // columns read from the lines.
  EXPECT_EQ(list(s, 0, 100), std::vector<int>(100, 0));
  EXPECT_EQ(list(s, 5, 100), std::vector<int>(100, 0));
}

TEST(StructureSection, SubtypeZeroUsedMaterialsAndMixedLayers) {
  const qx::Structure s = readSection(fixture("section.dat"), qxr());
  EXPECT_EQ(s.EL_MAT(3), 0);  // subtype 0: material 0, although the line says 1
  EXPECT_EQ(s.EL_MAT(4), 1);
  // Backgrounds 1, 1, 3, 2; listed elements 3 (now 0), 4 (1), 1 (2), 2 (3);
  // the entries 5 and 7 of layer 1 are no elements.  Material 4 is unused.
  const std::vector<int> used = {1, 1, 1, 1, 0};
  for (int m = 0; m <= 4; ++m) EXPECT_EQ(s.MAT_USED(m), used[static_cast<size_t>(m)]) << m;
  // Layer 2 is mixed through the subtype-0 element (material 0 on
  // background 1), layer 3 through element 1 (material 2 on 3); layer 4
  // lists only element 1 on its own material.
  const std::vector<int> mixed = {0, 0, 1, 1, 0, 0};
  for (int L = 0; L <= 5; ++L) EXPECT_EQ(s.LAYER_MIXED(L), mixed[static_cast<size_t>(L)]) << L;
}

TEST(StructureSection, MarginMakesEveryLayerMixed) {
  // A margin on either axis alone is enough, and it overrides the comparison of materials: layers
  // 1 and 4 are unmixed without it. The half-spaces 0 and 5 stay unmixed.
  for (auto margins : {std::pair<double, double>{1e-6, 0}, {0, 2e-7}}) {
    Chain c;
    c.margin_x = margins.first;
    c.margin_y = margins.second;
    const qx::Structure s = readSection(fixture("section.dat"), qxr(), c);
    const std::vector<int> mixed = {0, 1, 1, 1, 1, 0};
    for (int L = 0; L <= 5; ++L) EXPECT_EQ(s.LAYER_MIXED(L), mixed[static_cast<size_t>(L)]) << L;
  }
}

// ---------------------------------------------------------------------------
// List ends.

TEST(StructureSection, TitleLinesWithoutNumericTextAreListLines) {
  const qx::Structure s = readSection(fixture("blank_titles.dat"), qxr());
  // A blank line and a line with text only in columns 1-16 are materials.
  ASSERT_EQ(s.NMAT, 3);
  EXPECT_EQ(s.MAT_N(2), 0.0);
  EXPECT_EQ(s.MAT_K(2), 0.0);
  EXPECT_EQ(s.MAT_NAME(2), "        ");
  // Names are stored as the eight characters typed, without realigning: here the text is at the
  // left of its field, in section.dat it is at the right.
  EXPECT_EQ(s.MAT_NAME(3), "BK7     ");
  EXPECT_EQ(s.MAT_CODE(3), 13);
  // Text only in columns 1-14 of the mask list, 1-5 of the element list:
  // records with all fields 0 (converted periods: 1 m).
  ASSERT_EQ(s.NMASK, 2);
  EXPECT_EQ(s.EL_KIND(-2), 0);
  EXPECT_EQ(s.EL_SUB(-2), 0);
  // Zero is treated differently for sizes and periods: the size stays 0, while the period becomes
  // 1 m.
  EXPECT_EQ(s.EL_A(-2), 0.0);
  EXPECT_EQ(s.EL_PX(-2), 1.0);
  ASSERT_EQ(s.NELEM, 2);
  EXPECT_EQ(s.EL_MAT(2), 0);
  EXPECT_EQ(s.EL_SUB(2), 0);
  EXPECT_EQ(s.EL_LINE(2), 10);
  // "Lyr" is a layer line of thickness 0: skipped.
  ASSERT_EQ(s.NL, 1);
  EXPECT_EQ(s.LAY_LINE(1), 13);
  EXPECT_EQ(list(s, 1, 2), (std::vector<int>{1, 2}));
  EXPECT_EQ(s.LAYER_MIXED(1), 1);
}

// One list line of a small section gets one character at one column; the
// list either reads the line or ends there.
TEST(StructureSection, ListEndsOnlyAtNonNumericCharacterInANumericColumn) {
  enum ListKind { Mat, Mask, Elem, Lay };
  struct Case {
    ListKind list;
    int col;
    char ch;
    int nelem;  // elements before the layer list (sets k)
    bool ends;
  };
  // The columns sit at the edges of the numeric parts: 17-50 for materials, 15-100 for masks,
  // 6-110 for elements, and 6 to 25 + 5k for layers. Column 26 of a layer line is therefore
  // ignored with no elements and read with one. A numeric character can also end a list when it
  // spoils the field: "." in column 25 gives 2.0 a second point, and "E" in column 30 leaves an
  // exponent without digits.
  const Case cases[] = {
      {Mat, 3, 'x', 1, false},   {Mat, 12, 'x', 1, false},   {Mat, 18, 'x', 1, true},
      {Mat, 50, 'q', 1, true},   {Mat, 51, 'x', 1, false},   {Mat, 25, '.', 1, true},
      {Mat, 30, 'E', 1, true},   {Mask, 10, 'x', 1, false},  {Mask, 16, 'x', 1, true},
      {Mask, 100, 'x', 1, true}, {Mask, 101, 'x', 1, false}, {Elem, 3, 'x', 1, false},
      {Elem, 7, 'x', 1, true},   {Elem, 110, 'x', 1, true},  {Elem, 111, 'x', 1, false},
      {Lay, 3, 'x', 1, false},   {Lay, 7, 'x', 1, true},     {Lay, 26, 'x', 0, false},
      {Lay, 26, 'x', 1, true},   {Lay, 31, 'x', 1, false},   {Lay, 1, 'c', 1, true},
      {Lay, 1, 'C', 1, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> mats = {matLine("", 1, 1.5, 0, 0), matLine("", 0, 2.0, 0, 0),
                                     matLine("", 0, 2.5, 0, 0)};
    std::vector<std::string> masks = {maskLine(0, 1), maskLine(0, 2), maskLine(0, 3)};
    std::vector<std::string> elems;
    for (int e = 0; e < c.nelem; ++e) elems.push_back(elemLine(1, 0, 0, 1));
    std::vector<std::string> lays = {layLine(1, 1.0, {}), layLine(1, 1.0, {}), layLine(1, 1.0, {})};
    // The element list needs three lines when it is the one under test, whatever nelem says, so
    // that the altered line has a neighbour on each side.
    if (c.list == Elem) elems = {elemLine(1, 0, 0, 1), elemLine(1, 0, 0, 1), elemLine(1, 0, 0, 1)};
    std::vector<std::string>& target = c.list == Mat    ? mats
                                       : c.list == Mask ? masks
                                       : c.list == Elem ? elems
                                                        : lays;
    // The second of three lines is altered. If it ends the list, one record remains; if it is
    // read, all three count.
    std::string& l = target[1];
    // Some columns lie past the end of the built line, such as 51 on a material line of 50
    // characters, so the line is first filled up with blanks. Column numbers start at 1, string
    // indices at 0.
    if (static_cast<int>(l.size()) < c.col) l.resize(static_cast<size_t>(c.col), ' ');
    l[static_cast<size_t>(c.col - 1)] = c.ch;

    std::vector<std::string> file = {kMatTitle};
    // Joins the lists in the order the reader expects, with a title after each one except the
    // last. Only the count of the altered list is checked, since a list that ends early leaves its
    // remaining line to the next list.
    for (auto* part : {&mats, &masks, &elems, &lays}) {
      file.insert(file.end(), part->begin(), part->end());
      if (part == &mats) file.push_back(kMaskTitle);
      if (part == &masks) file.push_back(kElemTitle);
      if (part == &elems) file.push_back(kLayTitle);
    }
    TempDir dir;
    const qx::Structure s = readSection(dir.write("in.dat", file), qxr());
    const int count = c.list == Mat    ? s.NMAT
                      : c.list == Mask ? s.NMASK
                      : c.list == Elem ? s.NELEM
                                       : s.NL;
    EXPECT_EQ(count, c.ends ? 1 : 3)
        << "list " << c.list << " column " << c.col << " '" << c.ch << "'";
  }
}

TEST(StructureSection, FullListLeavesItsTitleToTheNextList) {
  const qx::Structure s = readSection(fixture("material_limit.dat"), qxr());
  ASSERT_EQ(s.NMAT, 200);
  EXPECT_DOUBLE_EQ(s.MAT_N(200), 1.2);
  // The mask title ends the mask list at once; the mask line is read by the
  // element list, whose title then ends it; the file ends before any layer.
  EXPECT_EQ(s.NMASK, 0);
  ASSERT_EQ(s.NELEM, 1);
  EXPECT_EQ(s.EL_LINE(1), 203);
  // A mask line read as an element has blanks in the material and mask columns, hence 0, but its
  // kind, subtype and angle stand in the same columns in both layouts and come through unchanged.
  EXPECT_EQ(s.EL_MAT(1), 0);
  EXPECT_EQ(s.EL_SUB(1), 4);
  EXPECT_DOUBLE_EQ(s.EL_ANG(1), kPi / 6);
  EXPECT_EQ(s.NL, 0);
  EXPECT_EQ(s.LAY_BG(0), 0);
  EXPECT_EQ(s.LAY_BG(1), 0);
}

TEST(StructureSection, MaskAndElementListLimits) {
  TempDir dir;
  std::vector<std::string> file = {kMatTitle, matLine("", 0, 1.5, 0, 0), kMaskTitle};
  // Exactly as many masks as the list holds, so the reader does not look for a title. Each subtype
  // equals its record number, which shows at index -1000 that the last record landed in its place.
  for (int i = 1; i <= 1000; ++i) file.push_back(maskLine(0, i));
  file.push_back(kElemTitle);  // read by the element list: it is empty
  file.push_back(kLayTitle);   // read by the layer list: it is empty
  file.push_back(layLine(1, 1.0, {}));
  qx::Structure s = readSection(dir.write("masks.dat", file), qxr());
  EXPECT_EQ(s.NMASK, 1000);
  EXPECT_EQ(s.EL_SUB(-1000), 1000);
  EXPECT_EQ(s.NELEM, 0);
  EXPECT_EQ(s.NL, 0);

  file = {kMatTitle, matLine("", 0, 1.5, 0, 0), kMaskTitle, kElemTitle};
  for (int i = 1; i <= 10000; ++i) file.push_back(elemLine(1, 0, 0, i));
  file.push_back(kLayTitle);  // read by the layer list: it is empty
  file.push_back(layLine(1, 1.0, {1}));
  s = readSection(dir.write("elements.dat", file), qxr());
  EXPECT_EQ(s.NMASK, 0);
  EXPECT_EQ(s.NELEM, 10000);
  EXPECT_EQ(s.EL_SUB(10000), 10000);
  // The valid layer line at the end of the file is not reached, because the layer title has
  // already ended the layer list.
  EXPECT_EQ(s.NL, 0);
}

TEST(StructureSection, EndOfFileEndsTheMaterialListExceptInQxb) {
  const qx::Structure r = readSection(fixture("materials_eof.dat"), qxr());
  EXPECT_EQ(r.NMAT, 3);
  const qx::Structure f = readSection(fixture("materials_eof.dat"), qxf());
  EXPECT_EQ(f.NMAT, 3);
  EXPECT_EQ(f.MAT_CODE(3), -2);

  // In qxb the end of the file does not stop the list: it runs on to 200 records. Those past the
  // last line have a blank name, index 0 and line number 0, so NMAT does not tell how many
  // materials were typed.
  const qx::Structure b = readSection(fixture("materials_eof.dat"), qxb());
  ASSERT_EQ(b.NMAT, 200);
  EXPECT_EQ(b.MAT_CODE(3), 2);
  EXPECT_EQ(b.MAT_NAME(3), "      Ag");
  EXPECT_EQ(b.MAT_LINE(3), 4);
  for (int m = 4; m <= 200; ++m) {
    ASSERT_EQ(b.MAT_NAME(m), "        ") << m;
    ASSERT_EQ(b.MAT_CODE(m), 0) << m;
    ASSERT_EQ(b.MAT_N(m), 0.0) << m;
    ASSERT_EQ(b.MAT_LINE(m), 0) << m;
  }
  EXPECT_EQ(b.NMASK, 0);
  EXPECT_EQ(b.NELEM, 0);
  EXPECT_EQ(b.NL, 0);
}

TEST(StructureSection, EmptyFile) {
  TempDir dir;
  const std::string path = dir.write("empty.dat", {});
  const qx::Structure r = readSection(path, qxr());
  EXPECT_EQ(r.NMAT, 0);
  EXPECT_EQ(r.NL, 0);
  EXPECT_EQ(r.MAT_USED(0), 0);  // no layer uses anything
  EXPECT_EQ(r.LAY_BG(0), 0);
  const qx::Structure b = readSection(path, qxb());
  EXPECT_EQ(b.NMAT, 200);
}

// ---------------------------------------------------------------------------
// Values with a rule of their own are not refused.

TEST(StructureSection, ElementNumbersAndMaskNumbersOutsideTheListsAreKept) {
  TempDir dir;
  const std::vector<std::string> file = {
      kMatTitle,
      matLine("", 0, 1.5, 0, 0),
      kMaskTitle,
      maskLine(0, 1),
      kElemTitle,
      elemLine(1, 7, 0, 1),   // mask 7 of 1: no mask
      elemLine(99, 0, 0, 0),  // subtype 0: its material becomes 0
      kLayTitle,
      layLine(1, 1.0, {-3, 2, 9})};
  const qx::Structure s = readSection(dir.write("in.dat", file), qxr());
  EXPECT_EQ(s.EL_MASK(1), 7);
  EXPECT_EQ(s.EL_MAT(2), 0);
  // With two elements only two list fields are read, so the 9 in the third field is dropped. The
  // -3 is no valid element number, yet it is stored and counted.
  EXPECT_EQ(list(s, 1, 3), (std::vector<int>{-3, 2, 0}));  // k = 2
  EXPECT_EQ(s.LAY_NELEM(1), 2);
  EXPECT_EQ(s.MAT_USED(0), 1);
  EXPECT_EQ(s.MAT_USED(1), 1);
  // Element 2 makes the layer mixed: its material was typed as 99 but became 0 through subtype 0,
  // and the background is material 1. The replacement also keeps 99 from being refused as outside
  // the list.
  EXPECT_EQ(s.LAYER_MIXED(1), 1);
}

TEST(StructureSection, UsedMaterialsFromTheListsInQxrAndQxbOnly) {
  TempDir dir;
  const std::string path =
      dir.write("in.dat", {kMatTitle, matLine("", 0, 1.5, 0, 0), matLine("", 0, 2.0, 0, 0),
                           kMaskTitle, kElemTitle, elemLine(2, 0, 0, 1), elemLine(2, 0, 0, 0),
                           kLayTitle, layLine(1, 1.0, {1, 2})});
  struct Case {
    const qx::Profile& profile;
    std::vector<int> used;  // MAT_USED(0..2)
  };
  // In qxr and qxb material 1 is used as background, 2 through element 1, and 0 through element 2
  // with subtype 0. The qxf reader leaves all three marks at 0, so they say nothing about use
  // there.
  for (const Case& c : {Case{qxr(), {1, 1, 1}}, Case{qxb(), {1, 1, 1}}, Case{qxf(), {0, 0, 0}}}) {
    const qx::Structure s = readSection(path, c.profile);
    EXPECT_EQ(s.EL_MAT(1), 2) << c.profile.input_name;
    EXPECT_EQ(s.EL_MAT(2), 0) << c.profile.input_name;  // subtype 0 in every program
    EXPECT_EQ((std::vector<int>{s.MAT_USED(0), s.MAT_USED(1), s.MAT_USED(2)}), c.used)
        << c.profile.input_name;
  }
}

TEST(StructureSection, WideIntegersFitTheTablesOfQxfAndQxb) {
  for (const auto& opt : {qxf(), qxb()}) {
    const qx::Structure s = readSection(fixture("wide_integer.dat"), opt);
    ASSERT_EQ(s.NL, 1);
    EXPECT_EQ(s.ELEM_LIST(1, 1), 40000);  // no element: skipped by the users
    EXPECT_EQ(s.LAY_NELEM(1), 1);
    EXPECT_EQ(s.LAYER_MIXED(1), 0);
  }
}

// ---------------------------------------------------------------------------
// Refusals.

void expectRefusal(const std::function<void()>& run, const std::string& file, long line,
                   const std::string& text) {
  try {
    run();
    ADD_FAILURE() << "no refusal, expected: " << text;
  } catch (const qx::InputError& e) {
    EXPECT_EQ(e.file(), file);
    EXPECT_EQ(e.line(), line);
    EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
  }
}

TEST(StructureRefusals, MaterialNumbersOutsideTheList) {
  expectRefusal([] { readSection(fixture("bad_layer_material.dat"), qxr()); }, "qxr.dat", 8,
                "background material 3");
  expectRefusal([] { readSection(fixture("bad_element_material.dat"), qxb()); }, "qxb.dat", 6,
                "element material -2");
}

TEST(StructureRefusals, SixteenBitTables) {
  expectRefusal([] { readSection(fixture("wide_integer.dat"), qxr()); }, "qxr.dat", 7, "40000");
  TempDir dir;
  const std::string path =
      dir.write("in.dat", {kMatTitle, matLine("", 0, 1.5, 0, 0), kMaskTitle, maskLine(0, 1),
                           kElemTitle, elemLine(1, 0, 0, 40000), kLayTitle});
  // 40000 is above 32767, the largest signed 16-bit value, so qxr refuses it, while qxf stores it.
  // No layer uses the element: the check comes with reading the record, not with its use.
  expectRefusal([&] { readSection(path, qxr()); }, "qxr.dat", 6, "element subtype 40000");
  EXPECT_EQ(readSection(path, qxf()).EL_SUB(1), 40000);
  const std::string ok =
      dir.write("ok.dat", {kMatTitle, matLine("", 0, 1.5, 0, 0), kMaskTitle, maskLine(0, 1),
                           kElemTitle, elemLine(1, 32767, 0, -9999), kLayTitle});
  EXPECT_EQ(readSection(ok, qxr()).EL_MASK(1), 32767);
}

TEST(StructureRefusals, MoreThan9999Layers) {
  TempDir dir;
  std::vector<std::string> file = {kMatTitle, matLine("", 0, 1.5, 0, 0), kMaskTitle, kElemTitle,
                                   kLayTitle};
  for (int L = 1; L <= 9999; ++L) {
    file.push_back(layLine(1, 0.0, {}));  // lines that do not count
    file.push_back(layLine(1, 0.1, {}));
  }
  const qx::Structure s = readSection(dir.write("ok.dat", file), qxr());
  EXPECT_EQ(s.NL, 9999);
  file.push_back(layLine(1, 0.1, {}));
  expectRefusal([&] { readSection(dir.write("bad.dat", file), qxr()); }, "qxr.dat",
                static_cast<long>(file.size()), "more than 9999 layers");
}

// ---------------------------------------------------------------------------
// Outline file.

TEST(OutlineFile, MissingFileIsCreatedEmpty) {
  TempDir dir;
  qx::Structure s;
  const std::string path = dir.file("sub.dat");
  qx::readOutlineFile(path, s);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  for (int n = 1; n <= 400; ++n) ASSERT_EQ(s.SUB_NTRI(n), 0);
  // Without triangles the coordinate tables stay empty, so users must look at SUB_NTRI before they
  // index SUB_X or SUB_Y.
  EXPECT_EQ(s.SUB_X.size(), 0u);
}

TEST(OutlineFile, ContinuationLinesAddTrianglePairsInMetres) {
  qx::Structure s;
  qx::readOutlineFile(fixture("sub_continue.dat"), s);
  ASSERT_EQ(s.SUB_NTRI(3), 6);
  // The indices are vertex, triangle and outline. The tables are sized from the file: six
  // triangles and outlines up to number 3, not the limits of 1000 and 400.
  EXPECT_EQ(s.SUB_X.extent(2), 6);
  EXPECT_EQ(s.SUB_X.extent(3), 3);
  // Line 1 holds P1..P4 = (1,2) (3,4) (5,6) (7,8) micrometres; triangles
  // (P1, P2, P3) and (P3, P4, P1).
  const double x1[3] = {1e-6, 3e-6, 5e-6}, y1[3] = {2e-6, 4e-6, 6e-6};
  const double x2[3] = {5e-6, 7e-6, 1e-6}, y2[3] = {6e-6, 8e-6, 2e-6};
  const double x6[3] = {25e-6, 27e-6, 21e-6}, y6[3] = {26e-6, 28e-6, 22e-6};
  for (int v = 1; v <= 3; ++v) {
    EXPECT_DOUBLE_EQ(s.SUB_X(v, 1, 3), x1[v - 1]);
    EXPECT_DOUBLE_EQ(s.SUB_Y(v, 1, 3), y1[v - 1]);
    EXPECT_DOUBLE_EQ(s.SUB_X(v, 2, 3), x2[v - 1]);
    EXPECT_DOUBLE_EQ(s.SUB_Y(v, 2, 3), y2[v - 1]);
    EXPECT_DOUBLE_EQ(s.SUB_X(v, 6, 3), x6[v - 1]);
    EXPECT_DOUBLE_EQ(s.SUB_Y(v, 6, 3), y6[v - 1]);
  }
  EXPECT_EQ(s.SUB_NTRI(1), 0);
}

TEST(OutlineFile, NumberedLineRestartsItsOutline) {
  qx::Structure s;
  qx::readOutlineFile(fixture("sub_restart.dat"), s);
  // Four triangles: two from its numbered line and two from the continuation line after it.
  // Outline 3 has only two although it is numbered twice, because the second numbered line
  // replaces the first one's triangles.
  EXPECT_EQ(s.SUB_NTRI(7), 4);
  EXPECT_EQ(s.SUB_NTRI(3), 2);
  EXPECT_DOUBLE_EQ(s.SUB_X(1, 1, 3), 31e-6);  // from the fourth line
  EXPECT_DOUBLE_EQ(s.SUB_X(1, 3, 7), 21e-6);  // the third line continues 7
}

TEST(OutlineFile, EightZerosOrAFailedReadEndTheFile) {
  qx::Structure s;
  qx::readOutlineFile(fixture("sub_zeros.dat"), s);
  EXPECT_EQ(s.SUB_NTRI(2), 2);
  EXPECT_EQ(s.SUB_NTRI(4), 0);
  EXPECT_EQ(s.SUB_NTRI(5), 0);

  TempDir dir;
  const std::vector<double> q = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::string path = dir.write(
      "sub.dat", {subLine(1, q), subLine(999, std::vector<double>(8, 0.0)), subLine(2, q)});
  qx::readOutlineFile(path, s);  // a number beyond 400 on a zero line: no refusal
  EXPECT_EQ(s.SUB_NTRI(1), 2);
  // The same Structure held two triangles for outline 2 after the fixture was read. The 0 shows
  // both that reading stopped at the zero line and that a new read clears the counts of the file
  // before.
  EXPECT_EQ(s.SUB_NTRI(2), 0);
  // The letter stands in the outline number field. An unreadable line ends the file quietly and
  // keeps what came before, unlike a readable number out of range, which is refused.
  const std::string bad = dir.write("bad.dat", {subLine(1, q), " x", subLine(2, q)});
  qx::readOutlineFile(bad, s);
  EXPECT_EQ(s.SUB_NTRI(1), 2);
  EXPECT_EQ(s.SUB_NTRI(2), 0);
}

TEST(OutlineFile, Refusals) {
  qx::Structure s;
  expectRefusal([&] { qx::readOutlineFile(fixture("sub_bad_number.dat"), s); },
                "sub_bad_number.dat", 2, "outline number 401");
  expectRefusal([&] { qx::readOutlineFile(fixture("sub_orphan.dat"), s); }, "sub_orphan.dat", 1,
                "before any numbered line");

  TempDir dir;
  const std::vector<double> q = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::string neg = dir.write("sub.dat", {subLine(-1, q)});
  expectRefusal([&] { qx::readOutlineFile(neg, s); }, "sub.dat", 1, "outline number -1");

  std::vector<std::string> lines = {subLine(9, q)};
  // One numbered line and 499 continuation lines give 500 * 2 = 1000 triangles, exactly the limit
  // for one outline. The next continuation line, number 501, is refused.
  for (int i = 2; i <= 500; ++i) lines.push_back(subLine(0, q));
  qx::readOutlineFile(dir.write("full.dat", lines), s);
  EXPECT_EQ(s.SUB_NTRI(9), 1000);
  lines.push_back(subLine(0, q));
  expectRefusal([&] { qx::readOutlineFile(dir.write("over.dat", lines), s); }, "over.dat", 501,
                "more than 1000 triangles");
}

// ---------------------------------------------------------------------------
// The zero squeeze on its own, over the list widths k = min(NELEM, 100).

TEST(ZeroSqueeze, OnePassPerLayer) {
  struct Case {
    int nelem;
    std::vector<int> in, out;
    int used;
  };
  std::vector<int> wide_in(100, 0), wide_out(100, 0);
  wide_in[0] = 0;
  wide_in[99] = 8;  // k = 100: each visit shortens the run of zeros by one
  // The 8 moves one place left per visit while the visited position moves one place right. They
  // meet at position 50 after 50 visits, which is index 49 here, and the count becomes 50.
  wide_out[49] = 8;
  const Case cases[] = {
      {4, {5, 0, 0, 7}, {5, 0, 7, 0}, 3}, {4, {0, 3, 0, 4}, {3, 4, 0, 0}, 2},
      {4, {0, 0, 5, 6}, {0, 5, 6, 0}, 3}, {4, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
      {3, {0, 0, 2}, {0, 2, 0}, 2},       {1, {0}, {0}, 0},
      {150, wide_in, wide_out, 50},
  };
  for (const Case& c : cases) {
    // Fills in just what the two functions need: the number of elements, which sets k, the number
    // of layers, and the two tables over layers 0 to NL + 1 = 2.
    qx::Structure s;
    s.NELEM = c.nelem;
    s.NL = 1;
    s.ELEM_LIST.allocate(qx::Range(1, 100), qx::Range(0, 2));
    s.LAY_NELEM.allocate(qx::Range(0, 2));
    for (size_t p = 0; p < c.in.size(); ++p) s.ELEM_LIST(static_cast<int>(p) + 1, 1) = c.in[p];
    qx::squeezeElementLists(s);
    // Must follow the squeeze, because it takes the last nonzero position: 0, 3, 0, 4 would count
    // 4 before it and counts 2 after it.
    qx::countLayerElements(s);
    EXPECT_EQ(list(s, 1, static_cast<int>(c.in.size())), c.out);
    EXPECT_EQ(s.LAY_NELEM(1), c.used);
  }
}

}  // namespace
