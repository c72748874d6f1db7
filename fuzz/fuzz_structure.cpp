// Fuzz target: the whole structure reader chain on arbitrary input.
//
// The input is written both as the input file (its first line stands for
// the program header) and as the outline file "sub.dat" in a private
// temporary directory, and read by the structure reader of one of the three
// programs' profiles (chosen by the input's length).  Refusals (InputError) are the
// expected outcome of bad input; anything else that goes wrong aborts.
// After a successful read the derived tables are checked for the ranges
// that the layer painting and the run phases rely on.  Every file is written
// inside a directory made by mkdtemp and removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "input_error.h"
#include "structure_reader.h"

namespace {

void check(bool cond) {
  if (!cond) std::abort();
}

std::string g_dir;

void removeDir() {
  std::error_code ec;
  if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ec);
}

const std::string& workDir() {
  if (g_dir.empty()) {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "qx_fuzz_structure_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    g_dir = tmpl;
    std::atexit(removeDir);
  }
  return g_dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

const qx::Profile& profileFor(size_t variant) {
  switch (variant % 3) {
    case 0: return qx::qxrProfile();
    case 1: return qx::qxfProfile();
    default: return qx::qxbProfile();
  }
}

void checkTables(const qx::Structure& s, const qx::StructureOptions& opt) {
  check(s.NMAT >= 0 && s.NMAT <= qx::MAX_MATERIALS);
  check(s.NMASK >= 0 && s.NMASK <= qx::MAX_MASKS);
  check(s.NELEM >= 0 && s.NELEM <= qx::MAX_ELEMENTS);
  check(s.NL >= 0 && s.NL <= qx::MAX_LAYERS);
  for (int m = 1; m <= s.NMAT; ++m) check(s.MAT_CODE(m) >= -12 && s.MAT_CODE(m) <= 13);
  const int k = s.NELEM < qx::MAX_LIST ? s.NELEM : qx::MAX_LIST;
  for (int L = 0; L <= s.NL + 1; ++L) {
    check(s.LAY_BG(L) >= 0 && s.LAY_BG(L) <= s.NMAT);
    check(s.LAY_NELEM(L) >= 0 && s.LAY_NELEM(L) <= k);
    check(s.LAYER_MIXED(L) == 0 || s.LAYER_MIXED(L) == 1);
    for (int p = 1; p <= qx::MAX_LIST; ++p) {
      const int e = s.ELEM_LIST(p, L);
      if (p > k || L == 0 || L == s.NL + 1) check(e == 0);
      if (opt.int16_tables) check(e >= -32767 && e <= 32767);
      if (e >= 1 && e <= s.NELEM) check(s.EL_MAT(e) >= 0 && s.EL_MAT(e) <= s.NMAT);
    }
  }
  for (int L = 1; L <= s.NL; ++L) check(s.THICK(L) > 0);
  // The used-material flags: from the layer lists, or all clear (qxf).
  for (int m = 0; m <= s.NMAT; ++m) check(s.MAT_USED(m) == 0 || s.MAT_USED(m) == 1);
  for (int L = 1; L <= s.NL; ++L)
    check(s.MAT_USED(s.LAY_BG(L)) == (opt.mark_used_materials ? 1 : 0));
  for (int e = 1; e <= s.NELEM; ++e) {
    if (s.EL_SUB(e) == 0) check(s.EL_MAT(e) == 0);
  }
  for (int n = 1; n <= qx::MAX_OUTLINES; ++n) {
    const int t = s.SUB_NTRI(n);
    check(t >= 0 && t <= qx::MAX_TRIANGLES && t % 2 == 0);
    if (t > 0) check(t <= s.SUB_X.extent(2) && n <= s.SUB_X.extent(3));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = workDir();
  const std::string input = dir + "/in.dat";
  const std::string sub = dir + "/sub.dat";
  writeFile(input, data, size);
  writeFile(sub, data, size);

  const qx::Profile& profile = profileFor(size);
  // One structure for all runs: every reader refills the tables it owns, and
  // reusing their storage keeps the runs fast.
  static qx::Structure s;
  try {
    qx::LineReader in(input, false);
    check(in.is_open());
    std::string header;
    in.next(header);
    qx::StructureReader reader(profile, in, s);
    reader.readAll(size % 5 == 0, size % 7 == 0, sub, size % 2 ? 1e-6 : 0.0, 0.0);
  } catch (const qx::InputError& e) {
    check(e.what()[0] != '\0');
    return 0;
  }
  checkTables(s, profile.structure);
  return 0;
}
