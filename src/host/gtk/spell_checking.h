// Spell checking in the web view, as native text fields do it: on, in the user's languages that have a
// dictionary installed (enchant's: Debian's hunspell-<lang> packages), English when none has.
#pragma once

#include <webkit2/webkit2.h>

namespace halvex::host::gtk {

// Turns spell checking on for every web view of `context`, or leaves it off when no dictionary at all is
// installed. Main thread; before the first web view loads.
void enableSpellChecking(WebKitWebContext* context);

}  // namespace halvex::host::gtk
