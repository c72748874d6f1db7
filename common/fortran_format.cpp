/*
 * Writes lists of values as text under a Fortran format string. Parser turns the string once into
 * a tree of Node items, which FortranFormat keeps, and each append runs a new Writer over that
 * tree, so the scale factor, the pending blanks and the value position start afresh. Writer takes
 * the values in order and passes each to the edit function for its item, which returns one
 * finished field. A value that does not fit its field becomes asterisks, while a bad format or a
 * value of the wrong type throws std::invalid_argument.
 */
#include "fortran_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qx {

// ---------------------------------------------------------------------------
// Single fields

namespace {

// A width of zero or less still gives one asterisk.
std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

// Right-justify text in w columns; asterisks when it does not fit; w = 0
// keeps the text as it is (minimal width).
std::string fit(const std::string& text, int w) {
  if (w <= 0) return text;
  if (static_cast<int>(text.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// NaN and infinities in a real field.
std::string nonFinite(double x, int w) {
  if (std::isnan(x)) return w == 0 ? std::string("NaN") : (w >= 3 ? fit("NaN", w) : stars(w));
  // The long spelling is used when it fits, then the short one, then asterisks: minus infinity
  // gives "-Infinity" from 9 columns up, "-Inf" in 4 to 8, and "***" in 3.
  const bool neg = std::signbit(x);
  if (w == 0) return neg ? "-Inf" : "Inf";
  if (neg) return w >= 9 ? fit("-Infinity", w) : (w >= 4 ? fit("-Inf", w) : stars(w));
  return w >= 8 ? fit("Infinity", w) : (w >= 3 ? fit("Inf", w) : stars(w));
}

// The C library conversion of x, correctly rounded (ties to even on the
// exact binary value).
std::string cformat(const char* conv, int prec, double x) {
  // conv must take an int precision followed by a double, as "%.*f" does.
  char small[64];
  int n = std::snprintf(small, sizeof small, conv, prec, x);
  // snprintf returns the length it needed without the terminating null, so a result of 64
  // characters was already cut and is made again. Large values under "%.*f" get there: 1e300 has
  // 301 digits before the point.
  if (n < static_cast<int>(sizeof small)) return std::string(small, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(&big[0], big.size(), conv, prec, x);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

}  // namespace

// m is the least number of digits, with -1 for none: 5 under I4.2 gives "  05". With m = 0 a zero
// has no digits, and the field is blank.
std::string editI(long long value, int w, int m) {
  const bool neg = value < 0;
  // Negating as unsigned also gives the right magnitude for the most negative long long, whose
  // negation would overflow as a signed value.
  const unsigned long long mag =
      neg ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string digits = (m == 0 && mag == 0) ? std::string() : std::to_string(mag);
  if (m > 0 && static_cast<int>(digits.size()) < m)
    digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  std::string text = neg ? "-" + digits : digits;
  if (w == 0 && text.empty()) return " ";
  return fit(text, w);
}

// Text that is too long keeps its leftmost w characters, and short text is padded on the left. A
// negative w stands for an A item without a width and returns the whole text.
std::string editA(std::string_view text, int w) {
  if (w < 0) return std::string(text);
  if (static_cast<int>(text.size()) >= w)
    return std::string(text.substr(0, static_cast<std::size_t>(w)));
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + std::string(text);
}

std::string editF(double value, int w, int d, int scale) {
  if (!std::isfinite(value)) return nonFinite(value, w);
  // Under kP the written value is value * 10^k.  With d + k >= 0 the digits
  // are those of value rounded to d + k decimals with the point moved k
  // places, which is the decimal scaling exactly; otherwise scale in binary.
  std::string t = (d + scale >= 0) ? cformat("%.*f", d + scale, value)
                                   : cformat("%.*f", d, value * std::pow(10.0, scale));
  // In the other branch the value was already multiplied by the power of ten, so the point must
  // not move again. Example with 0.0123 under 2PF8.2: four decimals give "0.0123", the digits are
  // "00123", the point moves from 1 to 3, and "001" and "23" become 1.23.
  const int shift = (d + scale >= 0) ? scale : 0;
  // The sign is read from the rounded text, so a small negative value that rounds to zero keeps
  // its minus, as in -0.00.
  const bool neg = !t.empty() && t[0] == '-';
  if (neg) t.erase(0, 1);
  std::size_t point = t.find('.');
  std::string digits = t;
  long int_len = static_cast<long>(t.size());
  if (point != std::string::npos) {
    digits = t.substr(0, point) + t.substr(point + 1);
    int_len = static_cast<long>(point);
  }
  int_len += shift;
  // A negative scale can move the point left of the first digit. 12.34 under -3PF8.5 has the
  // digits "1234" and length 2 - 3 = -1; one zero in front gives .01234.
  if (int_len < 0) {
    digits.insert(0, static_cast<std::size_t>(-int_len), '0');
    int_len = 0;
  }
  if (int_len > static_cast<long>(digits.size()))
    digits.append(static_cast<std::size_t>(int_len) - digits.size(), '0');
  std::string ipart = digits.substr(0, static_cast<std::size_t>(int_len));
  std::string fpart = digits.substr(static_cast<std::size_t>(int_len));
  // Leading zeros are dropped here, so that the optional zero is decided in one place below.
  std::size_t nz = ipart.find_first_not_of('0');
  ipart = (nz == std::string::npos) ? std::string() : ipart.substr(nz);
  const std::string sign = neg ? "-" : "";
  std::string body = ipart + "." + fpart;
  if (ipart.empty()) {
    // The zero before the point is optional: written when it fits in a
    // field of given width; left out under F0.d (minimal width), but always
    // written when no digit follows the point.
    std::string with_zero = sign + "0" + body;
    // In F3.2 the value 0.5 is written ".50", because "0.50" needs four columns; F4.2 keeps the
    // zero.
    if (fpart.empty() || (w > 0 && static_cast<int>(with_zero.size()) <= w))
      return fit(with_zero, w);
  }
  return fit(sign + body, w);
}

std::string editE(double value, int w, int d, int e, int scale, char letter) {
  if (!std::isfinite(value)) return nonFinite(value, w);
  const int k = scale;
  // These limits leave at least one significant digit when k <= 0, and keep k within the digits
  // produced when k > 0, so that the cuts below stay in range.
  if (!(k > -d && k < d + 2))
    throw std::invalid_argument("scale factor " + std::to_string(k) + "P does not suit E" +
                                std::to_string(w) + "." + std::to_string(d));
  // With k > 0 one digit more than d is written: 1230 under 1PE12.4 gives 1.2300E+03, and under
  // E12.4 it gives 0.1230E+04.
  const int sig = (k <= 0) ? d + k : d + 1;  // significant digits written
  // signbit also sees the minus of a negative zero, which a comparison with 0 would miss.
  const bool neg = std::signbit(value);
  std::string digits;
  long exponent = 0;
  // Zero is handled apart so that its exponent stays 0; the formula below would give it 1 - k.
  if (value == 0.0) {
    digits.assign(static_cast<std::size_t>(sig), '0');
  } else {
    std::string t = cformat("%.*e", sig - 1, std::fabs(value));
    std::size_t epos = t.find('e');
    digits = t.substr(0, epos);
    std::size_t point = digits.find('.');
    if (point != std::string::npos) digits.erase(point, 1);
    // The C exponent belongs to one digit before the point. With k digits there, it drops by k -
    // 1, which leaves the value unchanged.
    exponent = std::strtol(t.c_str() + epos + 1, nullptr, 10) + 1 - k;
  }
  std::string mant;
  // For k <= 0 the mantissa starts with -k zeros after the point: 1230 under -1PE12.4 has the
  // digits "123" and exponent 5, giving 0.0123E+05.
  if (k <= 0)
    mant = "." + std::string(static_cast<std::size_t>(-k), '0') + digits;
  else
    mant = digits.substr(0, static_cast<std::size_t>(k)) + "." +
           digits.substr(static_cast<std::size_t>(k));
  const long mag = exponent < 0 ? -exponent : exponent;
  const char esign = exponent < 0 ? '-' : '+';
  std::string etext;
  // A given exponent width is filled with zeros, and asterisks result if the exponent is longer.
  // Without one, two digits follow the letter, and a three-digit exponent drops the letter to keep
  // the same four columns: E-99, but -100. parseRealField reads that form back.
  if (e > 0) {
    std::string ed = std::to_string(mag);
    if (static_cast<int>(ed.size()) > e) return stars(w);
    etext = std::string(1, letter) + esign +
            std::string(static_cast<std::size_t>(e) - ed.size(), '0') + ed;
  } else if (mag <= 99) {
    etext = std::string(1, letter) + esign + (mag < 10 ? "0" : "") + std::to_string(mag);
  } else if (mag <= 999) {
    etext = std::string(1, esign) + std::to_string(mag);
  } else {
    return stars(w);
  }
  const std::string sign = neg ? "-" : "";
  // Only here does the mantissa begin with the point; for k > 0 it begins with a digit and needs
  // no zero.
  if (k <= 0) {
    std::string with_zero = sign + "0" + mant + etext;
    if (w == 0 || static_cast<int>(with_zero.size()) <= w) return fit(with_zero, w);
  }
  return fit(sign + mant + etext, w);
}

namespace {

// The values written straight into the string's storage: room for the
// widest values first (a blank and up to `digits` characters each), then
// cut to what was written.
template <class T, int digits>
void appendMinimalIntegers(std::string& out, const T* values, long n) {
  // Leaves out untouched, and keeps a negative n from turning into a huge size below.
  if (n <= 0) return;
  const std::size_t start = out.size();
  // digits must cover the longest value of T with its minus, because the error code of to_chars is
  // not looked at.
  out.resize(start + static_cast<std::size_t>(n) * (digits + 1));
  char* p = out.data() + start;
  for (long i = 0; i < n; ++i) {
    *p++ = ' ';
    // to_chars writes no terminating null and returns the position after the last digit, where the
    // next blank goes.
    p = std::to_chars(p, p + digits, values[i]).ptr;
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

}  // namespace

// Every value has one blank before it, the first included: 1 and -2 append " 1 -2". No line end is
// added.
void appendI0Row(std::string& out, const int* values, long n) {
  appendMinimalIntegers<int, 11>(out, values, n);  // -2147483648
}

void appendI0Row(std::string& out, const long long* values, long n) {
  appendMinimalIntegers<long long, 20>(out, values, n);  // -9223372036854775808
}

// ---------------------------------------------------------------------------
// Parsed format

namespace {

enum class Kind { Literal, Blank, Slash, Colon, Scale, Int, Fixed, Expo, Text, Group };

// One item of the format. Which fields count depends on kind: w for the data items, d for Fixed
// and Expo, m for Int, e and letter for Expo, text for Literal, children for Group. m = -1 means
// no least digit count, and e = 0 means the default exponent form.
struct Node {
  Kind kind = Kind::Literal;
  long repeat = 1;  // repeat count (n of nX for Blank, k of kP for Scale)
  int slot = -1;    // >= 0: the repeat count is counts[slot]
  int w = 0, d = 0, m = -1, e = 0;
  bool width = true;  // A without a width writes the whole text
  char letter = 'E';
  std::string text;
  std::vector<Node> children;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A recursive descent over the text with one shared position, pos_. Errors throw with the column
// reached. The text is only viewed, so it must outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  std::vector<Node> parseAll(int& slots) {
    // Outer parentheses are optional: unwrap them when the first '('
    // closes at the very end of the text.
    std::size_t a = s_.find_first_not_of(" \t");
    std::size_t b = s_.find_last_not_of(" \t");
    // Comparing with the last character matters for a text such as "(I3),(I4)": it starts and ends
    // with parentheses, but the first closes early, so the whole text is kept.
    if (a != std::string_view::npos && s_[a] == '(' && matching(a) == b) {
      pos_ = a + 1;
      end_ = b;
    } else {
      pos_ = 0;
      end_ = s_.size();
    }
    std::vector<Node> items;
    parseList(items, false);
    slots = slots_;
    return items;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument("format \"" + std::string(s_) + "\": " + what + " at column " +
                                std::to_string(pos_ + 1));
  }

  // Position of the ')' matching the '(' at p, skipping quoted text.
  std::size_t matching(std::size_t p) const {
    int depth = 0;
    for (std::size_t i = p; i < s_.size(); ++i) {
      char c = s_[i];
      if (c == '\'' || c == '"') {
        for (++i; i < s_.size(); ++i) {
          if (s_[i] == c) {
            // A doubled quote stands for one quote inside the literal and does not end it.
            if (i + 1 < s_.size() && s_[i + 1] == c)
              ++i;
            else
              break;
          }
        }
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) return i;
      }
    }
    return std::string_view::npos;
  }

  bool more() const { return pos_ < end_; }
  char peek() const { return more() ? s_[pos_] : '\0'; }
  void skipBlanks() {
    while (more() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }

  // v is left alone when no digit follows, which lets callers set a default first.
  bool readNumber(long& v) {
    skipBlanks();
    if (!more() || !isDigit(peek())) return false;
    v = 0;
    while (more() && isDigit(peek())) {
      v = v * 10 + (s_[pos_++] - '0');
      // The limit keeps the next step, at most ten times v plus 9, within a 32-bit long, and lets
      // the result be cast to int.
      if (v > 100000000) fail("number too large");
    }
    return true;
  }

  // Reads items up to the closing ')' of a group, which it consumes, or up to end_ at the top
  // level. Commas count as blanks, so they may be left out or repeated.
  void parseList(std::vector<Node>& out, bool in_group) {
    for (;;) {
      while (more() && (peek() == ' ' || peek() == '\t' || peek() == ',')) ++pos_;
      if (!more()) {
        if (in_group) fail("missing ')'");
        return;
      }
      if (peek() == ')') {
        if (!in_group) fail("unbalanced ')'");
        ++pos_;
        return;
      }
      Node n;
      bool have_rep = false, negative = false;
      // The text between the angle brackets is not evaluated. Slots are numbered from left to
      // right through nested groups too, and the counts given for a write must follow that order.
      if (peek() == '<') {
        std::size_t close = s_.find('>', pos_);
        if (close == std::string_view::npos || close >= end_) fail("missing '>'");
        pos_ = close + 1;
        n.slot = slots_++;
        have_rep = true;
      } else {
        if (peek() == '-' || peek() == '+') {
          negative = peek() == '-';
          ++pos_;
          if (!isDigit(peek())) fail("sign without a number");
        }
        long v;
        if (readNumber(v)) {
          n.repeat = negative ? -v : v;
          have_rep = true;
        }
      }
      skipBlanks();
      if (!more()) fail("repeat count without an item");
      const char c = upper(peek());
      // A negative number is meaningful as a scale factor alone, as in -2P.
      if (negative && c != 'P') fail("negative count");
      if (c == 'P') {
        if (!have_rep || n.slot >= 0) fail("P needs a scale factor");
        ++pos_;
        n.kind = Kind::Scale;
      } else if (c == 'X') {
        ++pos_;
        n.kind = Kind::Blank;
      } else if (c == '/') {
        ++pos_;
        n.kind = Kind::Slash;
      } else if (c == ':') {
        if (have_rep) fail("repeat count before ':'");
        ++pos_;
        n.kind = Kind::Colon;
      } else if (c == '(') {
        std::size_t close = matching(pos_);
        if (close == std::string_view::npos || close >= end_) fail("missing ')'");
        ++pos_;
        n.kind = Kind::Group;
        // The nested call moves the shared pos_ past the group's ')', so this loop continues right
        // after it.
        parseList(n.children, true);
      } else if (c == '\'' || c == '"') {
        if (have_rep) fail("repeat count before a literal");
        n.kind = Kind::Literal;
        ++pos_;
        for (;;) {
          if (!more()) fail("unterminated literal");
          char q = s_[pos_++];
          if (q == c) {
            if (more() && peek() == c) {
              n.text += c;
              ++pos_;
            } else {
              break;
            }
          } else {
            n.text += q;
          }
        }
      } else if (c == 'H') {
        // The count is the length of the text, which is taken as it stands with its blanks and
        // quotes: 3Habc gives "abc". As it is not a repeat, repeat goes back to 1 afterwards.
        if (!have_rep || n.slot >= 0 || n.repeat <= 0) fail("H needs a length");
        ++pos_;
        if (pos_ + static_cast<std::size_t>(n.repeat) > end_) fail("H text runs past the end");
        n.kind = Kind::Literal;
        n.text = std::string(s_.substr(pos_, static_cast<std::size_t>(n.repeat)));
        pos_ += static_cast<std::size_t>(n.repeat);
        n.repeat = 1;
      } else if (c == 'I' || c == 'F' || c == 'E' || c == 'D' || c == 'A') {
        ++pos_;
        parseData(n, c);
      } else {
        fail(std::string("unknown item '") + peek() + "'");
      }
      out.push_back(std::move(n));
    }
  }

  void parseData(Node& n, char c) {
    long v = 0;
    const bool has_w = readNumber(v);
    n.w = static_cast<int>(v);
    if (c == 'A') {
      n.kind = Kind::Text;
      // Keeps a bare A, which writes the whole text, apart from A0, since w is 0 in both.
      n.width = has_w;
      return;
    }
    if (!has_w) fail(std::string(1, c) + " needs a width");
    if (c == 'I') {
      n.kind = Kind::Int;
      skipBlanks();
      if (peek() == '.') {
        ++pos_;
        if (!readNumber(v)) fail("I needs digits after '.'");
        n.m = static_cast<int>(v);
      }
      return;
    }
    skipBlanks();
    if (peek() != '.') fail(std::string(1, c) + " needs w.d");
    ++pos_;
    if (!readNumber(v)) fail(std::string(1, c) + " needs w.d");
    n.d = static_cast<int>(v);
    if (c == 'F') {
      n.kind = Kind::Fixed;
      return;
    }
    n.kind = Kind::Expo;
    n.letter = c;
    skipBlanks();
    // Only E takes an exponent width, as in E12.4E3. If no digit follows the second E, it is left
    // for parseList to read as the next item.
    if (c == 'E' && upper(peek()) == 'E' && pos_ + 1 < end_ && isDigit(s_[pos_ + 1])) {
      ++pos_;
      readNumber(v);
      n.e = static_cast<int>(v);
      if (n.e <= 0) fail("exponent width 0");
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0, end_ = 0;
  int slots_ = 0;
};

// Runs the values through the items, appending to out.
class Writer {
 public:
  Writer(const std::vector<FValue>& values, const std::vector<long>& counts, std::string& out)
      : values_(values), counts_(counts), out_(out) {}

  // When values remain after the last item, a new record starts and the items run again from the
  // last top-level group, or from the start if there is none. The values 1 to 5 under (I2,2(I3))
  // give " 1  2  3", then "  4  5". The last record gets no line end here; that is left to a slash
  // or the caller.
  void run(const std::vector<Node>& items) {
    std::size_t reversion = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].kind == Kind::Group) reversion = i;
    if (!runList(items, 0)) return;
    while (next_ < values_.size()) {
      const std::size_t before = next_;
      endRecord();
      if (!runList(items, reversion)) return;
      // A pass that used no value would repeat forever, so it is an error.
      if (next_ == before)
        throw std::invalid_argument("format has no data item for the remaining values");
    }
  }

 private:
  // The count for a bracket slot is looked up when its item is reached. Zero or a negative count
  // skips the item.
  long count(const Node& n) const {
    if (n.slot < 0) return n.repeat;
    if (n.slot >= static_cast<int>(counts_.size()))
      throw std::invalid_argument("format needs a count for <> number " +
                                  std::to_string(n.slot + 1));
    return counts_[static_cast<std::size_t>(n.slot)];
  }

  void emit(const std::string& text) {
    // Blanks from nX are held back until text follows. A record that ends in nX therefore has no
    // trailing blanks: 'a',3X writes just "a".
    if (pending_ > 0) out_.append(static_cast<std::size_t>(pending_), ' ');
    pending_ = 0;
    out_ += text;
  }
  void endRecord() {
    out_ += '\n';
    pending_ = 0;
  }

  // false once the values have run out at a data item or a ':'.
  bool runList(const std::vector<Node>& items, std::size_t from) {
    for (std::size_t i = from; i < items.size(); ++i) {
      const Node& n = items[i];
      switch (n.kind) {
        case Kind::Literal: emit(n.text); break;
        case Kind::Blank: {
          long c = count(n);
          if (c > 0) pending_ += c;
          break;
        }
        case Kind::Slash:
          for (long r = count(n); r > 0; --r) endRecord();
          break;
        case Kind::Colon:
          // Stops before the following literals when no value is left; without the colon they
          // would be written up to the next data item.
          if (next_ >= values_.size()) return false;
          break;
        // The scale stays in force for later F, E and D items, also across groups and new records,
        // until another P changes it; 0P switches it off.
        case Kind::Scale: scale_ = static_cast<int>(n.repeat); break;
        case Kind::Group:
          for (long r = count(n); r > 0; --r)
            if (!runList(n.children, 0)) return false;
          break;
        default:
          for (long r = count(n); r > 0; --r) {
            // Literals before this item are already written, so a format with too few values ends
            // just before the first field it cannot fill.
            if (next_ >= values_.size()) return false;
            emit(edit(n, values_[next_]));
            ++next_;
          }
          break;
      }
    }
    return true;
  }

  std::string edit(const Node& n, const FValue& v) const {
    const std::size_t item = next_ + 1;
    switch (n.kind) {
      case Kind::Int:
        // An integer item refuses a double instead of rounding it, while the F and E items below
        // accept integers and widen them.
        if (auto p = std::get_if<long long>(&v.base())) return editI(*p, n.w, n.m);
        throw std::invalid_argument("I item needs an integer (value " + std::to_string(item) + ")");
      case Kind::Fixed:
      case Kind::Expo: {
        double x;
        if (auto p = std::get_if<double>(&v.base()))
          x = *p;
        else if (auto q = std::get_if<long long>(&v.base()))
          x = static_cast<double>(*q);
        else
          throw std::invalid_argument("F/E item needs a number (value " + std::to_string(item) +
                                      ")");
        return n.kind == Kind::Fixed ? editF(x, n.w, n.d, scale_)
                                     : editE(x, n.w, n.d, n.e, scale_, n.letter);
      }
      case Kind::Text:
        if (auto p = std::get_if<std::string>(&v.base())) return editA(*p, n.width ? n.w : -1);
        throw std::invalid_argument("A item needs a text (value " + std::to_string(item) + ")");
      default: return std::string();
    }
  }

  const std::vector<FValue>& values_;
  const std::vector<long>& counts_;
  std::string& out_;
  std::size_t next_ = 0;
  long pending_ = 0;
  int scale_ = 0;
};

}  // namespace

struct FortranFormat::Parsed {
  std::vector<Node> items;
  int slots = 0;
};

FortranFormat::FortranFormat(std::string_view layout) {
  auto p = std::make_shared<Parsed>();
  p->items = Parser(layout).parseAll(p->slots);
  // The tree is only read from here on, so one format can serve many writes without being parsed
  // again.
  parsed_ = std::move(p);
}

FortranFormat::FortranFormat(std::string_view layout, std::vector<long> counts)
    : FortranFormat(layout) {
  // The counts are not compared with the slots here; a missing one throws when a write reaches its
  // item.
  counts_ = std::move(counts);
}

int FortranFormat::countSlots() const { return parsed_->slots; }

// Adds to what out already holds. If a value does not suit its item, the text written up to that
// point stays in out when the exception leaves.
void FortranFormat::append(std::string& out, const std::vector<FValue>& values,
                           const std::vector<long>& counts) const {
  Writer(values, counts, out).run(parsed_->items);
}

void FortranFormat::append(std::string& out, const std::vector<FValue>& values) const {
  append(out, values, counts_);
}

std::string FortranFormat::write(const std::vector<FValue>& values) const {
  std::string out;
  append(out, values, counts_);
  return out;
}

std::string FortranFormat::write(const std::vector<FValue>& values,
                                 const std::vector<long>& counts) const {
  std::string out;
  append(out, values, counts);
  return out;
}

// Parses the layout on every call; for repeated writes a FortranFormat object kept by the caller
// saves that work.
std::string fformat(std::string_view layout, const std::vector<FValue>& values) {
  return FortranFormat(layout).write(values);
}

std::string fformat(std::string_view layout, const std::vector<FValue>& values,
                    const std::vector<long>& counts) {
  return FortranFormat(layout).write(values, counts);
}

}  // namespace qx
