// qxb as a program: the bundled examples run to the run-time line, the
// output files are reset by the kind of run, and input the run cannot use
// is refused with one message (file, line, value) and a non-zero exit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "qxb_testing.h"

namespace {

using qxbtest::HeaderValues;
using qxbtest::inputText;
using qxbtest::layer;
using qxbtest::material;
namespace fs = std::filesystem;

// Runs the built qxb in `dir`; threads > 0 sets OMP_NUM_THREADS.
int runIn(const std::string& dir, int threads = 0) {
  const std::string env = threads > 0 ? "OMP_NUM_THREADS=" + std::to_string(threads) + " " : "";
  const std::string cmd =
      "cd '" + dir + "' && " + env + "'" + QXB_EXE + "' >stdout.txt 2>stderr.txt";
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string slab(const HeaderValues& h) {
  return inputText(h, material(1.5), "", "",
                   layer(0, 0, 0.5) + layer(1, 0, 0.5) + layer(0, 0, 0.5));
}

TEST(QxbProgram, BundledExamplesRunToTheRunTimeLine) {
  for (const char* name : {"qxb-slab", "qxb-pillar"}) {
    qxtest::TempDir d;
    fs::copy(std::string(QX_EXAMPLES) + "/" + name, d.path(), fs::copy_options::recursive);
    ASSERT_EQ(runIn(d.path()), 0) << name << qxtest::readFile(d.file("stderr.txt"));
    const auto lines = qxtest::readLines(d.file("qxb.out"));
    ASSERT_GE(lines.size(), 6u) << name;
    EXPECT_EQ(lines[0].rfind("  Run arrays: ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("    Analyzed range(x/y/z)=", 0), 0u);
    EXPECT_EQ(lines[4].rfind("      Step Layer        z(um)", 0), 0u);
    // Pass 1: steps 0..NZSTEP, its pass row; pass 2 after its head: steps
    // NZSTEP..1 and its pass row; then the run-time line.
    std::size_t k = 5;
    int first = -1, last = -1, rows1 = 0;
    for (; k < lines.size() && lines[k].rfind(" * - ", 0) == 0; ++k, ++rows1) {
      EXPECT_EQ(lines[k].size(), 107u) << lines[k];
      last = std::stoi(lines[k].substr(5, 5));
      if (first < 0) first = last;
    }
    EXPECT_EQ(first, 0) << name;
    EXPECT_EQ(rows1, last + 1) << name;
    ASSERT_LT(k + 3, lines.size());
    EXPECT_EQ(lines[k].rfind(std::string(48, ' ') + " ", 0), 0u) << lines[k];
    EXPECT_EQ(lines[k].size(), 107u);
    EXPECT_EQ(lines[k + 1], "");
    EXPECT_EQ(lines[k + 2], " 2-Backward");
    EXPECT_EQ(lines[k + 3], lines[4]);
    int rows2 = 0, step = last + 1;
    for (k += 4; k < lines.size() && lines[k].rfind(" * - ", 0) == 0; ++k, ++rows2) {
      EXPECT_EQ(std::stoi(lines[k].substr(5, 5)), --step);
      EXPECT_EQ(lines[k].size(), 107u);
    }
    EXPECT_EQ(rows2, last) << name;
    EXPECT_EQ(step, 1);
    ASSERT_LT(k, lines.size()) << name;
    EXPECT_EQ(lines[k].rfind(std::string(48, ' ') + " 0.", 0), 0u) << lines[k];
    // The summary after an empty line, then the run-time line.
    const std::size_t n = lines.size();
    EXPECT_EQ(lines[n - 4], "");
    EXPECT_EQ(lines[n - 3].rfind(" Transmitted   Reflected    Absorbed       Total", 0), 0u);
    const auto summary = qxtest::readLines(d.file("qxb1.out"));
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(lines[n - 3], summary[0]);
    EXPECT_EQ(lines[n - 2], summary[1]);
    EXPECT_EQ(lines.back().rfind("  It took ", 0), 0u);
    EXPECT_EQ(lines.back().size(), 10u + 7u + 15u);
    EXPECT_NE(lines.back().find("seconds to run."), std::string::npos);
    // The console carries the same lines.
    EXPECT_EQ(qxtest::readFile(d.file("stdout.txt")), qxtest::readFile(d.file("qxb.out")));
  }
}

// The bundled examples write every file of their kind of run (the x-z
// slab its five xz maps, the 3-D pillar all 25 maps; both "i_far.out",
// "qxb1.out" and the report), each map ending with its end record, and
// every file is the same on one thread and on eight, but for the run time.
TEST(QxbProgram, BundledExamplesWriteEveryFileAlikeOnOneAndEightThreads) {
  const struct {
    const char* name;
    std::vector<std::string> planes;
  } examples[] = {{"qxb-slab", {"xz"}}, {"qxb-pillar", {"xy", "xz", "yz", "z045", "z135"}}};
  for (const auto& e : examples) {
    std::vector<std::string> files = {"qxb.out", "qxb1.out", "i_far.out"};
    for (const char* p : {"m_", "n_", "k_", "i_", "a_"})
      for (const auto& q : e.planes) files.push_back(p + q + ".out");
    std::map<std::string, std::string> text[2];
    const int threads[2] = {1, 8};
    for (int t = 0; t < 2; ++t) {
      qxtest::TempDir d;
      fs::copy(std::string(QX_EXAMPLES) + "/" + e.name, d.path(), fs::copy_options::recursive);
      ASSERT_EQ(runIn(d.path(), threads[t]), 0) << e.name << qxtest::readFile(d.file("stderr.txt"));
      std::size_t outputs = 0;
      for (const auto& f : fs::directory_iterator(d.path())) {
        const std::string n = f.path().filename().string();
        if (n.size() > 4 && n.substr(n.size() - 4) == ".out") ++outputs;
      }
      EXPECT_EQ(outputs, files.size()) << e.name;
      for (const auto& f : files) {
        ASSERT_TRUE(fs::exists(d.file(f))) << e.name << " " << f;
        std::string s = qxtest::readFile(d.file(f));
        EXPECT_GT(s.size(), 3u) << e.name << " " << f;
        if (f != "qxb.out" && f != "qxb1.out") {
          EXPECT_EQ(s.substr(s.size() - 3), " c\n") << e.name << " " << f;
        }
        if (f == "qxb.out") s = s.substr(0, s.rfind("  It took "));
        text[t][f] = s;
      }
    }
    for (const auto& f : files) EXPECT_TRUE(text[0][f] == text[1][f]) << e.name << " " << f;
  }
}

TEST(QxbProgram, OutputResetByTheKindOfRun) {
  const char* planes[] = {"xy", "xz", "yz", "z045", "z135"};
  const struct {
    double rx, ry;
    int npass;
    const char* kept;  // plane of a 2-D run, "" for 3-D
    bool f_emptied, b_emptied;
  } cases[] = {{10, 0, 2, "xz", false, false},
               {0, 10, 2, "yz", false, false},
               {6.35, 6.35, 2, "", false, false},
               {6.35, 6.35, 3, "", true, false},
               {6.35, 6.35, 4, "", true, true}};
  for (const auto& c : cases) {
    qxtest::TempDir d;
    HeaderValues h;
    h.range_x = c.rx;
    h.range_y = c.ry;
    h.npass = c.npass;
    h.grid = 0.1;
    h.wy = 4;
    qxtest::writeFile(d.file("qxb.dat"), slab(h));
    for (const char* p : {"m_", "n_", "k_", "i_", "a_"})
      for (const char* q : planes) qxtest::writeFile(d.file(std::string(p) + q + ".out"), "old\n");
    for (const char* f : {"i_xy_f.out", "i_xy_b.out", "qxb1.out", "i_far.out"})
      qxtest::writeFile(d.file(f), "old\n");
    ASSERT_EQ(runIn(d.path()), 0);
    const bool three = std::string(c.kept).empty();
    // After the run every map file of the run's planes holds its blocks and
    // ends with the end record; the other planes are gone.
    for (const char* p : {"m_", "n_", "k_", "i_", "a_"})
      for (const char* q : planes) {
        const std::string f = d.file(std::string(p) + q + ".out");
        if (three || q == std::string(c.kept)) {
          ASSERT_TRUE(fs::exists(f)) << f;
          const auto l = qxtest::readLines(f);
          ASSERT_GE(l.size(), 2u) << f;
          EXPECT_NE(l[0], "old") << f;
          EXPECT_EQ(l.back(), " c") << f;
        } else {
          EXPECT_FALSE(fs::exists(f)) << f;
        }
      }
    EXPECT_EQ(qxtest::readLines(d.file("qxb1.out")).size(), 2u);
    // "i_far.out" was emptied: it holds the forward and the backward block
    // of the last two passes (header records of the far-field form, the
    // 2-D runs' second axis of two samples) and ends with the end record.
    {
      const auto far = qxtest::readLines(d.file("i_far.out"));
      ASSERT_GE(far.size(), 3u);
      EXPECT_EQ(far.back(), " c");
      int heads = 0, ends = 0;
      for (const auto& l : far) {
        ends += l == " c";
        if (l.size() == 60 && l.substr(20, 20) == "       2.0       2.0" &&
            l.substr(50) == "         0") {
          ++heads;
          if (c.rx == 0) {
            EXPECT_EQ(l.substr(0, 10), "         2") << l;
          }
          if (c.ry == 0) {
            EXPECT_EQ(l.substr(10, 10), "         2") << l;
          }
        }
      }
      EXPECT_EQ(far[0].size(), 60u) << far[0];
      EXPECT_EQ(far[0].substr(20, 20), "       2.0       2.0") << far[0];
      EXPECT_EQ(heads, 2);
      EXPECT_EQ(ends, 1);
    }
    if (three) {
      // "i_xy_f.out" (3 passes or more) and "i_xy_b.out" (4 or more) are
      // emptied and hold x-y blocks without an end record; with fewer
      // passes they keep what was there.
      const std::string f = qxtest::readFile(d.file("i_xy_f.out")),
                        b = qxtest::readFile(d.file("i_xy_b.out"));
      if (c.f_emptied) {
        EXPECT_EQ(f.rfind("        64        64", 0), 0u);
        EXPECT_EQ(f.find(" c\n"), std::string::npos);
      } else {
        EXPECT_EQ(f, "old\n");
      }
      if (c.b_emptied)
        EXPECT_EQ(b.rfind("        64        64", 0), 0u);
      else
        EXPECT_EQ(b, "old\n");
    } else {
      EXPECT_FALSE(fs::exists(d.file("i_xy_f.out")));
      EXPECT_FALSE(fs::exists(d.file("i_xy_b.out")));
    }
  }
}

TEST(QxbProgram, OutputResetEmptiesTheFilesOfTheRun) {
  qxbtest::QxbRun r(slab(HeaderValues()));
  for (const char* f : {"m_xz.out", "i_xz.out", "qxb1.out", "i_far.out", "i_yz.out"})
    qxtest::writeFile(r.dir.file(f), "old\n");
  r.upTo("output_reset");
  for (const char* f : {"m_xz.out", "i_xz.out", "qxb1.out", "i_far.out"})
    EXPECT_EQ(qxtest::readFile(r.dir.file(f)), "") << f;
  EXPECT_FALSE(fs::exists(r.dir.file("i_yz.out")));
}

// A second run in the same folder replaces every file of the first.
TEST(QxbProgram, SecondRunReplacesEveryFile) {
  qxtest::TempDir d;
  HeaderValues h;
  h.range_y = 6.35;
  h.range_x = 6.35;
  h.grid = 0.1;
  h.wy = 4;
  h.npass = 4;
  qxtest::writeFile(d.file("qxb.dat"), slab(h));
  ASSERT_EQ(runIn(d.path()), 0);
  std::vector<std::pair<std::string, std::string>> first;
  for (const auto& e : fs::directory_iterator(d.path())) {
    const std::string n = e.path().filename().string();
    if (n != "qxb.out" && n != "stdout.txt" && n != "stderr.txt" && n != "qxb.dat")
      first.emplace_back(n, qxtest::readFile(e.path().string()));
  }
  EXPECT_GE(first.size(), 29u);  // 25 maps, i_xy_f, i_xy_b, i_far, qxb1
  ASSERT_EQ(runIn(d.path()), 0);
  for (const auto& [n, text] : first) EXPECT_EQ(qxtest::readFile(d.file(n)), text) << n;
}

// Material numbers above 99 print as two asterisks in the material table
// and in the summary head.  The slab is loss-free: nothing is absorbed,
// and the z flows into the material at -z and out of it at +z are the
// beam's power weighted with the squared z direction cosines, a little
// below 1 for the spreading beam; the table and the summary show the same
// run totals.
TEST(QxbProgram, MaterialTableAndSummaryOfMaterial100) {
  qxtest::TempDir d;
  std::string mats;
  for (int m = 1; m <= 100; ++m) mats += material(m == 100 ? 1.25 : 1.5, 0, "", m == 100 ? 1 : 0);
  qxtest::writeFile(d.file("qxb.dat"), inputText(HeaderValues(), mats, "", "", layer(100, 0, 0.5)));
  ASSERT_EQ(runIn(d.path()), 0) << qxtest::readFile(d.file("qxb.out"));
  const std::string rep = qxtest::readFile(d.file("qxb.out"));
  const std::string head =
      "* Material boundary inflows ...\n"
      "                 n              k          Name      Absorbed Inflow_-z Inflow_+z\n";
  const std::string row = "      an(**)= 1.25000  ak(**)= 0.00000               0.000000";
  const std::size_t at = rep.find(head + row);
  ASSERT_NE(at, std::string::npos) << rep;
  const std::string flows = rep.substr(at + head.size() + row.size(), 21);
  ASSERT_EQ(flows.size(), 21u);
  EXPECT_EQ(flows[20], '\n') << flows;
  const double in = std::stod(flows.substr(0, 10)), out = std::stod(flows.substr(10, 10));
  EXPECT_GT(in, 0.99);
  EXPECT_LE(in, 1.0);
  EXPECT_GT(out, 0.98);
  EXPECT_LT(out, in) << "the beam spreads, its z direction cosines fall";
  const auto summary = qxtest::readLines(d.file("qxb1.out"));
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(
      summary[0],
      " Transmitted   Reflected    Absorbed       Total /Absorbed_M**   Inflow_-z  Outflow_+z");
  ASSERT_EQ(summary[1].size(), 48u + 2u + 36u) << summary[1];
  EXPECT_EQ(summary[1].substr(50, 12), "  0.0000E+00");
  EXPECT_NEAR(std::stod(summary[1].substr(62, 12)), in, 5e-6);
  EXPECT_NEAR(std::stod(summary[1].substr(74, 12)), out, 5e-6);
}

// An output file that cannot be created or written ends the run: one
// message naming the file (on the console and in the report, or on the
// error stream when the report itself cannot be opened), no run-time line,
// exit status 1.  A folder stands where the file should be (the tests may
// run as root, for whom permissions do not fail), or the file is a link to
// a device that is always full, so that writing fails after the open.
TEST(QxbProgram, OutputFileThatCannotBeWrittenEndsTheRun) {
  const struct {
    const char* file;
    bool device_full;  // else a folder of that name
    bool three_d;      // 3-D run with three passes, else the x-z run of two
    const char* message;
  } cases[] = {
      {"qxb.out", false, false, "cannot open \"qxb.out\""},
      {"qxb1.out", false, false, "cannot open \"qxb1.out\""},
      {"i_far.out", false, false, "cannot open \"i_far.out\""},
      {"m_xz.out", false, false, "cannot open \"m_xz.out\""},
      {"a_xz.out", false, false, "cannot open \"a_xz.out\""},
      {"i_xy_f.out", false, true, "cannot open \"i_xy_f.out\""},
      {"i_far.out", true, false, "cannot write \"i_far.out\""},
      {"i_xz.out", true, false, "cannot write \"i_xz.out\""},
      {"k_xy.out", true, true, "cannot write \"k_xy.out\""},
  };
  for (const auto& c : cases) {
    qxtest::TempDir d;
    HeaderValues h;
    if (c.three_d) {
      h.range_x = h.range_y = 6.35;
      h.grid = 0.1;
      h.wy = 4;
      h.npass = 3;
    }
    qxtest::writeFile(d.file("qxb.dat"), slab(h));
    if (c.device_full) {
      if (!fs::exists("/dev/full")) continue;
      fs::create_symlink("/dev/full", d.file(c.file));
    } else {
      fs::create_directory(d.file(c.file));
    }
    EXPECT_EQ(runIn(d.path()), 1) << c.file;
    const std::string expected = std::string(" *** run-time error: ") + c.message;
    const std::string out = qxtest::readFile(d.file("stdout.txt"));
    if (std::string(c.file) == "qxb.out") {
      EXPECT_NE(qxtest::readFile(d.file("stderr.txt")).find(expected), std::string::npos);
    } else {
      EXPECT_NE(out.find(expected), std::string::npos) << c.file << "\n" << out;
      EXPECT_NE(qxtest::readFile(d.file("qxb.out")).find(expected), std::string::npos) << c.file;
    }
    EXPECT_EQ(out.find("seconds to run."), std::string::npos) << c.file;
  }
}

// Inputs that are refused: the message names "qxb.dat", the line and the
// value, goes to the console and the report, and the exit status is 1.
TEST(QxbProgram, RefusedInputs) {
  struct Case {
    const char* what;
    std::string input;
    const char* message;
  };
  std::vector<Case> cases;
  auto with = [&](const char* what, auto change, const char* message) {
    HeaderValues h;
    change(h);
    cases.push_back({what, slab(h), message});
  };
  with(
      "wavelength 0", [](HeaderValues& h) { h.lambda = 0; },
      "qxb.dat, line 7: the wavelength LAMBDA = 0");
  with(
      "map exponent 31", [](HeaderValues& h) { h.mapexp = 31; },
      "qxb.dat, line 3: the map stride exponent 31");
  with(
      "negative margin", [](HeaderValues& h) { h.margin = -1; },
      "qxb.dat, line 3: the margin MARGIN = -1");
  with(
      "grid step 0", [](HeaderValues& h) { h.grid = 0; },
      "qxb.dat, line 5: the grid step GRID_REQ = 0");
  with(
      "negative range", [](HeaderValues& h) { h.range_x = -5; },
      "qxb.dat, line 5: the x range RANGE_X = -5");
  with(
      "no lateral axis", [](HeaderValues& h) { h.range_x = 0; }, "qxb.dat, line 5: both ranges");
  with(
      "no pass", [](HeaderValues& h) { h.npass = 0; },
      "qxb.dat, line 3: the number of passes NPASS = 0");
  with(
      "edge 1.5", [](HeaderValues& h) { h.edge_x = 1.5; },
      "qxb.dat, line 9: the beam edge intensity SRC_EDGE_X = 1.5");
  with(
      "beam off the grid", [](HeaderValues& h) { h.x0 = 100; }, "qxb.dat, line 9: the beam");
  with(
      "one grid point", [](HeaderValues& h) { h.grid = 20; },
      "qxb.dat, line 5: the ranges 10 / 0 um");
  with(
      "grid too fine",
      [](HeaderValues& h) {
        h.range_y = 10;
        h.grid = 1e-4;
      },
      "qxb.dat, line 5: the run arrays of the grid 131072 x 131072");
  cases.push_back({"header cut short", qxbtest::headerText(HeaderValues()).substr(0, 150),
                   "qxb.dat, line 7: the wavelength LAMBDA = 0 um is not positive (the file ends"});
  {
    std::string t = qxbtest::headerText(HeaderValues());
    t.replace(t.find("  0.63280"), 9, "  0.6x280");
    cases.push_back(
        {"unreadable field", t, "qxb.dat, line 7: LAMBDA = \"0.6x280\" (columns 1-10)"});
  }
  // A blank line where a material was meant: material 2 with n = 0 is the
  // background of layer 2.
  cases.push_back({"blank material line",
                   inputText(HeaderValues(), material(1.5) + "\n" + material(2.0), "", "",
                             layer(1, 0, 0.5) + layer(2, 0, 0.5)),
                   "qxb.dat, line 14: material 2 (blank name) has n = 0"});
  for (const Case& c : cases) {
    qxtest::TempDir d;
    qxtest::writeFile(d.file("qxb.dat"), c.input);
    EXPECT_EQ(runIn(d.path()), 1) << c.what;
    const std::string rep = qxtest::readFile(d.file("qxb.out"));
    EXPECT_NE(rep.find(std::string(" *** input error: ") + c.message), std::string::npos)
        << c.what << "\n"
        << rep;
    EXPECT_EQ(rep.find("Analyzed range"), std::string::npos) << c.what;
    EXPECT_EQ(qxtest::readFile(d.file("stdout.txt")), rep) << c.what;
  }
}

}  // namespace
