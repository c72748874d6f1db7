// Formatted output records in Fortran edit-descriptor notation.
//
// Every report, map and summary writer of the three programs lays out its
// records with one format text, e.g.
//     (1X,I4,2F10.4,'text',/,3(1X,I0))
// FortranFormat parses such a text once and writes values through it.
// The outer parentheses are optional.  Supported items:
//   Iw  Iw.m  I0        integer; at least m digits with leading zeros;
//                       I0 in as few columns as the value needs
//   Fw.d  F0.d          fixed point; scaled by 10^k under kP; F0.d in
//                       minimal width (".500", "-12.500")
//   Ew.d  Ew.dEe  Dw.d  exponent form; kP sets the digits before the point
//   kP                  scale factor for the following E/F items of the record
//   A  Aw               text; Aw keeps the leftmost w characters of a longer
//                       text and right-justifies a shorter one
//   nX                  n blanks (trailing X at the end of a record writes
//                       nothing, as position editing does)
//   'text'  "text"  nH  literal text ('' stands for one quote)
//   /  n/               end of record
//   :                   stop here when no values remain
//   n(...)  nI5  <..>   repeat counts; <..> (any name or empty) takes its
//                       count from the counts given to the constructor or
//                       to write(), the k-th <..> from counts[k]; a count
//                       of 0 (or less) skips its group or item
// Rules as Fortran output has them:
//   - a value too wide for its field is written as w asterisks;
//   - when values remain at the end of the format, a new record starts and
//     the format is rescanned from the last top-level group (with its repeat
//     count), or from the beginning when there is no group;
//   - when the values run out, writing stops at the next data item (or at
//     ':'); literals, X and / before it are still written;
//   - F and E round the exact binary value correctly (ties to even), as the
//     C library conversions do;
//   - negative values that round to zero keep their sign ("-0.000");
//   - an F value below 1 is written "0.xxx" when the width allows, else
//     ".xxx"; E under 0P is written "0.ddddE+xx" likewise;
//   - an exponent beyond 99 drops the letter ("1.0000-100"), beyond 999 the
//     field is asterisks; with Ee an exponent of more than e digits is too.
//   - an integer value for F or E is written as the real of that value;
//   - NaN and infinities are written "NaN", "Infinity"/"Inf", right-justified.
// Records are returned separated by '\n', without a trailing newline.
// Errors in the format text or a value of the wrong kind for its item
// (text for I/F/E, a number for A, a real for I) throw
// std::invalid_argument; they are programming errors, not input errors.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace qx {

// One value for a formatted write: an integer, a real or a text.  Any
// integral or floating type and any string-like value converts implicitly,
// so call sites write fformat("(I5,F8.3,A)", {n, x, "name"}).
struct FValue : std::variant<long long, double, std::string> {
  using Base = std::variant<long long, double, std::string>;

  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                          !std::is_same_v<T, char>,
                                      int> = 0>
  FValue(T v) : Base(static_cast<long long>(v)) {}  // NOLINT: implicit by design
  template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
  FValue(T v) : Base(static_cast<double>(v)) {}         // NOLINT
  FValue(const char* s) : Base(std::string(s)) {}       // NOLINT
  FValue(std::string s) : Base(std::move(s)) {}         // NOLINT
  FValue(std::string_view s) : Base(std::string(s)) {}  // NOLINT
  FValue(char c) : Base(std::string(1, c)) {}           // NOLINT
  FValue(bool) = delete;

  const Base& base() const { return *this; }
};

class FortranFormat {
 public:
  explicit FortranFormat(std::string_view layout);
  // The k-th <..> repeat count of the text takes counts[k].
  FortranFormat(std::string_view layout, std::vector<long> counts);

  // The records written by the values, separated by '\n'.
  std::string write(const std::vector<FValue>& values) const;
  // Same with the <..> counts given now (they replace the constructor's).
  std::string write(const std::vector<FValue>& values, const std::vector<long>& counts) const;
  // Append the records to out instead of returning them.
  void append(std::string& out, const std::vector<FValue>& values) const;
  void append(std::string& out, const std::vector<FValue>& values,
              const std::vector<long>& counts) const;

  // Number of <..> counts the text holds.
  int countSlots() const;

  struct Parsed;  // the parsed items; defined in the implementation

 private:
  std::shared_ptr<const Parsed> parsed_;
  std::vector<long> counts_;
};

// One write through a format parsed on the spot.
std::string fformat(std::string_view layout, const std::vector<FValue>& values);
std::string fformat(std::string_view layout, const std::vector<FValue>& values,
                    const std::vector<long>& counts);

// Single fields, laid out as the items above (scale = kP factor).
std::string editI(long long value, int w, int m = -1);
std::string editF(double value, int w, int d, int scale = 0);
std::string editE(double value, int w, int d, int e = 0, int scale = 0, char letter = 'E');
std::string editA(std::string_view text, int w = -1);

// Fast map rows: appends " " and the minimal-width integer for each value,
// the same text as (<n>(1X,I0)) writes; no newline.
void appendI0Row(std::string& out, const int* values, long n);
void appendI0Row(std::string& out, const long long* values, long n);

}  // namespace qx
