// VIEWER_START: the outside contour viewer "qxcnt.exe" on the run's maps.
//
// The viewer is started only when its file lies in the working folder and
// can be read; then the three command-line words (10 characters each,
// blank-padded, cut to 10) choose the view:
//   no words      "123456", "0", "0"
//   otherwise     words 1, 2 and 3 of the command line (a missing word is
//                 ten blanks)
// The first word without its trailing blanks, compared exactly:
//   "i_xz" "i_yz" "qxr_xz" "qxr_yz"  command line "start qxcnt.exe <word> 1 "
//   "bch"                            nothing is started
//   anything else                    the default view: "qxr_yz" in a run that
//                                    writes only the yz maps (MY >= 2,
//                                    MX <= 1), else "qxr_xz"
// followed by the second word (10 characters), one blank and the third word
// (10 characters): 44 characters for the i_ views, 46 for the others.  The
// text goes to the program's viewer launcher, which starts the viewer with
// the words as literal arguments, never through a command interpreter.
#include <sys/stat.h>

#include <cstdio>

#include "platform.h"
#include "results.h"
#include "viewer.h"

namespace qxr {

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

std::string VIEWER_COMMAND(const std::string words[3], int mx, int my) {
  const std::string key = trimRight(words[0]);
  std::string start;
  if (key == "i_xz" || key == "i_yz" || key == "qxr_xz" || key == "qxr_yz") {
    start = "start qxcnt.exe " + key + " 1 ";
  } else if (key == "bch") {
    return std::string();
  } else {
    start = (my >= 2 && mx <= 1) ? "start qxcnt.exe qxr_yz 1 " : "start qxcnt.exe qxr_xz 1 ";
  }
  return start + words[1] + " " + words[2];
}

void VIEWER_START(QxrState& s) {
  if (!readableFile(s.path("qxcnt.exe"))) return;
  std::string* w = s.rs.VIEW_ARGS;
  w[1] = w[2] = "0         ";
  if (s.run.args.empty()) {
    w[0] = "123456    ";
  } else {
    for (int n = 0; n < 3; ++n) w[n] = qx::platform::commandWord(s.run.args, n + 1);
  }
  const std::string text = VIEWER_COMMAND(w, s.harm.MX, s.harm.MY);
  if (!text.empty()) qx::viewerLauncher().launch(text);
}

void VIEWER_START(QxrState& s, int argc, char** argv) {
  s.run.args = qx::platform::commandWords(argc, argv);
  VIEWER_START(s);
}

}  // namespace qxr
