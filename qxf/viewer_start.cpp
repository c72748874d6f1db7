// Viewer starts of the set-up: the monitor viewer "qxmnt.exe" and the
// contour viewer "qxcnt.exe", each only when its file lies in the working
// folder.
//
// Command-line words (10 characters each, blank-padded): the second and
// third default to "0"; with at least one word given, words 1..3 replace
// all three (a missing word is blank); with none the view word is
// "123456".  The view word without its trailing blanks:
//   monitor viewer  anything but "bch": "start qxmnt.exe qxf " + DIST (F10.5)
//   contour viewer  "i_xz", "i_yz", "qxf_xz", "qxf_yz" open that map; else a
//                   plane source normal to x (KDR = 1) opens qxf_xz and one
//                   normal to y (KDR = 2) qxf_yz, also under "bch" (the
//                   source plane is shown whatever the batch word says);
//                   else "bch" starts nothing; else qxf_yz when WDX = 0,
//                   qxf_xz otherwise; the start text is followed by the
//                   second word, one blank and the third word.
// The texts go to the shared launcher, which starts the viewer with the
// words as literal arguments and never through a command interpreter.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "fortran_format.h"
#include "phases.h"
#include "platform.h"
#include "viewer.h"

namespace qxf {

namespace {

bool readableFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

std::string trimRight(const std::string& w) {
  std::size_t n = w.size();
  while (n > 0 && w[n - 1] == ' ') --n;
  return w.substr(0, n);
}

}  // namespace

void viewArgs(int argc, char** argv, std::string words[3]) {
  words[0] = "          ";
  words[1] = words[2] = "0         ";
  if (qx::platform::commandCount(argc) == 0) {
    words[0] = "123456    ";
  } else {
    for (int n = 0; n < 3; ++n) words[n] = qx::platform::commandWord(argc, argv, n + 1);
  }
}

std::string monitorViewerCommand(const std::string words[3], double DIST_um) {
  if (trimRight(words[0]) == "bch") return std::string();
  return "start qxmnt.exe qxf " + qx::editF(DIST_um, 10, 5);
}

std::string contourViewerCommand(const std::string words[3], int KDR, double WDX) {
  const std::string key = trimRight(words[0]);
  std::string start;
  if (key == "i_xz" || key == "i_yz" || key == "qxf_xz" || key == "qxf_yz")
    start = "start qxcnt.exe " + key + " 1 ";
  else if (KDR == 1)
    start = "start qxcnt.exe qxf_xz 1 ";
  else if (KDR == 2)
    start = "start qxcnt.exe qxf_yz 1 ";
  else if (key == "bch")
    return std::string();
  else if (WDX == 0)
    start = "start qxcnt.exe qxf_yz 1 ";
  else
    start = "start qxcnt.exe qxf_xz 1 ";
  return start + words[1] + " " + words[2];
}

void VIEWER_START(QxfState& s) {
  viewArgs(s.ctl.argc, s.ctl.argv, s.ctl.VIEW_ARGS);
  if (readableFile(s.path("qxmnt.exe"))) {
    const std::string t = monitorViewerCommand(s.ctl.VIEW_ARGS, s.set.DIST);
    if (!t.empty()) qx::viewerLauncher().launch(t);
  }
  if (readableFile(s.path("qxcnt.exe"))) {
    const std::string t = contourViewerCommand(s.ctl.VIEW_ARGS, s.set.KDR, s.set.WDX);
    if (!t.empty()) qx::viewerLauncher().launch(t);
  }
}

}  // namespace qxf
