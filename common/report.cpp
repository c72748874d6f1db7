/*
 * Sends report text to two optional sinks, a console stream and a file; a null pointer for either
 * makes its half do nothing. Opening first closes any earlier file, and path_ outlives the close.
 * The console is written first, so a file error is thrown after the text has been shown there.
 */
#include "report.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform.h"

namespace qx {

Report::Report() : console_(&std::cout) {}
Report::Report(std::ostream* console) : console_(console) {}
Report::~Report() {
  if (file_ != nullptr) std::fclose(file_);
}

bool Report::open(const std::string& path) {
  close();
  file_ = platform::tryOpenReplace(path);
  path_ = path;
  return file_ != nullptr;
}

void Report::openOrThrow(const std::string& path) {
  close();
  file_ = platform::openReplace(path);
  path_ = path;
}

void Report::consoleLine(std::string_view text) {
  if (console_ == nullptr) return;
  console_->write(text.data(), static_cast<std::streamsize>(text.size()));
  console_->put('\n');
  console_->flush();
}

void Report::fileLine(std::string_view text) {
  if (file_ == nullptr) return;
  platform::writeLine(file_, text, path_);
  if (std::fflush(file_) != 0)
    throw RunTimeError(" *** run-time error: cannot write \"" + path_ +
                       "\": " + std::strerror(errno));
}

void Report::line(std::string_view text) {
  consoleLine(text);
  fileLine(text);
}

void Report::lines(std::string_view multi) {
  // A record of several lines goes whole to the console, then whole to the
  // report file.
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t nl = multi.find('\n', start);
      // An empty text still gives one empty line, and "a\n" gives "a" and then an empty line.
      const std::string_view one =
          multi.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
      if (pass == 0) {
        consoleLine(one);
      } else {
        fileLine(one);
      }
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
  }
}

void Report::close() {
  if (file_ == nullptr) return;
  std::FILE* f = file_;
  // Cleared before the close, so that if closeFile throws, the destructor does not close the same
  // handle again.
  file_ = nullptr;
  platform::closeFile(f, path_);
}

}  // namespace qx
