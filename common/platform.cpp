/*
 * Wraps the system calls for floating-point mode, wall clock, command words, free memory and
 * output files. File output runs from an open function through writeLine or writeText to
 * closeFile, and a failure on that path becomes a RunTimeError built from errno; replaceWith and
 * appendTo run the whole path in one call. The memory query gathers kernel texts and limits in
 * availableMemory and leaves the arithmetic to availableMemoryFrom, which touches no system state.
 */
#include "platform.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <pmmintrin.h>
#include <xmmintrin.h>
#define QX_HAVE_MXCSR 1
#endif

#ifdef _OPENMP
#include <omp.h>
#endif

namespace qx {
namespace platform {

void setFlushToZero() {
#ifdef QX_HAVE_MXCSR
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
}

void setFlushToZeroAllThreads() {
  // Without OpenMP this call is the only one, so the calling thread is covered in either build.
  setFlushToZero();
#ifdef _OPENMP
#pragma omp parallel
  { setFlushToZero(); }
#endif
}

bool flushToZeroActive() {
#ifdef QX_HAVE_MXCSR
  return _MM_GET_FLUSH_ZERO_MODE() == _MM_FLUSH_ZERO_ON &&
         _MM_GET_DENORMALS_ZERO_MODE() == _MM_DENORMALS_ZERO_ON;
#else
  return false;
#endif
}

double elapsedSeconds() {
  using clock = std::chrono::steady_clock;
  // Read before the static is initialised, so the first call subtracts a time from itself and
  // returns exactly 0.
  const clock::time_point now = clock::now();
  static const clock::time_point start = now;  // set by the first call
  return std::chrono::duration<double>(now - start).count();
}

int commandCount(int argc) { return argc > 1 ? argc - 1 : 0; }

std::string commandWord(int argc, char** argv, int n) {
  std::string word;
  if (n >= 1 && n < argc && argv != nullptr && argv[n] != nullptr) word = argv[n];
  // resize both pads and cuts: a 3-character word gains 7 blanks, a 12-character word loses its
  // last 2.
  word.resize(10, ' ');
  return word;
}

std::vector<std::string> commandWords(int argc, char** argv) {
  std::vector<std::string> words;
  // A null word still takes a place in the list, so that words[n - 1] stays argv[n] for the words
  // after it.
  for (int n = 1; n < argc; ++n)
    words.push_back(argv != nullptr && argv[n] != nullptr ? argv[n] : "");
  return words;
}

std::string commandWord(const std::vector<std::string>& words, int n) {
  std::string word;
  if (n >= 1 && n <= static_cast<int>(words.size())) word = words[n - 1];
  word.resize(10, ' ');
  return word;
}

namespace {

// Reads to the end of the stream instead of asking for a size, because files under /proc report a
// size of 0. An unopened file gives the same "" as an empty one.
std::string fileText(const char* path) {
  std::ifstream in(path);
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A non-negative number at the start of text (blanks skipped), or -1.
double leadingNumber(const std::string& text, std::size_t from = 0) {
  const std::size_t a = text.find_first_not_of(" \t", from);
  if (a == std::string::npos || text[a] < '0' || text[a] > '9') return -1;
  double v = 0;
  // Digits gather in a double, so a long number loses precision instead of overflowing; "2048 kB"
  // stops at the blank and gives 2048.
  for (std::size_t i = a; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    v = v * 10 + (text[i] - '0');
  return v;
}

// Keeps the smaller of best and v, where v < 0 means "unknown".
void keepSmaller(double& best, double v) {
  if (v < 0) return;
  if (best < 0 || v < best) best = v;
}

}  // namespace

double availableMemoryFrom(const std::string& meminfo, const std::string& cgroup_max,
                           const std::string& cgroup_current, double as_limit, double as_used) {
  double best = -1;
  const std::size_t key = meminfo.find("MemAvailable:");
  if (key != std::string::npos) {
    // 13 is the length of "MemAvailable:", so the search starts just behind the colon.
    const double kib = leadingNumber(meminfo, key + 13);
    if (kib >= 0) keepSmaller(best, kib * 1024);
  }
  const double cmax = leadingNumber(cgroup_max);  // "max": no limit
  if (cmax >= 0) {
    const double used = leadingNumber(cgroup_current);
    // With a limit of 1000, 300 used leaves 700 and 1200 used leaves 0; when the usage is unknown
    // the whole 1000 counts.
    keepSmaller(best, used >= 0 && used < cmax ? cmax - used : (used >= 0 ? 0 : cmax));
  }
  if (as_limit >= 0) keepSmaller(best, as_used < as_limit ? as_limit - as_used : 0);
  return best < 0 ? 0 : best;
}

double availableMemory() {
  double as_limit = -1, as_used = 0;
  struct rlimit rl;
  // With no address-space limit as_limit stays -1, which takes this source out of the minimum.
  if (::getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    as_limit = static_cast<double>(rl.rlim_cur);
    // First field of statm: the address space held, in pages.
    const double pages = leadingNumber(fileText("/proc/self/statm"));
    // If statm cannot be read as_used stays 0, and the full limit then counts as room.
    if (pages > 0) as_used = pages * static_cast<double>(::sysconf(_SC_PAGESIZE));
  }
  return availableMemoryFrom(fileText("/proc/meminfo"), fileText("/sys/fs/cgroup/memory.max"),
                             fileText("/sys/fs/cgroup/memory.current"), as_limit, as_used);
}

void deleteFile(const std::string& name) {
  if (std::remove(name.c_str()) != 0 && errno != ENOENT) {
    // A file that exists but cannot be removed is left as it is, as a
    // delete that ignores failure does.
  }
}

bool fileExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

namespace {
std::string failure(const char* what, const std::string& name, int err) {
  return std::string(" *** run-time error: ") + what + " \"" + name + "\": " + std::strerror(err);
}
}  // namespace

std::FILE* tryOpenReplace(const std::string& name) {
  // "e": close-on-exec, so a viewer started later does not inherit it.
  return std::fopen(name.c_str(), "we");
}

std::FILE* openReplace(const std::string& name) {
  std::FILE* f = tryOpenReplace(name);
  if (f == nullptr) throw RunTimeError(failure("cannot open", name, errno));
  return f;
}

std::FILE* openOldAppend(const std::string& name) {
  // Status "old": the file must already exist; O_APPEND without O_CREAT.
  int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because building the message may change errno.
    int err = errno;
    if (err == ENOENT)
      throw RunTimeError(" *** run-time error: file \"" + name + "\" does not exist (status old)");
    throw RunTimeError(failure("cannot open", name, err));
  }
  // On success the stream owns fd, and closing the stream closes both; on failure fd must be
  // closed here.
  std::FILE* f = ::fdopen(fd, "a");
  if (f == nullptr) {
    int err = errno;
    ::close(fd);
    throw RunTimeError(failure("cannot open", name, err));
  }
  return f;
}

void writeLine(std::FILE* f, std::string_view text, const std::string& name) {
  // The stream is buffered, so success here does not yet mean that the text has reached the file.
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fputc('\n', f) == EOF)
    throw RunTimeError(failure("cannot write", name, errno));
}

void writeText(std::FILE* f, std::string_view text, const std::string& name) {
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size())
    throw RunTimeError(failure("cannot write", name, errno));
}

void closeFile(std::FILE* f, const std::string& name) {
  if (f == nullptr) return;
  // fclose flushes what is still buffered, so a full disk may show up only here. The stream is
  // gone even when this throws and must not be closed again.
  if (std::fclose(f) != 0) throw RunTimeError(failure("cannot write", name, errno));
}

void emptyFile(const std::string& name) { closeFile(openReplace(name), name); }

namespace {
void writeAndClose(std::FILE* f, std::string_view text, const std::string& name) {
  try {
    writeLine(f, text, name);
  } catch (...) {
    // A plain fclose, so that the write error is the one that reaches the caller.
    std::fclose(f);
    throw;
  }
  // Outside the try block: if this close fails, the handler above must not close the stream a
  // second time.
  closeFile(f, name);
}
}  // namespace

void replaceWith(const std::string& name, std::string_view text) {
  writeAndClose(openReplace(name), text, name);
}

void appendTo(const std::string& name, std::string_view text) {
  writeAndClose(openOldAppend(name), text, name);
}

}  // namespace platform
}  // namespace qx
