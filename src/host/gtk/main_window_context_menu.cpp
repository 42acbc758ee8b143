// The web view's context menu without the items this shell refuses (new windows, downloads, the
// inspector), told apart by WebKit's stock action.
#include <vector>

#include "host/context_menu.h"
#include "host/gtk/main_window.h"
#include "host/gtk/signal_trampoline.h"

namespace halvex::host::gtk {

namespace {

// WebKit's actions in the neutral vocabulary; every value is named, so a newer WebKit's additions arrive
// as Unknown and stay out until decided.
ContextMenuAction neutral(WebKitContextMenuAction action) {
  // One line per action, read as the table it is.
  // clang-format off
  switch (action) {
    // Separators carry this action too, so prune passes on WebKit's separator flag along with the
    // action instead of leaving them to be told by the action alone. The switch has no default
    // label: a value the table lacks drops out of it to the return at the end.
    case WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION: return ContextMenuAction::NoAction;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK: return ContextMenuAction::OpenLink;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW: return ContextMenuAction::OpenLinkInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK: return ContextMenuAction::DownloadLinkToDisk;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD: return ContextMenuAction::CopyLinkToClipboard;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW: return ContextMenuAction::OpenImageInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK: return ContextMenuAction::DownloadImageToDisk;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD: return ContextMenuAction::CopyImageToClipboard;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD: return ContextMenuAction::CopyImageUrlToClipboard;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW: return ContextMenuAction::OpenFrameInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK: return ContextMenuAction::GoBack;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD: return ContextMenuAction::GoForward;
    case WEBKIT_CONTEXT_MENU_ACTION_STOP: return ContextMenuAction::Stop;
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD: return ContextMenuAction::Reload;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY: return ContextMenuAction::Copy;
    case WEBKIT_CONTEXT_MENU_ACTION_CUT: return ContextMenuAction::Cut;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return ContextMenuAction::Paste;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE: return ContextMenuAction::Delete;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return ContextMenuAction::SelectAll;
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS: return ContextMenuAction::InputMethods;
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE: return ContextMenuAction::Unicode;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS: return ContextMenuAction::SpellingGuess;
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND: return ContextMenuAction::NoGuessesFound;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING: return ContextMenuAction::IgnoreSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING: return ContextMenuAction::LearnSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR: return ContextMenuAction::IgnoreGrammar;
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU: return ContextMenuAction::FontMenu;
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD: return ContextMenuAction::Bold;
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC: return ContextMenuAction::Italic;
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE: return ContextMenuAction::Underline;
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE: return ContextMenuAction::Outline;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return ContextMenuAction::InspectElement;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW: return ContextMenuAction::OpenVideoInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return ContextMenuAction::OpenAudioInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD: return ContextMenuAction::CopyVideoLinkToClipboard;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD: return ContextMenuAction::CopyAudioLinkToClipboard;
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS: return ContextMenuAction::ToggleMediaControls;
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP: return ContextMenuAction::ToggleMediaLoop;
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN: return ContextMenuAction::EnterVideoFullscreen;
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY: return ContextMenuAction::MediaPlay;
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE: return ContextMenuAction::MediaPause;
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE: return ContextMenuAction::MediaMute;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK: return ContextMenuAction::DownloadVideoToDisk;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK: return ContextMenuAction::DownloadAudioToDisk;
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI: return ContextMenuAction::InsertEmoji;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT: return ContextMenuAction::PasteAsPlainText;
    // WebKit gives this action to an item that was not built from one of its stock actions. It is
    // a known value here and stays distinct from Unknown, which stands for an action the table has
    // no line for.
    case WEBKIT_CONTEXT_MENU_ACTION_CUSTOM: return ContextMenuAction::Custom;
  }
  // clang-format on
  return ContextMenuAction::Unknown;
}

// Removes the refused items of `menu` and, level by level, of its submenus.
void prune(WebKitContextMenu* menu) {
  // The three lists run in step: items[i], entries[i] and later kept[i] speak of the same menu
  // item, so both push_back calls must stay together in the loop. The item pointers are borrowed
  // from the menu, which owns them.
  std::vector<WebKitContextMenuItem*> items;
  std::vector<ContextMenuEntry> entries;
  // The list belongs to the menu and is not a copy. Removing an item here would free the node the
  // loop stands on, so this pass only collects and the removals wait for the second loop.
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(node->data);
    items.push_back(item);
    entries.push_back({neutral(webkit_context_menu_item_get_stock_action(item)),
                       webkit_context_menu_item_is_separator(item) != FALSE});
  }
  // The whole level is judged in one call, so an entry can be weighed together with its
  // neighbours. The loop below indexes the answer by item, which needs a flag for every entry, in
  // the same order.
  const std::vector<bool> kept = keptContextMenuEntries(entries);
  // The indexes hold while the menu shrinks, because they count in the collected list and not in
  // the menu. With flags true, false, true, the second item is removed at i = 1, and i = 2 still
  // names the third.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!kept[i]) {
      // The menu gives up its reference here, which may free the item, so items[i] must not be
      // touched afterwards. The else keeps the submenu lookup away from removed items; a refused
      // item takes its whole submenu with it.
      webkit_context_menu_remove(menu, items[i]);
    } else if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(items[i])) {
      // A submenu is a menu of its own with its own list, so the same two passes run on it. The
      // flags of this level are already settled and do not depend on what the call removes.
      prune(submenu);
    }
  }
}

}  // namespace

// The types after the handler are the signal's arguments between the view and the user data, in
// WebKit's order. They have to match the handler's parameters.
void GtkMainWindow::connectContextMenu() {
  connectSignal<"context-menu", &GtkMainWindow::onContextMenu, WebKitContextMenu*, GdkEvent*,
                WebKitHitTestResult*>(view_, this);
}

// Runs after WebKit has built the menu and before it is shown, so pruning in place changes what
// the user sees. The event and the hit test are ignored: the result depends on the items alone.
// The count is taken after pruning and covers the top level only.
bool GtkMainWindow::onContextMenu(WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*) const {
  prune(menu);
  // False shows what is left; a menu with nothing left does not open.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace halvex::host::gtk
