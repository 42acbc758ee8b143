// Spell checking in the web view, as native text fields do it: on, in the user's languages that have a
// dictionary installed (enchant's: Debian's hunspell-<lang> packages), English when none has.
//
// Loading a dictionary takes milliseconds (en_US about 16), and WebKit loads every language it is offered to
// find out which are installed. So enchant, the library WebKit checks spelling with, is asked on a thread of
// its own whether each dictionary exists, without loading any; and WebKit is handed only the chosen ones
// when the first page has loaded, rather than on the way to it. A page may keep loading for as long as it
// is open, so a second after it commits is the latest.
#pragma once

#include <webkit2/webkit2.h>

#include <future>
#include <string>
#include <vector>

namespace halvex::host::gtk {

class SpellChecking {
 public:
  // Starts looking for the dictionaries of the user's languages. `context` outlives this object.
  explicit SpellChecking(WebKitWebContext* context);
  // Waits for a running search to end.
  ~SpellChecking();
  SpellChecking(const SpellChecking&) = delete;
  SpellChecking& operator=(const SpellChecking&) = delete;

  // Main thread, both. A page has committed; its load has ended (finished or failed).
  void pageCommitted();
  void loadEnded();

 private:
  // Turns spell checking on for every web view of the context, in the languages found, or leaves it off when
  // no dictionary at all is installed; waits for the search if it is still running. Once.
  void enable();

  WebKitWebContext* context_;
  std::future<std::vector<std::string>> languages_;
  unsigned deadline_ = 0;  // the timeout source of the latest moment
  bool enabled_ = false;
};

}  // namespace halvex::host::gtk
