#include "host/context_menu.h"

#include <cstddef>

namespace halvex::host {

// Every action decided on its own, with no default: a new one does not build until it has been decided.
bool offeredInContextMenu(ContextMenuAction action) {
  switch (action) {
    // The page opens in this window, as a click would; copying the address needs nothing of the shell.
    case ContextMenuAction::OpenLink:
    case ContextMenuAction::CopyLinkToClipboard:
    case ContextMenuAction::CopyImageToClipboard:
    case ContextMenuAction::CopyImageUrlToClipboard:
    case ContextMenuAction::CopyVideoLinkToClipboard:
    case ContextMenuAction::CopyAudioLinkToClipboard:
    // History and loading of this window.
    case ContextMenuAction::GoBack:
    case ContextMenuAction::GoForward:
    case ContextMenuAction::Stop:
    case ContextMenuAction::Reload:
    // Editing and text input, spelling included.
    case ContextMenuAction::Copy:
    case ContextMenuAction::Cut:
    case ContextMenuAction::Paste:
    case ContextMenuAction::PasteAsPlainText:
    case ContextMenuAction::Delete:
    case ContextMenuAction::SelectAll:
    case ContextMenuAction::InputMethods:
    case ContextMenuAction::Unicode:
    case ContextMenuAction::InsertEmoji:
    case ContextMenuAction::SpellingGuess:
    case ContextMenuAction::NoGuessesFound:
    case ContextMenuAction::IgnoreSpelling:
    case ContextMenuAction::LearnSpelling:
    case ContextMenuAction::IgnoreGrammar:
    case ContextMenuAction::FontMenu:
    case ContextMenuAction::Bold:
    case ContextMenuAction::Italic:
    case ContextMenuAction::Underline:
    case ContextMenuAction::Outline:
    // Media controls act on the element in the page; full screen is allowed for page elements.
    case ContextMenuAction::ToggleMediaControls:
    case ContextMenuAction::ToggleMediaLoop:
    case ContextMenuAction::EnterVideoFullscreen:
    case ContextMenuAction::MediaPlay:
    case ContextMenuAction::MediaPause:
    case ContextMenuAction::MediaMute:
    // Separators, submenus and toggles the engine names no action for: their contents are decided one by one.
    case ContextMenuAction::NoAction:
      return true;
    // The window host opens no second window.
    case ContextMenuAction::OpenLinkInNewWindow:
    case ContextMenuAction::OpenImageInNewWindow:
    case ContextMenuAction::OpenFrameInNewWindow:
    case ContextMenuAction::OpenVideoInNewWindow:
    case ContextMenuAction::OpenAudioInNewWindow:
    // Every download is cancelled before it writes a byte.
    case ContextMenuAction::DownloadLinkToDisk:
    case ContextMenuAction::DownloadImageToDisk:
    case ContextMenuAction::DownloadVideoToDisk:
    case ContextMenuAction::DownloadAudioToDisk:
    // The web inspector is switched off.
    case ContextMenuAction::InspectElement:
    // This shell adds no items of its own; one it does not know could ask for anything.
    case ContextMenuAction::Custom:
    case ContextMenuAction::Unknown:
      return false;
  }
  return false;
}

std::vector<bool> keptContextMenuEntries(std::span<const ContextMenuEntry> entries) {
  std::vector<bool> kept(entries.size(), false);
  const std::size_t none = entries.size();
  bool itemBefore = false;     // an item is kept before this point
  std::size_t waiting = none;  // a separator after kept items, waiting for an item after it
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].separator) {
      if (itemBefore && waiting == none) waiting = i;
      continue;
    }
    if (!offeredInContextMenu(entries[i].action)) continue;
    if (waiting != none) kept[waiting] = true;
    waiting = none;
    kept[i] = true;
    itemBefore = true;
  }
  return kept;
}

}  // namespace halvex::host
