// Fixed-column input records.
//
// A record is one text line; each field occupies a fixed range of columns.
// FixedRecord walks a line from column 1 and reads one field at a time:
//   skip(n)      nX   : n columns skipped (they may hold anything)
//   readI(w)     Iw   : integer; blanks ignored, an all-blank field reads 0
//   readF(w, d)  Fw.d : real; without a decimal point the digits carry d
//                       implied decimals (12345 in F10.4 reads 1.2345), a
//                       point overrides, an exponent (E, D, or a bare sign
//                       after the digits) is accepted; blanks are ignored
//   readA(w)     Aw   : the w characters as they stand
// A line shorter than its layout reads as if padded with blanks.  A numeric
// field that holds a character that cannot belong to a number marks the
// record failed: ok() turns false and stays false, and later numeric reads
// return 0.  Real values are converted by building the decimal text and
// calling strtod, so rounding is the correctly rounded one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace qx {

class FixedRecord {
 public:
  explicit FixedRecord(std::string_view line) : line_(line) {}

  void skip(int n) { col_ += n; }
  long readI(int w);
  double readF(int w, int d);
  std::string readA(int w);

  bool ok() const { return ok_; }
  int column() const { return col_ + 1; }  // next column to read, 1-based

 private:
  std::string_view field(int w);
  std::string_view line_;
  int col_ = 0;
  bool ok_ = true;
};

// Parse one Iw or Fw.d field on its own; return false on a conversion error.
bool parseIntField(std::string_view text, long& value);
bool parseRealField(std::string_view text, int decimals, double& value);

// A text file read line by line with the number of the last line read, so
// that messages can name the line.  A missing file is created empty when
// create_missing is set (the programs open their inputs that way).
//
// A line ends at "\n", "\r\n" or a lone "\r".  Input that no record
// layout can use is refused with InputError naming the file (its last path
// component) and the line: a line longer than MAX_LINE characters (an
// endless stream is not read into memory), a directory given as the file,
// and a read error of the system.
class LineReader {
 public:
  static constexpr std::size_t MAX_LINE = 4096;

  LineReader() = default;
  explicit LineReader(const std::string& path, bool create_missing = true) {
    open(path, create_missing);
  }
  ~LineReader() { close(); }

  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False when the file cannot be opened; throws InputError when the path
  // names a directory.
  bool open(const std::string& path, bool create_missing = true);
  void close();
  bool is_open() const { return fp_ != nullptr; }
  // Next line without its end-of-line characters; false at the end of the
  // file.  Throws InputError on a line beyond MAX_LINE or a read error.
  bool next(std::string& line);
  long line_number() const { return line_no_; }
  const std::string& path() const { return path_; }
  // The file as messages name it: the last component of the path.
  std::string name() const;

 private:
  std::FILE* fp_ = nullptr;
  std::string path_;
  long line_no_ = 0;
};

}  // namespace qx
