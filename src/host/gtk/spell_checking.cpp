#include "host/gtk/spell_checking.h"

#include <enchant.h>

#include <exception>
#include <string_view>
#include <system_error>

#include "base/c_boundary.h"
#include "host/spelling.h"

namespace halvex::host::gtk {

namespace {

constexpr guint kLatestAfterCommit = 1;  // seconds

// The languages that have a dictionary; empty when enchant cannot start or the search fails.
std::vector<std::string> installedLanguages(std::vector<std::string> localeNames) noexcept {
  EnchantBroker* broker = enchant_broker_init();
  if (broker == nullptr) return {};
  std::vector<std::string> chosen;
  try {
    chosen = spellingLanguages(spellingCandidates(localeNames), [broker](std::string_view tag) {
      const std::string name(tag);
      return enchant_broker_dict_exists(broker, name.c_str()) != 0;
    });
  } catch (const std::exception&) {
    chosen.clear();
  }
  enchant_broker_free(broker);
  return chosen;
}

}  // namespace

SpellChecking::SpellChecking(WebKitWebContext* context) : context_(context) {
  // Read here: GLib caches the list per thread, and the main thread's is the one the user set.
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  try {
    languages_ = std::async(std::launch::async, installedLanguages, names);
  } catch (const std::system_error&) {
    // No thread to spare: the search runs when the languages are needed.
    languages_ = std::async(std::launch::deferred, installedLanguages, std::move(names));
  }
}

SpellChecking::~SpellChecking() {
  // The search's future waits for its thread when it goes; a deferred one that never ran stays unrun.
  if (deadline_ != 0) g_source_remove(deadline_);
}

void SpellChecking::pageCommitted() {
  if (enabled_ || deadline_ != 0) return;
  deadline_ = g_timeout_add_seconds(
      kLatestAfterCommit,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<SpellChecking*>(data);
        self->deadline_ = 0;
        base::guarded("spell checking", [self] { self->enable(); });
        return G_SOURCE_REMOVE;
      },
      this);
}

void SpellChecking::loadEnded() {
  enable();
}

void SpellChecking::enable() {
  if (enabled_) return;
  enabled_ = true;
  if (deadline_ != 0) {
    g_source_remove(deadline_);
    deadline_ = 0;
  }
  const std::vector<std::string> chosen = languages_.get();
  if (chosen.empty()) return;
  std::vector<const gchar*> list;
  list.reserve(chosen.size() + 1);
  for (const std::string& tag : chosen) list.push_back(tag.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context_, list.data());
  webkit_web_context_set_spell_checking_enabled(context_, TRUE);
}

}  // namespace halvex::host::gtk
