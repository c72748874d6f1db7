/*
 * Converts fixed columns of text into numbers and splits a file into lines. FixedRecord cuts one
 * field after another from a line and hands the numeric ones to the two parse functions, whose
 * failure turns its ok_ flag off until the record is gone. LineReader supplies the lines from a C
 * stream and counts them, so that its InputError messages can name the place. A FixedRecord only
 * views its line, so the string filled by next() must stay unchanged while the record is read.
 */
#include "fixed_read.h"

#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "input_error.h"

namespace qx {

namespace {
// A plain range test, because std::isdigit is undefined for negative char values and depends on
// the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Blanks vanish even between digits, so "1 2" reads 12, and a lone sign reads 0. A second sign or
// a sign after a digit fails. On failure value keeps what it held.
bool parseIntField(std::string_view text, long& value) {
  std::string digits;
  bool neg = false, sign_seen = false;
  for (char c : text) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !sign_seen && digits.empty()) {
      sign_seen = true;
      neg = (c == '-');
      continue;
    }
    if (!isDigit(c)) return false;
    digits += c;
  }
  if (digits.empty()) {
    value = 0;
    return true;
  }
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(digits.c_str(), &end, 10);
  // The magnitude is converted without its sign, so the range is symmetric: the most negative long
  // is refused too.
  if (errno == ERANGE || v > LONG_MAX) return false;
  value = neg ? -static_cast<long>(v) : static_cast<long>(v);
  return true;
}

bool parseRealField(std::string_view text, int decimals, double& value) {
  // Grammar after removing blanks: [sign] digits [. digits] [exp]
  // exp: (E|D|e|d) [sign] digits  |  sign digits
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != ' ') s += c;
  size_t p = 0;
  bool neg = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) neg = (s[p++] == '-');
  std::string intd, fracd;
  bool point = false;
  while (p < s.size() && isDigit(s[p])) intd += s[p++];
  if (p < s.size() && s[p] == '.') {
    point = true;
    ++p;
    while (p < s.size() && isDigit(s[p])) fracd += s[p++];
  }
  long exp10 = 0;
  bool have_exp = false;
  if (p < s.size()) {
    char c = s[p];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++p;
      have_exp = true;
    } else if (c == '+' || c == '-') {
      // The sign stays unread here and is taken below as the exponent's sign: "1.5-3" becomes
      // 1.5e-3.
      have_exp = true;
    } else {
      return false;
    }
    bool eneg = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) eneg = (s[p++] == '-');
    std::string ed;
    while (p < s.size() && isDigit(s[p])) ed += s[p++];
    if (ed.empty() || p != s.size()) return false;
    long e = 0;
    for (char d : ed) {
      e = e * 10 + (d - '0');
      // Stopping early keeps e from overflowing on a long run of digits; p has already passed them
      // all.
      if (e > 100000) break;
    }
    exp10 = eneg ? -e : e;
  }
  if (p != s.size()) return false;
  if (intd.empty() && fracd.empty()) {
    if (have_exp) return false;  // an exponent without a mantissa
    value = 0.0;                 // a field of only a sign and/or a point reads 0
    return true;
  }
  // Implied decimals apply only when no point was typed.
  if (!point) exp10 -= decimals;
  // The decimal text is rebuilt for one single rounding. "-25E1" with two implied decimals has
  // exponent 1 - 2 = -1, giving "-25e-1", which is -2.5.
  std::string num;
  if (neg) num += '-';
  num += intd.empty() ? "0" : intd;
  if (!fracd.empty()) {
    num += '.';
    num += fracd;
  }
  num += 'e';
  num += std::to_string(exp10);
  value = std::strtod(num.c_str(), nullptr);
  return std::isfinite(value);  // an overflowing exponent is a conversion error
}

std::string_view FixedRecord::field(int w) {
  std::string_view f;
  if (col_ < static_cast<int>(line_.size())) f = line_.substr(col_, w);
  // The column moves by the full width even past the end of the line, so later fields keep their
  // places.
  col_ += w;
  return f;
}

// The field is taken before ok_ is tested, so the column stays right after a failure as well.
long FixedRecord::readI(int w) {
  std::string_view f = field(w);
  long v = 0;
  if (!ok_) return 0;
  if (!parseIntField(f, v)) {
    ok_ = false;
    return 0;
  }
  return v;
}

double FixedRecord::readF(int w, int d) {
  std::string_view f = field(w);
  double v = 0;
  if (!ok_) return 0;
  if (!parseRealField(f, d, v)) {
    ok_ = false;
    return 0;
  }
  return v;
}

std::string FixedRecord::readA(int w) {
  std::string_view f = field(w);
  std::string s(f);
  s.resize(static_cast<size_t>(w), ' ');
  return s;
}

std::string LineReader::name() const {
  const std::size_t slash = path_.find_last_of('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

bool LineReader::open(const std::string& path, bool create_missing) {
  close();
  path_ = path;
  line_no_ = 0;
  fp_ = std::fopen(path.c_str(), "rb");
  if (!fp_ && create_missing) {
    // Append mode creates the file without truncating one that has appeared in the meantime.
    if (std::FILE* c = std::fopen(path.c_str(), "ab")) std::fclose(c);
    fp_ = std::fopen(path.c_str(), "rb");
  }
  if (fp_ == nullptr) return false;
  // A directory opens for reading but reads as an empty file: say what it
  // is instead.
  struct stat st;
  if (::fstat(::fileno(fp_), &st) == 0 && S_ISDIR(st.st_mode)) {
    // Closed before the throw because open() also runs inside the constructor, and a constructor
    // that throws gets no destructor call.
    close();
    throw InputError(name(), 0, "this is a directory, not a file");
  }
  return true;
}

void LineReader::close() {
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
}

bool LineReader::next(std::string& line) {
  line.clear();
  if (!fp_) return false;
  int c;
  // Tells an empty line from the end of the file; a last line without an end mark still counts as
  // a line.
  bool any = false;
  while ((c = std::getc(fp_)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      // "\r\n" and a lone "\r" both end the line.
      const int d = std::getc(fp_);
      // After a lone "\r" this character already belongs to the next line, so it is put back.
      if (d != '\n' && d != EOF) std::ungetc(d, fp_);
      break;
    }
    // Tested before appending, so a line of exactly MAX_LINE characters is accepted.
    if (line.size() >= MAX_LINE)
      throw InputError(name(), line_no_ + 1,
                       "the line is longer than " + std::to_string(MAX_LINE) +
                           " characters (no record of the file is that long)");
    line += static_cast<char>(c);
  }
  if (c == EOF && std::ferror(fp_)) {
    // errno is copied first, since building the message strings may change it.
    const int err = errno;
    throw InputError(name(), line_no_ + 1, std::string("cannot be read: ") + std::strerror(err));
  }
  if (!any) return false;
  ++line_no_;
  return true;
}

}  // namespace qx
