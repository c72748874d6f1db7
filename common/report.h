// The report echo: every report line goes first to the console, then to
// the program's report file.
//
// The report file is opened with status "replace" and flushed after every
// line, so it is complete up to the last line when a run ends early.  The
// console is std::cout unless another stream is given (tests capture it).
#pragma once

#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform.h"  // RunTimeError

namespace qx {

class Report {
 public:
  Report();
  explicit Report(std::ostream* console);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Open (replace) the report file; false when it cannot be created.
  bool open(const std::string& path);
  // Open as above and throw RunTimeError naming the file on failure.
  void openOrThrow(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

  // One line: text + '\n' to the console, then to the report file.
  void line(std::string_view text);
  // A record of several lines: text split at each newline (n separators
  // give n+1 lines), written whole to the console, then whole to the file.
  void lines(std::string_view multi);
  // The console alone or the report file alone, for the few records whose
  // two copies differ.
  void consoleLine(std::string_view text);
  void fileLine(std::string_view text);

  void close();

  // Where console lines go (nullptr silences the console).
  void setConsole(std::ostream* console) { console_ = console; }
  std::ostream* console() const { return console_; }

 private:
  std::ostream* console_;
  std::FILE* file_ = nullptr;
  std::string path_;
};

}  // namespace qx
