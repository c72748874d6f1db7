// qxr under hostile and careless input: every case runs the built program
// in a fresh folder under an address-space limit of 3 GB and checks the
// exit status, the words of its message and the size of its report; a
// refusal that the input alone decides must leave the files of an earlier
// run in the folder as they were.
#include <sys/stat.h>

#include <functional>
#include <map>

#include "qxr_testing.h"

namespace {

using namespace qxrtest;

#if defined(__SANITIZE_ADDRESS__)
#define QX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_TEST_ASAN 1
#endif
#endif

// Runs qxr in the folder with its address space limited to 3 GB (not under
// AddressSanitizer, whose shadow memory needs far more).
RunResult runLimited(const TempDir& dir) {
  std::string cmd = "cd '" + dir.path() + "' && ";
#ifndef QX_TEST_ASAN
  cmd += "ulimit -v 3000000 && ";
#endif
  cmd += "OMP_NUM_THREADS=2 OPENBLAS_NUM_THREADS=1 timeout 120 '" + std::string(QXR_EXE) +
         "' > console.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.console = readFile(dir.file("console.txt"));
  return r;
}

// Line `line` (1-based) of "qxr.dat" replaced.
void setLine(const TempDir& dir, int line, const std::string& text) {
  auto lines = readLines(dir.file("qxr.dat"));
  lines.at(static_cast<std::size_t>(line - 1)) = text;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  writeFile(dir.file("qxr.dat"), out);
}

// The output files of the folder (all but "qxr.out"), by name.
std::map<std::string, std::string> results(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".out" && name != "qxr.out" &&
        fs::is_regular_file(e.path()))
      files[name] = readFile(e.path().string());
  }
  return files;
}

struct Case {
  const char* name;
  const char* example;                       // bundled example it starts from
  std::function<void(const TempDir&)> edit;  // the careless or hostile change
  int status;                                // expected exit status
  std::vector<std::string> words;            // in the console
  bool keeps_results;                        // earlier results untouched
};

std::vector<Case> cases() {
  return {
      // 1. Grazing incidence: the zero order never leaves z wave number 0.
      {"theta_90",
       "slab",
       [](const TempDir& d) { setLine(d, 7, "   0.63280  90.00000   0.00000  45.00000"); },
       1,
       {"line 7", "THETA = 90 degrees", "order (0, 0)", "layer 1"},
       false},
      {"theta_minus_90",
       "slab",
       [](const TempDir& d) { setLine(d, 7, "   0.63280 -90.00000   0.00000  45.00000"); },
       1,
       {"THETA = -90 degrees", "graze"},
       false},
      {"theta_270",
       "slab",
       [](const TempDir& d) { setLine(d, 7, "   0.63280 270.00000   0.00000  45.00000"); },
       1,
       {"THETA = 270 degrees", "graze"},
       false},
      {"theta_90_source_layer",
       "slab",
       [](const TempDir& d) {
         setLine(d, 7, "   0.63280  90.00000   0.00000  45.00000");
         setLine(d, 18, "       1   0   0  0.10000");
       },
       1,
       {"THETA = 90 degrees", "graze"},
       false},
      // 2. n or k whose square leaves the double range.
      {"huge_n",
       "slab",
       [](const TempDir& d) {
         setLine(d, 13, "                   1 1.0e+200  0.000000  0.000000");
       },
       1,
       {"line 13", "material 1", "not a finite number"},
       true},
      {"huge_k",
       "slab",
       [](const TempDir& d) {
         setLine(d, 14, "                   1  1.450000  0.000000 1.0e+160");
       },
       1,
       {"line 14", "material 2", "not a finite number"},
       true},
      {"huge_n_from_nk_dat",
       "slab",
       [](const TempDir& d) {
         setLine(d, 13, "            glas   1  1.500000  0.000000  0.000000");
         writeFile(d.file("nk.dat"),
                   "      glas         2\n  0.500000   1.0e200  0.000000\n"
                   "  0.700000  1.500000  0.000000\n");
       },
       1,
       {"line 13", "glas", "not a finite number"},
       true},
      // 3. Sizes that the header fixes, refused before any allocation.
      {"hm_minus_1000",
       "pillars",
       [](const TempDir& d) {
         setLine(d, 3, "-1000.0000   0.00000   0.00000         0         3         1         0");
       },
       1,
       {"line 3", "HM = -1000", "NH = ", "16383"},
       true},
      {"hm_minus_200",
       "pillars",
       [](const TempDir& d) {
         setLine(d, 3, "-200.00000   0.00000   0.00000         0         3         1         0");
       },
       1,
       {"line 3", "NH = 142129"},
       true},
      {"hm_2e7",
       "pillars",
       [](const TempDir& d) {
         setLine(d, 3, "2.00000e+7   0.00000   0.00000         0         3         1         0");
       },
       1,
       {"line 3"},
       true},
      {"hm_truncated_beyond_limit",
       "pillars",
       [](const TempDir& d) {
         setLine(d, 3, "-400.00000   1.00000   0.00000         0         3         1         0");
       },
       1,
       {"line 3", "more than 16383 harmonics"},
       true},
      {"tiny_dz",
       "pillars",
       [](const TempDir& d) { setLine(d, 5, "   0.60000   0.60000   0.02000    1.0E-7"); },
       1,
       {"estimated", "MB", "z slices", "memory available"},
       true},
      // 4. Levels of "eps.out" beyond 64 bits whatever the spectrum.
      {"digits_16",
       "slab",
       [](const TempDir& d) {
         setLine(d, 3, "   1.00000   0.00000   0.00000         0        16         1         0");
       },
       1,
       {"line 3", "DIGITS = 16", "eps.out"},
       true},
      // 5. Failures are not successes.
      {"far_off_wavelength",
       "slab",
       [](const TempDir& d) { setLine(d, 7, "  1.0e+295  20.00000   0.00000  45.00000"); },
       1,
       {"error", "It took"},
       false},
      {"thick_layer",
       "slab",
       [](const TempDir& d) {
         setLine(d, 5, "   0.50000   0.00000   0.01000   0.00000");
         setLine(d, 18, "       0   0   0  1.0e+30");
       },
       1,
       {"line 18", "layer 1", "2^52"},
       true},
      // 6. Lines without end.
      {"endless_line",
       "slab",
       [](const TempDir& d) {
         fs::remove(d.file("qxr.dat"));
         fs::create_symlink("/dev/zero", d.file("qxr.dat"));
       },
       1,
       {"qxr.dat, line 1", "longer than 4096"},
       true},
      {"endless_line_in_nk_dat",
       "slab",
       [](const TempDir& d) {
         setLine(d, 13, "            glas   1  1.500000  0.000000  0.000000");
         fs::create_symlink("/dev/zero", d.file("nk.dat"));
       },
       1,
       {"nk.dat, line 1", "longer than 4096"},
       true},
      // 7. Messages that say what is wrong.
      {"input_is_a_directory",
       "slab",
       [](const TempDir& d) {
         fs::remove(d.file("qxr.dat"));
         fs::create_directory(d.file("qxr.dat"));
       },
       1,
       {"qxr.dat", "directory"},
       true},
      {"nk_dat_is_a_directory",
       "slab",
       [](const TempDir& d) {
         setLine(d, 13, "            glas   1  1.500000  0.000000  0.000000");
         fs::create_directory(d.file("nk.dat"));
       },
       1,
       {"nk.dat", "directory"},
       true},
      {"sub_dat_is_a_directory",
       "slab",
       [](const TempDir& d) {
         fs::remove(d.file("sub.dat"));
         fs::create_directory(d.file("sub.dat"));
       },
       1,
       {"sub.dat", "directory"},
       true},
      {"control_characters",
       "slab",
       [](const TempDir& d) {
         setLine(d, 3, "   1.0\x1b[2J   0.00000   0.00000         0         3         1         0");
       },
       1,
       {"line 3", "\\x1B[2J"},
       true},
      {"map_on_a_full_disk",
       "slab",
       [](const TempDir& d) {
         fs::remove(d.file("m_xz.out"));
         fs::create_symlink("/dev/full", d.file("m_xz.out"));
       },
       1,
       {"m_xz.out", "No space left on device"},
       false},
  };
}

class Hardening : public ::testing::TestWithParam<Case> {};

TEST_P(Hardening, RefusedOrFailedWithAMessage) {
  const Case& c = GetParam();
  TempDir dir;
  copyFolder(std::string(QX_EXAMPLES) + "/" + c.example, dir);
  // An earlier good run leaves its results in the folder.
  const RunResult good = runLimited(dir);
  ASSERT_EQ(good.status, 0) << good.console;
  const auto before = results(dir);
  ASSERT_GT(before.size(), 5u);

  c.edit(dir);
  const RunResult r = runLimited(dir);
  EXPECT_EQ(r.status, c.status) << r.console;
  for (const auto& w : c.words)
    EXPECT_NE(r.console.find(w), std::string::npos) << w << "\n" << r.console;
  // No control character but the line ends reaches the console.
  for (char ch : r.console)
    EXPECT_TRUE(static_cast<unsigned char>(ch) >= 32 || ch == '\n') << static_cast<int>(ch);
  // The message comes once; the report stays small.
  const std::size_t first = r.console.find(" *** ");
  if (first != std::string::npos)
    EXPECT_EQ(r.console.find(" *** ", first + 1), std::string::npos) << r.console;
  EXPECT_LT(r.console.size(), 8192u);
  if (fs::is_regular_file(dir.file("qxr.out")))
    EXPECT_LT(fs::file_size(dir.file("qxr.out")), 8192u);
  if (c.keeps_results) EXPECT_EQ(results(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Hardening, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// CR-only line ends read as line ends: the run writes what the same input
// with LF line ends writes.
TEST(HardeningLineEnds, CarriageReturnsEndLines) {
  TempDir lf, cr;
  copyFolder(std::string(QX_EXAMPLES) + "/grating", lf);
  copyFolder(std::string(QX_EXAMPLES) + "/grating", cr);
  std::string text = readFile(cr.file("qxr.dat"));
  for (char& ch : text)
    if (ch == '\n') ch = '\r';
  writeFile(cr.file("qxr.dat"), text);
  ASSERT_EQ(runLimited(lf).status, 0);
  const RunResult r = runLimited(cr);
  ASSERT_EQ(r.status, 0) << r.console;
  for (const char* f : {"qxr1.out", "qxr2.out", "eps.out", "i_xz.out"})
    EXPECT_EQ(readFile(cr.file(f)), readFile(lf.file(f))) << f;
}

// A zero z wave number that a move of the wavelength does change is still
// corrected, not refused.
TEST(HardeningGrazing, MovableZeroIsStillCorrected) {
  TempDir dir;
  copyFolder(std::string(QX_FIXTURES) + "/qxr/kz_zero", dir);
  const RunResult r = runLimited(dir);
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("*** kzp("), std::string::npos);
}

}  // namespace
