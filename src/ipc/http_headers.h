// Request and response headers: an ordered list of (name, value) pairs with case-insensitive lookup.
//
// A plain value type: copy it, move it, read it from any thread. Names keep the case they were given
// (so the page sees "bridge-response" exactly as sent); lookups ignore ASCII case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"

namespace halvex::ipc {

class Headers {
 public:
  using Entry = std::pair<std::string, std::string>;

  Headers() = default;
  Headers(std::initializer_list<Entry> entries);

  // Appends a header, keeping any earlier one of the same name.
  void add(std::string name, std::string value);
  // Replaces every header of this name by one with this value.
  void set(std::string name, std::string value);
  // The first value of this name (ASCII case-insensitive), if any.
  std::optional<std::string_view> get(std::string_view name) const;

  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

  bool operator==(const Headers&) const = default;

 private:
  std::vector<Entry> entries_;
};

// Header names compare as the rest of the program's protocol text does.
using base::equalsIgnoringAsciiCase;

}  // namespace halvex::ipc
