// The dialog service's native operations, for the command handlers and for other native code (the update
// flow asks "Update Halvex" through blockingShow).
//
// Every dialog is shown on the main thread through the Presenter. A thread started for each dialog waits
// for its answer and runs the caller's callback, so callbacks never run on the main thread and may block.
// The blocking forms wait for that answer and are for worker threads only: on the main thread, which has
// to stay free to run the dialog, they fail at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/result.h"
#include "services/dialog/file_request.h"
#include "services/dialog/message.h"
#include "services/dialog/presenter.h"

namespace halvex::dialog {

struct DialogEnvironment {
  // Any thread. Queues work to run once on the main thread; never runs it inline. Work still queued when
  // the loop ends is dropped, and its dialog answers as if cancelled.
  std::function<void(std::function<void()>)> postToMainThread;
  // The thread the loop runs on.
  std::thread::id mainThread;
  // The application's package name: the title of a message dialog that names none.
  std::string packageName;
};

class Dialogs {
 public:
  // Without a presenter (a build with no dialog binding) every dialog answers as if cancelled.
  Dialogs(std::shared_ptr<Presenter> presenter, DialogEnvironment environment);

  // A message dialog with the defaults: the package name as title, kind info, one "OK" button, attached
  // to the main window. Callers change what they need.
  MessageRequest messageDialog(std::string message) const;

  // Any thread. Return at once; `done` runs later, once, on the dialog's own thread.
  void showWithResult(MessageRequest request, std::function<void(DialogAnswer)> done) const;
  void show(MessageRequest request, std::function<void(bool)> done) const;
  // Worker threads only. Wait for the answer; on the main thread they fail at once.
  Result<DialogAnswer> blockingShowWithResult(MessageRequest request) const;
  Result<bool> blockingShow(MessageRequest request) const;

  // Any thread. The file dialog of `request.mode`; `done` runs later, once, on the dialog's own thread,
  // with the chosen paths or nothing when the user cancelled.
  void chooseFiles(FileRequest request, std::function<void(ChosenPaths)> done) const;
  // Worker threads only, as above.
  Result<ChosenPaths> blockingChooseFiles(FileRequest request) const;

 private:
  Result<void> checkNotMainThread(std::string_view what) const;

  std::shared_ptr<Presenter> presenter_;
  DialogEnvironment environment_;
};

}  // namespace halvex::dialog
