// Refusal of input the programs cannot use.
//
// Readers throw InputError when a value from a file would index past a
// table or make a conversion undefined.  The program's main catches it,
// prints the message (which names the file, the line and the value) and
// exits with a non-zero status.  Input text quoted in a message may hold
// any byte: control characters are shown escaped (\t, \r, \xNN), so that
// a message never moves the cursor or clears the console.
#pragma once

#include <stdexcept>
#include <string>

namespace qx {

// text with its control characters (below 32, and 127) written as \t, \r,
// \n or \xNN, and a backslash as it stands.
inline std::string printable(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 32 && c != 127) {
      out += ch;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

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
    return printable(s + ": " + what);
  }
  std::string file_;
  long line_;
};

}  // namespace qx
