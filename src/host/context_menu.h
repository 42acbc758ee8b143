// The web view's context menu: which of the engine's stock items this shell offers. The window host refuses
// new windows and downloads, and has no inspector, so items that would ask for those do nothing here and
// are taken out; everything else stays. Items are told apart by what they do, never by their (translated)
// label.
#pragma once

#include <span>
#include <vector>

namespace halvex::host {

// The engine's stock actions (WebKitGTK's WebKitContextMenuAction), one for one; the binding maps them.
enum class ContextMenuAction {
  NoAction,  // separators, and items the engine names no stock action for (the spelling submenu and toggles)
  OpenLink,
  OpenLinkInNewWindow,
  DownloadLinkToDisk,
  CopyLinkToClipboard,
  OpenImageInNewWindow,
  DownloadImageToDisk,
  CopyImageToClipboard,
  CopyImageUrlToClipboard,
  OpenFrameInNewWindow,
  GoBack,
  GoForward,
  Stop,
  Reload,
  Copy,
  Cut,
  Paste,
  Delete,
  SelectAll,
  InputMethods,
  Unicode,
  SpellingGuess,
  NoGuessesFound,
  IgnoreSpelling,
  LearnSpelling,
  IgnoreGrammar,
  FontMenu,
  Bold,
  Italic,
  Underline,
  Outline,
  InspectElement,
  OpenVideoInNewWindow,
  OpenAudioInNewWindow,
  CopyVideoLinkToClipboard,
  CopyAudioLinkToClipboard,
  ToggleMediaControls,
  ToggleMediaLoop,
  EnterVideoFullscreen,
  MediaPlay,
  MediaPause,
  MediaMute,
  DownloadVideoToDisk,
  DownloadAudioToDisk,
  InsertEmoji,
  PasteAsPlainText,
  Custom,   // an item the application added itself
  Unknown,  // a stock action of a newer engine than this table knows
};

// Whether the menu keeps an item with this action.
bool offeredInContextMenu(ContextMenuAction action);

struct ContextMenuEntry {
  ContextMenuAction action = ContextMenuAction::NoAction;
  bool separator = false;
};

// Which entries of one menu level stay, by position: the offered items, and the separators that still part
// two groups of them (none at either end, never two in a row).
std::vector<bool> keptContextMenuEntries(std::span<const ContextMenuEntry> entries);

}  // namespace halvex::host
