#include "ipc/http_headers.h"

#include <algorithm>

namespace halvex::ipc {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

Headers::Headers(std::initializer_list<Entry> entries) : entries_(entries) {}

void Headers::add(std::string name, std::string value) {
  entries_.emplace_back(std::move(name), std::move(value));
}

void Headers::set(std::string name, std::string value) {
  std::erase_if(entries_, [&](const Entry& e) { return equalsIgnoringAsciiCase(e.first, name); });
  add(std::move(name), std::move(value));
}

std::optional<std::string_view> Headers::get(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (equalsIgnoringAsciiCase(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

}  // namespace halvex::ipc
