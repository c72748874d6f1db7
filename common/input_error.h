// Refusal of input the programs cannot use.
//
// Readers throw InputError when a value from a file would index past a
// table or make a conversion undefined.  The program's main catches it,
// prints the message (which names the file, the line and the value) and
// exits with a non-zero status.
#pragma once

#include <stdexcept>
#include <string>

namespace qx {

class InputError : public std::runtime_error {
 public:
  InputError(const std::string& file, long line, const std::string& what)
      : std::runtime_error(format(file, line, what)), file_(file), line_(line) {}
  const std::string& file() const { return file_; }
  long line() const { return line_; }

 private:
  static std::string format(const std::string& file, long line, const std::string& what) {
    std::string s = " *** input error: " + file;
    if (line > 0) s += ", line " + std::to_string(line);
    return s + ": " + what;
  }
  std::string file_;
  long line_;
};

}  // namespace qx
