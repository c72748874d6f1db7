// Reader of the structure section (materials, mask elements, elements,
// layers) and the per-material and per-layer data derived from it.
//
// Every list is read line by line with FixedRecord.  A line whose read
// fails (a character that cannot belong to a number in one of the list's
// numeric columns, or the end of the file) ends the list and is consumed.
// A list that reaches its capacity ends without reading further, so the
// title line after it ends the next list at once.
//
// Lines are parsed into a local record first and stored only when they
// count, so a failed or discarded line leaves no trace in the tables.
#include "structure.h"

#include <algorithm>
#include <vector>

#include "constants.h"
#include "input_error.h"
#include "materials.h"

namespace qx {

namespace {

constexpr long INT16_LIMIT = 32767;

// Integer fields of qxr's tables are 16-bit: refuse what they cannot hold.
void checkTableInt(long v, const char* what, const StructureOptions& opt, long line) {
  if (opt.int16_tables && (v > INT16_LIMIT || v < -INT16_LIMIT)) {
    throw InputError(opt.input_name, line,
                     std::string(what) + " " + std::to_string(v) +
                         " does not fit a 16-bit table (limit +-32767)");
  }
}

void checkMaterial(long m, int nmat, const char* what, const std::string& file, long line) {
  if (m < 0 || m > nmat) {
    throw InputError(file, line,
                     std::string(what) + " " + std::to_string(m) +
                         " is not a material of the list (0.." + std::to_string(nmat) + ")");
  }
}

void allocateElementTables(Structure& s) {
  const Range r(-MAX_MASKS, MAX_ELEMENTS);
  s.EL_KIND.allocate(r);
  s.EL_SUB.allocate(r);
  s.EL_MAT.allocate(r);
  s.EL_MASK.allocate(r);
  s.EL_ANG.allocate(r);
  s.EL_PX.allocate(r);
  s.EL_PY.allocate(r);
  s.EL_A.allocate(r);
  s.EL_B.allocate(r);
  s.EL_XC.allocate(r);
  s.EL_YC.allocate(r);
  s.EL_P1.allocate(r);
  s.EL_P2.allocate(r);
  s.EL_LINE.allocate(r);
}

void ensureElementTables(Structure& s) {
  if (s.EL_KIND.empty()) allocateElementTables(s);
}

// The shape fields common to mask and element lines, columns 15-100:
// (I3,I5,F8.2,7F10.4).
struct ShapeFields {
  long kind = 0, sub = 0;
  double ang = 0, px = 0, py = 0, a = 0, b = 0, xc = 0, yc = 0, p1 = 0;
};

ShapeFields readShape(FixedRecord& f) {
  ShapeFields sh;
  sh.kind = f.readI(3);
  sh.sub = f.readI(5);
  sh.ang = f.readF(8, 2);
  sh.px = f.readF(10, 4);
  sh.py = f.readF(10, 4);
  sh.a = f.readF(10, 4);
  sh.b = f.readF(10, 4);
  sh.xc = f.readF(10, 4);
  sh.yc = f.readF(10, 4);
  sh.p1 = f.readF(10, 4);
  return sh;
}

void storeShape(Structure& s, int e, const ShapeFields& sh, const StructureOptions& opt,
                long line) {
  checkTableInt(sh.kind, "element kind", opt, line);
  checkTableInt(sh.sub, "element subtype", opt, line);
  s.EL_KIND(e) = static_cast<int>(sh.kind);
  s.EL_SUB(e) = static_cast<int>(sh.sub);
  s.EL_ANG(e) = sh.ang;
  s.EL_PX(e) = sh.px;
  s.EL_PY(e) = sh.py;
  s.EL_A(e) = sh.a;
  s.EL_B(e) = sh.b;
  s.EL_XC(e) = sh.xc;
  s.EL_YC(e) = sh.yc;
  s.EL_P1(e) = sh.p1;
  s.EL_LINE(e) = line;
}

int listWidth(const Structure& s) { return std::min(s.NELEM, MAX_LIST); }

}  // namespace

void readMaterialList(LineReader& in, Structure& s, const StructureOptions& opt) {
  struct Mat {
    std::string name = std::string(8, ' ');
    long rep = 0;
    double n = 0, abbe = 0, k = 0;
    long line = 0;
  };
  std::vector<Mat> mats;
  std::string text;
  bool at_end = false;
  while (static_cast<int>(mats.size()) < MAX_MATERIALS) {
    Mat m;
    if (!at_end && in.next(text)) {
      FixedRecord f(text);
      f.skip(8);
      m.name = f.readA(8);
      m.rep = f.readI(4);
      m.n = f.readF(10, 6);
      m.abbe = f.readF(10, 6);
      m.k = f.readF(10, 6);
      if (!f.ok()) break;
      m.line = in.line_number();
      checkTableInt(m.rep, "report flag", opt, m.line);
    } else {
      // End of the file: qxr and qxf end the list here; qxb reads on, and
      // every further read leaves a material of a blank line.
      at_end = true;
      if (opt.materials_end_at_eof) break;
    }
    mats.push_back(m);
  }

  s.INPUT_NAME = opt.input_name;
  s.NMAT = static_cast<int>(mats.size());
  const Range r(0, s.NMAT);
  s.MAT_NAME.allocate(r);
  s.MAT_REP.allocate(r);
  s.MAT_CODE.allocate(r);
  s.MAT_USED.allocate(r);
  s.MAT_N.allocate(r);
  s.MAT_ABBE.allocate(r);
  s.MAT_K.allocate(r);
  s.MAT_LINE.allocate(r);
  s.MAT_NAME(0) = std::string(8, ' ');
  s.MAT_CODE(0) = 0;
  s.MAT_N(0) = 1.0;
  s.MAT_K(0) = 0.0;
  for (int i = 1; i <= s.NMAT; ++i) {
    const Mat& m = mats[static_cast<size_t>(i - 1)];
    s.MAT_NAME(i) = m.name;
    s.MAT_REP(i) = static_cast<int>(m.rep);
    s.MAT_N(i) = m.n;
    s.MAT_ABBE(i) = m.abbe;
    s.MAT_K(i) = m.k;
    s.MAT_LINE(i) = m.line;
  }
}

void assignModelCodes(Structure& s, const StructureOptions& opt) {
  if (s.MAT_CODE.empty()) return;
  s.MAT_CODE(0) = 0;
  for (int m = 1; m <= s.NMAT; ++m) {
    std::string stored;
    s.MAT_CODE(m) = modelCode(s.MAT_NAME(m), opt.signed_model_codes, stored);
    s.MAT_NAME(m) = stored;
  }
}

void readMaskList(LineReader& in, Structure& s, const StructureOptions& opt) {
  allocateElementTables(s);
  s.NMASK = 0;
  std::string text;
  while (s.NMASK < MAX_MASKS && in.next(text)) {
    FixedRecord f(text);
    f.skip(14);
    const ShapeFields sh = readShape(f);
    if (!f.ok()) break;
    ++s.NMASK;
    storeShape(s, -s.NMASK, sh, opt, in.line_number());
  }
}

void readElementList(LineReader& in, Structure& s, const StructureOptions& opt) {
  ensureElementTables(s);
  s.NELEM = 0;
  std::string text;
  while (s.NELEM < MAX_ELEMENTS && in.next(text)) {
    FixedRecord f(text);
    f.skip(5);
    const long mat = f.readI(4);
    const long mask = f.readI(5);
    const ShapeFields sh = readShape(f);
    const double p2 = f.readF(10, 4);
    if (!f.ok()) break;
    const long line = in.line_number();
    checkTableInt(mat, "element material", opt, line);
    checkTableInt(mask, "element mask number", opt, line);
    // An element of subtype 0 carries material 0 whatever its line says.
    if (sh.sub != 0) checkMaterial(mat, s.NMAT, "element material", opt.input_name, line);
    const int e = ++s.NELEM;
    storeShape(s, e, sh, opt, line);
    s.EL_MAT(e) = static_cast<int>(mat);
    s.EL_MASK(e) = static_cast<int>(mask);
    s.EL_P2(e) = p2;
  }
}

void readLayerList(LineReader& in, Structure& s, const StructureOptions& opt) {
  struct Layer {
    int src = 0, bg = 0, steps = 0;
    double thick = 0;
    int elem[MAX_LIST] = {};
    long line = 0;
  };
  const int k = listWidth(s);
  std::vector<Layer> layers;
  std::string text;
  while (in.next(text)) {
    FixedRecord f(text);
    const std::string marker = f.readA(1);
    f.skip(4);
    const long src = f.readI(3);
    const long bg = f.readI(4);
    const long steps = f.readI(4);
    const double thick = f.readF(9, 5);
    long elem[MAX_LIST] = {};
    for (int p = 0; p < k; ++p) elem[p] = f.readI(5);
    if (!f.ok() || marker == "c") break;
    // A line with a thickness of 0 or less is overwritten by the next one.
    if (!(thick > 0)) continue;
    const long line = in.line_number();
    if (static_cast<int>(layers.size()) == MAX_LAYERS) {
      throw InputError(opt.input_name, line, "more than " + std::to_string(MAX_LAYERS) + " layers");
    }
    checkTableInt(src, "layer source flag", opt, line);
    checkTableInt(bg, "layer background material", opt, line);
    checkTableInt(steps, "layer step count", opt, line);
    for (int p = 0; p < k; ++p) checkTableInt(elem[p], "layer element number", opt, line);
    checkMaterial(bg, s.NMAT, "layer background material", opt.input_name, line);
    Layer l;
    l.src = static_cast<int>(src);
    l.bg = static_cast<int>(bg);
    l.steps = static_cast<int>(steps);
    l.thick = thick;
    for (int p = 0; p < k; ++p) l.elem[p] = static_cast<int>(elem[p]);
    l.line = line;
    layers.push_back(l);
  }
  in.close();

  s.NL = static_cast<int>(layers.size());
  const Range r(0, s.NL + 1);
  s.LAY_SRC.allocate(r);
  s.LAY_BG.allocate(r);
  s.LAY_STEPS.allocate(r);
  s.LAY_NELEM.allocate(r);
  s.LAYER_MIXED.allocate(r);
  s.THICK.allocate(r);
  s.LAY_LINE.allocate(r);
  s.ELEM_LIST.allocate(Range(1, MAX_LIST), r);
  for (int L = 1; L <= s.NL; ++L) {
    const Layer& l = layers[static_cast<size_t>(L - 1)];
    s.LAY_SRC(L) = l.src;
    s.LAY_BG(L) = l.bg;
    s.LAY_STEPS(L) = l.steps;
    s.THICK(L) = l.thick;
    s.LAY_LINE(L) = l.line;
    for (int p = 1; p <= k; ++p) s.ELEM_LIST(p, L) = l.elem[p - 1];
  }
}

void convertElements(Structure& s, int first, int last, bool x_absent, bool y_absent, double deg) {
  if (first > last) return;
  ensureElementTables(s);
  first = std::max(first, -MAX_MASKS);
  last = std::min(last, MAX_ELEMENTS);
  for (int e = first; e <= last; ++e) {
    s.EL_ANG(e) = s.EL_ANG(e) * deg;
    s.EL_PX(e) = s.EL_PX(e) == 0 ? 1.0 : s.EL_PX(e) * shared_const::UM;
    s.EL_PY(e) = s.EL_PY(e) == 0 ? 1.0 : s.EL_PY(e) * shared_const::UM;
    // Sizes: 1 m along an absent axis; a positive size gets a tiny excess
    // so that a shape exactly one grid step wide covers its cell; sizes of
    // 0 or less stay as typed.
    if (x_absent) {
      s.EL_A(e) = 1.0;
    } else if (s.EL_A(e) > 0) {
      s.EL_A(e) = s.EL_A(e) * shared_const::UM + 1e-11;
    }
    if (y_absent) {
      s.EL_B(e) = 1.0;
    } else if (s.EL_B(e) > 0) {
      s.EL_B(e) = s.EL_B(e) * shared_const::UM + 1e-11;
    }
    s.EL_XC(e) = s.EL_XC(e) * shared_const::UM;
    s.EL_YC(e) = s.EL_YC(e) * shared_const::UM;
  }
}

void squeezeElementLists(Structure& s) {
  const int k = listWidth(s);
  for (int L = 1; L <= s.NL; ++L) {
    // One pass: a zero at p pulls the rest one place forward, and the pass
    // moves on to p+1 without looking at what was pulled into p.
    for (int p = 1; p <= k - 1; ++p) {
      if (s.ELEM_LIST(p, L) != 0) continue;
      for (int q = p; q <= k - 1; ++q) s.ELEM_LIST(q, L) = s.ELEM_LIST(q + 1, L);
      s.ELEM_LIST(k, L) = 0;
    }
  }
}

void applySubtypeZeroRule(Structure& s) {
  for (int e = 1; e <= s.NELEM; ++e)
    if (s.EL_SUB(e) == 0) s.EL_MAT(e) = 0;
}

void markUsedMaterials(Structure& s) {
  applySubtypeZeroRule(s);
  if (s.MAT_USED.size() != static_cast<size_t>(s.NMAT + 1)) s.MAT_USED.allocate(Range(0, s.NMAT));
  s.MAT_USED.fill(0);
  for (int L = 1; L <= s.NL; ++L) {
    const int bg = s.LAY_BG(L);
    checkMaterial(bg, s.NMAT, "layer background material", s.INPUT_NAME, s.LAY_LINE(L));
    s.MAT_USED(bg) = 1;
    for (int p = 1; p <= MAX_LIST; ++p) {
      const int e = s.ELEM_LIST(p, L);
      if (e < 1 || e > s.NELEM) continue;
      checkMaterial(s.EL_MAT(e), s.NMAT, "element material", s.INPUT_NAME, s.EL_LINE(e));
      s.MAT_USED(s.EL_MAT(e)) = 1;
    }
  }
}

void setHalfSpaces(Structure& s, double margin_x, double margin_y) {
  const int top = 0, bot = s.NL + 1;
  s.LAY_BG(top) = s.LAY_BG(1);
  s.LAY_BG(bot) = s.LAY_BG(s.NL);
  for (int p = 1; p <= MAX_LIST; ++p) {
    s.ELEM_LIST(p, top) = 0;
    s.ELEM_LIST(p, bot) = 0;
  }
  s.LAYER_MIXED(top) = 0;
  s.LAYER_MIXED(bot) = 0;
  const bool margin = margin_x * margin_x + margin_y * margin_y > 0;
  for (int L = 1; L <= s.NL; ++L) {
    int mixed = margin ? 1 : 0;
    for (int p = 1; p <= MAX_LIST && !mixed; ++p) {
      const int e = s.ELEM_LIST(p, L);
      if (e >= 1 && e <= s.NELEM && s.EL_MAT(e) != s.LAY_BG(L)) mixed = 1;
    }
    s.LAYER_MIXED(L) = mixed;
  }
}

void countLayerElements(Structure& s) {
  for (int L = 0; L <= s.NL + 1; ++L) {
    int n = 0;
    for (int p = MAX_LIST; p >= 1; --p) {
      if (s.ELEM_LIST(p, L) != 0) {
        n = p;
        break;
      }
    }
    s.LAY_NELEM(L) = n;
  }
}

}  // namespace qx
