// Which languages the web view checks spelling in: the user's, in the order of their locale settings, as far
// as a dictionary is installed for them, and English when none is.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::host {

// The dictionary tags the locale names stand for, in their order and each once: "de_AT.UTF-8@euro" and
// "de_AT" give "de_AT", "de" gives "de"; the C and POSIX locales name no language. `localeNames` are GLib's
// g_get_language_names(), most preferred first.
std::vector<std::string> spellingCandidates(std::span<const std::string> localeNames);

// The English dictionaries tried, in this order, when the user's languages have none.
std::span<const std::string_view> englishFallbacks();

// The candidates that have a dictionary, in order; when none has, the first English fallback that has one;
// empty when there is not even that (spell checking then stays off).
std::vector<std::string> spellingLanguages(std::span<const std::string> candidates,
                                           const std::function<bool(std::string_view tag)>& hasDictionary);

}  // namespace halvex::host
