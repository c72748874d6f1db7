// Starting the outside viewer programs without a command interpreter.
//
// The programs build a viewer command line such as
//     "start qxcnt.exe qxr_xz 1 0          0         "
// and hand it to a ViewerLauncher.  The real launcher never passes the text
// to a shell: it splits it at blanks into words, drops the leading "start",
// takes the next word as the program file in the working folder and starts
// "./<program>" with the remaining words as literal arguments.  Words from
// the command line therefore cannot run anything else, whatever characters
// they hold.  The viewer runs in its own session with stdin, stdout and
// stderr on /dev/null and is never waited for by the program.
#pragma once

#include <string>
#include <vector>

namespace qx {

struct ViewerLauncher {
  virtual ~ViewerLauncher();
  virtual void launch(const std::string& commandText) = 0;
};

// Starts the viewer as a separate process (posix_spawn, no shell).  The
// program file must be a plain file name (no '/'), and "./<program>" must
// be a regular file with execute permission; otherwise nothing happens.
// Failures to start are ignored, as the result of the command interpreter
// is.  The child is reaped by a detached thread that waits for exactly that
// process, so no zombie stays behind and no signal disposition changes.
class SpawnLauncher : public ViewerLauncher {
 public:
  // reap = false leaves the child to the caller (tests wait for it).
  explicit SpawnLauncher(bool reap = true) : reap_(reap) {}
  void launch(const std::string& commandText) override;
  // Process id of the last child started, or -1 when none was started.
  long lastChild() const { return last_child_; }

 private:
  bool reap_;
  long last_child_ = -1;
};

// Test seam: records every command text and starts nothing.
class RecordingLauncher : public ViewerLauncher {
 public:
  void launch(const std::string& commandText) override { texts.push_back(commandText); }
  std::vector<std::string> texts;
};

// The words of a command text as a command interpreter splits them: runs
// of blanks (spaces, tabs) separate words; quotes are ordinary characters.
std::vector<std::string> splitCommandWords(const std::string& commandText);

// True when "./<program>" in the working folder is a regular file with
// execute permission (and program is a plain file name).
bool viewerPresent(const std::string& program);

// The launcher the programs use: a process-wide SpawnLauncher unless a test
// installs another one (nullptr restores the default).
ViewerLauncher& viewerLauncher();
void setViewerLauncher(ViewerLauncher* launcher);

}  // namespace qx
