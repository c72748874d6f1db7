#include "viewer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qx {

ViewerLauncher::~ViewerLauncher() = default;

std::vector<std::string> splitCommandWords(const std::string& commandText) {
  std::vector<std::string> words;
  std::string word;
  for (char c : commandText) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

namespace {

// A program name that stays inside the working folder.
bool plainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool caseEqual(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

bool viewerPresent(const std::string& program) {
  if (!plainFileName(program)) return false;
  const std::string path = "./" + program;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

void SpawnLauncher::launch(const std::string& commandText) {
  std::vector<std::string> words = splitCommandWords(commandText);
  std::size_t first = 0;
  // "start" runs the program on its own; here every viewer runs that way.
  if (first < words.size() && caseEqual(words[first], "start")) ++first;
  if (first >= words.size()) return;
  const std::string& program = words[first];
  if (!viewerPresent(program)) return;

  const std::string path = "./" + program;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (std::size_t i = first + 1; i < words.size(); ++i) argv.push_back(&words[i][0]);
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // No other descriptor of the program (report, maps) reaches the viewer.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  // Own session, no blocked signals, default dispositions.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
  flags |= POSIX_SPAWN_SETSID;
#endif
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return;  // not started: ignored, the run goes on
  last_child_ = pid;
  if (reap_) {
    // Collect the exit status of exactly this child when it ends, so it
    // leaves no zombie; the program itself never waits for the viewer.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
}

namespace {
ViewerLauncher* installed = nullptr;
}

ViewerLauncher& viewerLauncher() {
  static SpawnLauncher spawn;
  return installed != nullptr ? *installed : spawn;
}

void setViewerLauncher(ViewerLauncher* launcher) { installed = launcher; }

}  // namespace qx
