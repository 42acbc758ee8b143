#include "services/dialog/dialogs.h"

#include <future>
#include <utility>

namespace halvex::dialog {

namespace {

// Hands the presenter's answer from the main thread to a thread of the dialog's own, which runs `deliver`
// with it. When the answer never comes (the posted work was dropped because the loop ended, or the
// binding lost the dialog), the promise breaks and `deliver` gets `fallback`.
template <class Answer>
struct AnswerChannel {
  std::shared_ptr<std::promise<Answer>> promise = std::make_shared<std::promise<Answer>>();

  // The presenter's completion: safe to call from a GLib callback (never throws).
  std::function<void(Answer)> sender() const {
    return [promise = promise](Answer answer) {
      try {
        promise->set_value(std::move(answer));
      } catch (const std::future_error&) {
        // A second answer for the same dialog: the first one counts.
      }
    };
  }

  void deliverOnOwnThread(std::function<void(Answer)> deliver, Answer fallback) {
    std::thread([future = promise->get_future(), deliver = std::move(deliver),
                 fallback = std::move(fallback)]() mutable {
      // Chosen in one expression: with the fallback assigned first and overwritten inside the try, GCC 12 at
      // -O2 handed `deliver` an optional whose engaged flag was garbage after a broken promise.
      Answer answer = [&]() -> Answer {
        try {
          return future.get();
        } catch (const std::future_error&) {
          // Broken promise: the dialog was never shown or never answered.
          return std::move(fallback);
        }
      }();
      deliver(std::move(answer));
    }).detach();
  }
};

// Waits for a callback-form operation's answer on the calling thread.
template <class Answer, class Start>
Answer waitFor(Start&& start) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  start([promise](Answer answer) { promise->set_value(std::move(answer)); });
  return future.get();
}

}  // namespace

Dialogs::Dialogs(std::shared_ptr<Presenter> presenter, DialogEnvironment environment)
    : presenter_(std::move(presenter)), environment_(std::move(environment)) {}

MessageRequest Dialogs::messageDialog(std::string message) const {
  MessageRequest request;
  request.message = std::move(message);
  request.title = environment_.packageName;
  return request;
}

void Dialogs::showWithResult(MessageRequest request, std::function<void(DialogAnswer)> done) const {
  AnswerChannel<std::optional<std::size_t>> channel;
  if (presenter_) {
    environment_.postToMainThread([presenter = presenter_, presentation = presentationFor(request),
                                   send = channel.sender()] { presenter->showMessage(presentation, send); });
  }
  channel.deliverOnOwnThread(
      [buttons = std::move(request.buttons), done = std::move(done)](std::optional<std::size_t> pressed) {
        done(answerForButton(buttons, pressed));
      },
      std::nullopt);
}

void Dialogs::show(MessageRequest request, std::function<void(bool)> done) const {
  ButtonSet buttons = request.buttons;
  showWithResult(std::move(request),
                 [buttons = std::move(buttons), done = std::move(done)](const DialogAnswer& answer) {
                   done(booleanAnswer(buttons, answer));
                 });
}

Result<DialogAnswer> Dialogs::blockingShowWithResult(MessageRequest request) const {
  if (auto allowed = checkNotMainThread("message dialog"); !allowed) return allowed.error();
  return waitFor<DialogAnswer>([&](auto done) { showWithResult(std::move(request), std::move(done)); });
}

Result<bool> Dialogs::blockingShow(MessageRequest request) const {
  if (auto allowed = checkNotMainThread("message dialog"); !allowed) return allowed.error();
  return waitFor<bool>([&](auto done) { show(std::move(request), std::move(done)); });
}

void Dialogs::chooseFiles(FileRequest request, std::function<void(ChosenPaths)> done) const {
  AnswerChannel<ChosenPaths> channel;
  if (presenter_) {
    environment_.postToMainThread([presenter = presenter_, request = std::move(request),
                                   send = channel.sender()] { presenter->showFileDialog(request, send); });
  }
  channel.deliverOnOwnThread(std::move(done), std::nullopt);
}

Result<ChosenPaths> Dialogs::blockingChooseFiles(FileRequest request) const {
  if (auto allowed = checkNotMainThread("file dialog"); !allowed) return allowed.error();
  return waitFor<ChosenPaths>([&](auto done) { chooseFiles(std::move(request), std::move(done)); });
}

Result<void> Dialogs::checkNotMainThread(std::string_view what) const {
  if (std::this_thread::get_id() != environment_.mainThread) return {};
  return fail("a blocking " + std::string(what) +
              " cannot be shown from the main thread, which has to stay free to run it; use the callback "
              "form there");
}

}  // namespace halvex::dialog
