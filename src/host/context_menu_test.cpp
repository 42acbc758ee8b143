/*
 * Checks the menu filter at two levels: the yes or no for a single action, then the choice of
 * entries for a whole menu level, which builds on that answer and also has to decide on
 * separators. Results are compared by position, so every expected list is as long as its input.
 */
#include "host/context_menu.h"

#include <gtest/gtest.h>

namespace halvex::host {
namespace {

using A = ContextMenuAction;

TEST(ContextMenu,
     offers_what_works_in_this_window_and_nothing_that_needs_a_new_window_a_download_or_the_inspector) {
  for (A kept : {A::OpenLink,
                 A::CopyLinkToClipboard,
                 A::CopyImageToClipboard,
                 A::CopyImageUrlToClipboard,
                 A::GoBack,
                 A::GoForward,
                 A::Stop,
                 A::Reload,
                 A::Copy,
                 A::Cut,
                 A::Paste,
                 A::PasteAsPlainText,
                 A::Delete,
                 A::SelectAll,
                 A::InputMethods,
                 A::Unicode,
                 A::InsertEmoji,
                 A::SpellingGuess,
                 A::NoGuessesFound,
                 A::IgnoreSpelling,
                 A::LearnSpelling,
                 A::MediaPlay,
                 A::MediaPause,
                 A::EnterVideoFullscreen,
                 A::NoAction}) {
    // A scoped enum has no stream output, so a failure prints the action's position in the enum,
    // counted from 0.
    EXPECT_TRUE(offeredInContextMenu(kept)) << static_cast<int>(kept);
  }
  for (A refused :
       {A::OpenLinkInNewWindow, A::OpenImageInNewWindow, A::OpenFrameInNewWindow, A::OpenVideoInNewWindow,
        A::OpenAudioInNewWindow, A::DownloadLinkToDisk, A::DownloadImageToDisk, A::DownloadVideoToDisk,
        A::DownloadAudioToDisk, A::InspectElement, A::Custom, A::Unknown}) {
    EXPECT_FALSE(offeredInContextMenu(refused)) << static_cast<int>(refused);
  }
}

TEST(ContextMenu, separators_stay_only_between_two_kept_groups) {
  // `NoAction` is itself an offered action, so only the flag makes this a separator; without it
  // the entry would be kept as an ordinary item.
  const ContextMenuEntry sep{A::NoAction, true};
  struct Case {
    std::vector<ContextMenuEntry> entries;
    std::vector<bool> kept;
  } cases[] = {
      // A link's menu: the new-window and download items go, the separator before the copy item with them.
      {{{A::OpenLink}, {A::OpenLinkInNewWindow}, {A::DownloadLinkToDisk}, {A::CopyLinkToClipboard}},
       {true, false, false, true}},
      {{{A::OpenImageInNewWindow}, {A::DownloadImageToDisk}, sep, {A::CopyImageToClipboard}},
       {false, false, false, true}},
      {{{A::GoBack}, sep, {A::DownloadLinkToDisk}, sep, {A::Reload}}, {true, true, false, false, true}},
      {{{A::Copy}, sep, sep, {A::Paste}, sep}, {true, true, false, true, false}},
      {{sep, {A::Copy}, {A::InspectElement}}, {false, true, false}},
      {{{A::InspectElement}}, {false}},
      {{}, {}},
  };
  // For copy, separator, separator, paste, separator, the first separator waits and is kept once
  // paste follows. The second is dropped because one is already waiting, and the last because no
  // item comes after it.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(keptContextMenuEntries(cases[i].entries), cases[i].kept) << "case " << i;
  }
}

}  // namespace
}  // namespace halvex::host
