#include "host/gtk/spell_checking.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/spelling.h"

namespace halvex::host::gtk {

namespace {

void setLanguages(WebKitWebContext* context, const std::vector<std::string>& tags) {
  std::vector<const gchar*> list;
  list.reserve(tags.size() + 1);
  for (const std::string& tag : tags) list.push_back(tag.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
}

}  // namespace

void enableSpellChecking(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  const std::vector<std::string> candidates = spellingCandidates(names);

  // WebKit loads what enchant has a dictionary for and lists just those: offered every language in
  // question, it answers which are installed.
  std::vector<std::string> offered = candidates;
  for (std::string_view english : englishFallbacks()) offered.emplace_back(english);
  setLanguages(context, offered);
  std::vector<std::string> installed;
  if (const gchar* const* loaded = webkit_web_context_get_spell_checking_languages(context)) {
    for (; *loaded; ++loaded) installed.emplace_back(*loaded);
  }
  const auto has = [&](std::string_view tag) {
    return std::find(installed.begin(), installed.end(), tag) != installed.end();
  };
  const std::vector<std::string> chosen = spellingLanguages(candidates, has);
  setLanguages(context, chosen);
  webkit_web_context_set_spell_checking_enabled(context, chosen.empty() ? FALSE : TRUE);
}

}  // namespace halvex::host::gtk
