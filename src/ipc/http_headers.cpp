/*
 * Keeps headers as a list in the order they were added and finds them by scanning it, which suits
 * duplicates.
 */
#include "ipc/http_headers.h"

namespace halvex::ipc {

Headers::Headers(std::initializer_list<Entry> entries) : entries_(entries) {}

void Headers::add(std::string name, std::string value) {
  entries_.emplace_back(std::move(name), std::move(value));
}

void Headers::set(std::string name, std::string value) {
  // Erasing first and adding last leaves a single entry, which moves to the end of the list.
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
