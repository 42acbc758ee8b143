/*
 * Folds, compares and classifies text one byte at a time without consulting the locale.
 */
#include "base/ascii.h"

#include <algorithm>

namespace halvex::base {

std::string asciiLowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal with three iterators reads as many bytes from
  // `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool isHttpTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // The view leaves out the literal's terminating NUL, so '\0' is not found and is no token
  // character.
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isHttpToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isHttpTokenChar);
}

}  // namespace halvex::base
