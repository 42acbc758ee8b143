/*
 * Table-driven checks of both steps, names to tags and then tags to languages, with a set standing
 * in for the installed dictionaries.
 */
#include "host/spelling.h"

#include <gtest/gtest.h>

#include <set>

namespace halvex::host {
namespace {

using Tags = std::vector<std::string>;

// In the first row thirteen names shrink to four tags, since the codeset and modifier variants of
// a locale collapse into its first appearance.
TEST(Spelling, locale_names_become_dictionary_tags_in_order_each_once) {
  struct Case {
    Tags names;
    Tags tags;
  } cases[] = {
      // LANG=de_AT.UTF-8@euro with LANGUAGE=de_AT:en_GB, as GLib lists it.
      {{"de_AT.UTF-8@euro", "de_AT.UTF-8", "de_AT@euro", "de_AT", "de.UTF-8@euro", "de.UTF-8", "de@euro",
        "de", "en_GB.UTF-8", "en_GB", "en.UTF-8", "en", "C"},
       {"de_AT", "de", "en_GB", "en"}},
      {{"C"}, {}},
      {{"POSIX", "C.UTF-8", "C"}, {}},
      {{"pt_BR", "pt", "C"}, {"pt_BR", "pt"}},
      {{".UTF-8", "@euro", ""}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(spellingCandidates(c.names), c.tags) << c.names.front();
}

TEST(Spelling, the_users_languages_with_a_dictionary_are_kept_in_order_and_english_serves_when_none_has) {
  // In the first row "de" drops out for want of a dictionary, and "en_US" stays out because the
  // fallback runs only when no candidate matches.
  struct Case {
    Tags candidates;
    std::set<std::string_view> installed;
    Tags chosen;
  } cases[] = {
      {{"de_AT", "de", "en_GB", "en"}, {"de_DE", "de_AT", "en_GB", "en_US"}, {"de_AT", "en_GB"}},
      {{"sv_FI", "sv"}, {"en_US", "en_GB"}, {"en_US"}},
      {{"sv_FI", "sv"}, {"en_GB"}, {"en_GB"}},
      {{}, {"en_US"}, {"en_US"}},
      {{"sv_FI"}, {}, {}},
      {{"fr_FR", "fr"}, {"fr"}, {"fr"}},
  };
  for (const Case& c : cases) {
    const auto has = [&](std::string_view tag) { return c.installed.contains(tag); };
    // The row without candidates has no front() to print.
    EXPECT_EQ(spellingLanguages(c.candidates, has), c.chosen)
        << (c.candidates.empty() ? "" : c.candidates.front());
  }
}

}  // namespace
}  // namespace halvex::host
