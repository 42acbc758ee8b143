/*
 * Validates a date-time text by consuming it from the front with a Reader, then checking the
 * numbers it collected. The shape comes first: malformed text and trailing characters are reported
 * before a bad month, day or time. The offset is the exception, as its range is checked as soon as
 * it is read. So "2024-13-01T00:00:00+24:00" fails on the offset hour, not on the month.
 */
#include "release/rfc3339.h"

#include <string>

namespace halvex::release {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Consumes exactly `count` digits or nothing. On failure `value` may still have changed: "4x"
  // with a count of 2 leaves 4 in it.
  bool digits(int count, int& value) {
    if (text_.size() < static_cast<size_t>(count)) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
      char c = text_[static_cast<size_t>(i)];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    text_.remove_prefix(static_cast<size_t>(count));
    return true;
  }
  // `options` is a set of characters, of which one is consumed, not a string to match in full. The
  // character taken is kept for last().
  bool literal(std::string_view options) {
    if (text_.empty() || options.find(text_.front()) == std::string_view::npos) return false;
    last_ = text_.front();
    text_.remove_prefix(1);
    return true;
  }
  char last() const { return last_; }
  bool atEnd() const { return text_.empty(); }
  bool nextIs(char c) const { return !text_.empty() && text_.front() == c; }

 private:
  std::string_view text_;
  char last_ = 0;
};

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must already be within 1 to 12, because it indexes the table.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

Error outOfRange(std::string_view component) {
  return fail("the `" + std::string(component) + "` component is out of range");
}

}  // namespace

Result<void> validateRfc3339(std::string_view text) {
  const Error malformed = fail("the input does not match the RFC 3339 date-time format");
  Reader reader(text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!reader.digits(4, year) || !reader.literal("-") || !reader.digits(2, month) || !reader.literal("-") ||
      !reader.digits(2, day) || !reader.literal("Tt ") || !reader.digits(2, hour) || !reader.literal(":") ||
      !reader.digits(2, minute) || !reader.literal(":") || !reader.digits(2, second))
    return malformed;
  if (reader.nextIs('.')) {
    reader.literal(".");
    int digit = 0;
    if (!reader.digits(1, digit)) return malformed;
    // Skips the rest of the fraction, however long. The loop ends at the first character that is
    // not a digit, which digits() leaves in place for the zone check.
    while (reader.digits(1, digit)) {
    }
  }
  if (!reader.literal("Zz+-")) return malformed;
  if (reader.last() == '+' || reader.last() == '-') {
    int offsetHour = 0, offsetMinute = 0;
    if (!reader.digits(2, offsetHour) || !reader.literal(":") || !reader.digits(2, offsetMinute))
      return malformed;
    if (offsetHour > 23) return outOfRange("offset hour");
    if (offsetMinute > 59) return outOfRange("offset minute");
  }
  if (!reader.atEnd()) return fail("unexpected trailing characters");
  // The month has to be checked before the day, since daysInMonth() would read outside its table
  // for month 0 or 13.
  if (month < 1 || month > 12) return outOfRange("month");
  if (day < 1 || day > daysInMonth(year, month)) return outOfRange("day");
  if (hour > 23) return outOfRange("hour");
  if (minute > 59) return outOfRange("minute");
  if (second > 60) return outOfRange("second");
  return {};
}

}  // namespace halvex::release
