// VIEWER_START: the outside contour viewer "qxcnt.exe" on the maps of the
// run, started only when its file lies readable in the working folder.
// Only then are the command-line words read: with no word at all the view
// word is "123456" and the second and third words "0", each blank-padded to
// ten characters; otherwise words 1 to 3 of the command line (a missing one
// is ten blanks).  The command text (viewerCommand, result_kernels.h) goes
// to the suite's viewer launcher, which starts the viewer with the words as
// literal arguments, never through a command interpreter.
#include <sys/stat.h>

#include <cstdio>

#include "phases.h"
#include "result_kernels.h"
#include "viewer.h"

namespace qxb {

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

std::string commandWord10(const std::vector<std::string>& args, int n) {
  std::string w =
      n >= 1 && n <= static_cast<int>(args.size()) ? args[static_cast<std::size_t>(n - 1)] : "";
  if (w.size() > 10) w.resize(10);
  return w + std::string(10 - w.size(), ' ');
}

std::string viewerCommand(const std::string words[3], double range_x) {
  const std::string key = trimRight(words[0]);
  std::string view;
  if (key == "i_xz" || key == "i_yz" || key == "qxb_xz" || key == "qxb_yz")
    view = key;
  else if (key == "bch")
    return std::string();
  else
    view = range_x != 0 ? "qxb_xz" : "qxb_yz";
  return "start qxcnt.exe " + view + " 1 " + words[1] + " " + words[2];
}

void VIEWER_START(QxbState& s) {
  if (!readableFile(s.path("qxcnt.exe"))) return;
  std::string* w = s.results.VIEW_ARGS;
  w[1] = w[2] = "0         ";
  if (s.ctl.ARGS.empty()) {
    w[0] = "123456    ";
  } else {
    for (int n = 0; n < 3; ++n) w[n] = commandWord10(s.ctl.ARGS, n + 1);
  }
  const std::string text = viewerCommand(w, s.hdr.RANGE_X);
  if (!text.empty()) qx::viewerLauncher().launch(text);
}

}  // namespace qxb
