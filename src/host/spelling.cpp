/*
 * Turns locale names into dictionary tags, then keeps the tags that the caller's lookup confirms,
 * so the choice itself touches no dictionary library.
 */
#include "host/spelling.h"

#include <algorithm>
#include <array>

namespace halvex::host {

namespace {

// Static storage keeps the span returned by englishFallbacks() valid for the whole run.
constexpr std::array<std::string_view, 3> kEnglish{"en_US", "en_GB", "en"};

}  // namespace

std::vector<std::string> spellingCandidates(std::span<const std::string> localeNames) {
  std::vector<std::string> tags;
  for (const std::string& name : localeNames) {
    // language[_territory][.codeset][@modifier]: the dictionaries go by language and territory.
    std::string tag = name.substr(0, name.find_first_of(".@"));
    // Tested after the cut, so "C.UTF-8" is dropped as "C" and ".UTF-8" as empty.
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  return tags;
}

std::span<const std::string_view> englishFallbacks() {
  return kEnglish;
}

std::vector<std::string> spellingLanguages(std::span<const std::string> candidates,
                                           const std::function<bool(std::string_view tag)>& hasDictionary) {
  std::vector<std::string> chosen;
  for (const std::string& tag : candidates) {
    // Each tag is asked for as it stands: for "de", no "de_DE" is tried.
    if (hasDictionary(tag)) chosen.push_back(tag);
  }
  if (!chosen.empty()) return chosen;
  for (std::string_view tag : kEnglish) {
    if (hasDictionary(tag)) return {std::string(tag)};
  }
  return {};
}

}  // namespace halvex::host
