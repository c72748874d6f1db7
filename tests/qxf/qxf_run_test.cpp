// The qxf program from end to end: bundled examples, the input-error
// path, refusals, output reset by kind of run, viewer command texts.
#include "qxf_testing.h"

#include <filesystem>

#include "viewer.h"

using namespace qxftest;
namespace fs = std::filesystem;

// Checks an example by what it leaves in its own directory: exit status 0, the listed maps present
// with content, and a report that opens with the range line and closes with the run time. Only
// fixed text is compared, since the elapsed time changes from run to run.
TEST(QxfRun, BundledExamplesRunTheirSetUp) {
  struct Case {
    const char* folder;
    std::vector<const char*> maps;
  };
  for (const Case& c :
       {Case{"qxf-slab", {"m_xz.out", "n_xz.out", "k_xz.out"}},
        Case{"qxf-pulse", {"m_xz.out", "n_xz.out", "k_xz.out"}},
        Case{"qxf-lattice", {"m_xy.out", "m_xz.out", "m_yz.out", "m_z045.out", "k_z135.out"}}}) {
    TempDir d;
    fs::copy(std::string(QX_EXAMPLES) + "/" + c.folder + "/qxf.dat", d.file("qxf.dat"));
    const RunResult r = runQxf(d);
    EXPECT_EQ(r.status, 0) << c.folder << "\n" << r.console;
    for (const char* m : c.maps) EXPECT_GT(fs::file_size(d.file(m)), 0u) << c.folder << " " << m;
    const auto rep = readLines(d.file("qxf.out"));
    // ASSERT rather than EXPECT, because rep[0] and rep.back() are undefined on an empty report.
    // It leaves the whole test, so later examples are not run after a failure here.
    ASSERT_GE(rep.size(), 5u);
    EXPECT_EQ(rep[0].substr(0, 26), "    Analyzed range(x/y/z)=");
    EXPECT_EQ(rep.back().substr(0, 10), "  It took ");
    // The prefix fills columns 0 to 9 and the time columns 10 to 17, so the fixed tail starts at
    // 18. A change in the width of the time field breaks this check.
    EXPECT_EQ(rep.back().substr(18), " seconds to run.");
  }
}

// A width of 0 on x together with KDR 1 has to end the run with a nonzero status, leaving a report
// of just the message and the time line.
TEST(QxfRun, SourceNormalToAnAbsentAxisStopsBeforeAnyOutputIsTouched) {
  Header h;
  h.WDX = 0;
  h.WDY = 0.2;
  h.KDR = 1;
  TempDir d;
  writeFile(d.file("qxf.dat"), qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.1)}));
  // Both names are ones that the output reset empties or deletes in some kind of run, so finding
  // the old text afterwards shows that the stop came first.
  writeFile(d.file("m_yz.out"), "old map\n");
  writeFile(d.file("mnt.out"), "old monitor\n");
  const RunResult r = runQxf(d);
  EXPECT_NE(r.status, 0);
  const std::string msg = "*** input error: wdx=0 and kdr=1, or wdy=0 and kdr=2";
  EXPECT_EQ(r.console.find(msg), r.console.rfind(msg));
  const auto rep = readLines(d.file("qxf.out"));
  ASSERT_EQ(rep.size(), 2u);
  EXPECT_EQ(rep[0], msg);
  EXPECT_EQ(rep[1].substr(0, 10), "  It took ");
  EXPECT_EQ(readFile(d.file("m_yz.out")), "old map\n");
  EXPECT_EQ(readFile(d.file("mnt.out")), "old monitor\n");
}

// Each row spoils one aspect of an otherwise small input and names a piece of the message it must
// produce. Unlike the absent-axis stop above, these refusals exit with exactly 1 and write no time
// line.
TEST(QxfRun, InputTheRunCannotUseIsRefusedWithOneMessage) {
  struct Case {
    const char* what;
    std::string dat;
    std::string text;
  };
  std::vector<Case> cases;
  // The input text is built at once from a copy of the header, so a row does not depend on later
  // changes to its Header variable.
  auto add = [&](const char* what, Header h, std::vector<std::string> mats,
                 std::vector<std::string> elems, std::vector<std::string> layers,
                 const std::string& text) {
    cases.push_back({what, qxfDat(h, mats, elems, layers), text});
  };
  std::vector<std::string> many;
  // With 128 materials listed, layer material 128 is within the count, so the limit of 127 is what
  // refuses it. The next row does the reverse: 2 is below 127 but above a count of 1.
  for (int m = 1; m <= 128; ++m) many.push_back(material("", 1.5));
  add("material above 127", Header{}, many, {}, {layer(128, 0.1)}, "above 127");
  add("material above the count", Header{}, {material("", 1.5)}, {}, {layer(2, 0.1)},
      "is not a material of the list");
  Header src;
  src.SRC_XC = 5;
  add("source outside", src, {material("", 1.5)}, {}, {layer(1, 0.1)}, "outside the grid");
  Header lam;
  lam.LAMBDA = 0;
  add("lambda", lam, {material("", 1.5)}, {}, {layer(1, 0.1)}, "LAMBDA = 0 um is not positive");
  add("n <= 0", Header{}, {material("", 0.0)}, {}, {layer(1, 0.1)}, "needs a positive, finite n");
  Header dist;
  dist.DIST = -1;
  add("distance", dist, {material("", 1.5)}, {}, {layer(1, 0.1)}, "DIST = -1 um is negative");
  Header cour;
  cour.COURANT = 1.5;
  add("courant", cour, {material("", 1.5)}, {}, {layer(1, 0.1)}, "COURANT = 1.5");
  Header nang;
  nang.FAR_ON = 1;
  add("nang", nang, {material("", 1.5)}, {}, {layer(1, 0.1)}, "NANG = 0 is not positive");
  Header far;
  far.WDX = 10;
  far.DX = 1;
  far.DZ = 0.05;
  add("far grid exponent", far, {material("", 100.0)}, {}, {layer(1, 0.1)}, "outside 2^0..2^30");
  Header big;
  // WDX / DX is 90 / 0.0001 = 900,000, which drives the array estimate up to the point of refusal.
  big.WDX = big.WDY = 90;
  big.DX = 0.0001;
  add("memory", big, {material("", 1.5)}, {}, {layer(1, 0.1)}, "the run arrays need about");
  for (const Case& c : cases) {
    TempDir d;
    writeFile(d.file("qxf.dat"), c.dat);
    const RunResult r = runQxf(d);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.console;
    EXPECT_NE(r.console.find(c.text), std::string::npos) << c.what << "\n" << r.console;
    const std::string rep = readFile(d.file("qxf.out"));
    EXPECT_NE(rep.find(" *** input error: qxf.dat"), std::string::npos) << c.what << "\n" << rep;
    EXPECT_EQ(rep.find("It took"), std::string::npos) << c.what;
  }
}

// The nonzero widths select the planes: x alone keeps xz files, y alone yz, and both keep xy, yz
// and the diagonals too. Files the run will use are left empty, while stale ones from another kind
// of run are deleted; i_xz_t.out is emptied in the first case and deleted in the second.
TEST(QxfRun, OutputResetByKindOfRun) {
  struct Case {
    double wdx, wdy;
    std::vector<const char*> emptied, deleted;
  };
  const std::vector<Case> cases = {
      {0.2,
       0,
       {"i_xz_t.out", "i_xz.out", "a_xz.out", "m_xz.out", "n_xz.out", "k_xz.out"},
       {"i_xy_t.out", "i_yz.out", "a_z135.out", "m_xy.out", "k_yz.out", "n_z045.out", "mnt.out",
        "flow_f.out"}},
      {0,
       0.2,
       {"i_yz_t.out", "a_yz.out", "m_yz.out", "k_yz.out"},
       {"i_xz.out", "i_xz_t.out", "m_xz.out", "n_xy.out", "m_z135.out", "flow_t.out"}},
      {0.2,
       0.2,
       {"i_xy_t.out", "i_xy.out", "a_xy.out", "i_yz.out", "i_z045.out", "a_z135.out", "m_xy.out",
        "n_z135.out", "k_yz.out"},
       {"mnt.out", "flow_t.out", "flow_f.out"}},
  };
  for (const Case& c : cases) {
    Header h;
    h.WDX = c.wdx;
    h.WDY = c.wdy;
    SetupRun t(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.1)}));
    for (const char* n : c.emptied) writeFile(t.dir.file(n), "old\n");
    for (const char* n : c.deleted) writeFile(t.dir.file(n), "old\n");
    // This file is in neither list and must come through the reset with its text intact.
    writeFile(t.dir.file("qxf1.out"), "summary\n");
    t.run("mnk_reset");
    for (const char* n : c.emptied) {
      // file_size throws on a missing file, so existence has to be established first.
      ASSERT_TRUE(fs::exists(t.dir.file(n))) << n;
      EXPECT_EQ(fs::file_size(t.dir.file(n)), 0u) << n;
    }
    for (const char* n : c.deleted) EXPECT_FALSE(fs::exists(t.dir.file(n))) << n;
    EXPECT_EQ(readFile(t.dir.file("qxf1.out")), "summary\n");
  }
}

// Compares the command texts in order. Without "bch" the qxmnt command comes first; with it, that
// command is dropped and a qxcnt command remains only when KDR is 1 (xz) or 2 (yz).
TEST(QxfRun, ViewerCommandTextsThroughTheRecordingSeam) {
  struct Case {
    std::vector<std::string> words;
    int kdr;
    double wdx, wdy;
    std::vector<std::string> texts;
  };
  // The two trailing arguments are fields ten characters wide, padded with spaces. The words
  // "i_yz" and "3" replace the default map name and fill the first field, leaving the second
  // blank.
  const std::string b10(10, ' '), z = "0         ";
  const std::vector<Case> cases = {
      {{},
       0,
       0.2,
       0,
       {"start qxmnt.exe qxf    1.00000", "start qxcnt.exe qxf_xz 1 " + z + " " + z}},
      {{"bch"}, 1, 0.2, 0, {"start qxcnt.exe qxf_xz 1 " + b10 + " " + b10}},
      {{"bch"}, 0, 0.2, 0, {}},
      {{"i_yz", "3"},
       0,
       0.2,
       0,
       {"start qxmnt.exe qxf    1.00000",
        "start qxcnt.exe i_yz 1 3         " + std::string(" ") + b10}},
      {{"xyz"},
       0,
       0,
       0.2,
       {"start qxmnt.exe qxf    1.00000", "start qxcnt.exe qxf_yz 1 " + b10 + " " + b10}},
      {{"bch"}, 2, 0.2, 0.2, {"start qxcnt.exe qxf_yz 1 " + b10 + " " + b10}},
  };
  for (const Case& c : cases) {
    Header h;
    h.KDR = c.kdr;
    h.WDX = c.wdx;
    h.WDY = c.wdy;
    SetupRun t(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.1)}));
    // Empty files are enough: the commands depend on the viewers being present in the directory,
    // and the recorder takes the texts instead of starting anything.
    writeFile(t.dir.file("qxmnt.exe"), "");
    writeFile(t.dir.file("qxcnt.exe"), "");
    std::vector<std::string> argv_s = {"qxf"};
    for (const auto& w : c.words) argv_s.push_back(w);
    std::vector<char*> argv;
    // Pointers are taken after argv_s is complete, since a push_back that reallocates could leave
    // them dangling. Both vectors must outlive t.run.
    for (auto& w : argv_s) argv.push_back(w.data());
    t.s.ctl.argc = static_cast<int>(argv.size());
    t.s.ctl.argv = argv.data();
    qx::RecordingLauncher rec;
    qx::setViewerLauncher(&rec);
    t.run("setup_report");
    // The launcher is held as a pointer to a local object, so it is cleared before rec goes out of
    // scope.
    qx::setViewerLauncher(nullptr);
    EXPECT_EQ(rec.texts, c.texts);
  }
}

// The counterpart of the test above: the same step without the viewer files must record nothing.
TEST(QxfRun, NoViewerFilesNoCommands) {
  SetupRun t(qxfDat(Header{}, {material("", 1.5)}, {}, {layer(1, 0.1)}));
  qx::RecordingLauncher rec;
  qx::setViewerLauncher(&rec);
  t.run("setup_report");
  qx::setViewerLauncher(nullptr);
  EXPECT_TRUE(rec.texts.empty());
}
