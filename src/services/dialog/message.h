// The message dialog's model: its kind, its button sets with their labels and wire forms, and the answer
// that each pressed button gives. Pure values and functions; the dialog binding shows what they describe.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace halvex::dialog {

enum class MessageKind { Info, Warning, Error };

// The kind named by a wire text, compared in lower case: "warning" and "error" name theirs, any other
// text means info.
MessageKind kindFromText(std::string_view text);

// The seven button sets. The first button confirms, the last cancels.
struct Ok {};
struct OkCancel {};
struct YesNo {};
struct YesNoCancel {};
struct OkCustom {
  std::string ok;
};
struct OkCancelCustom {
  std::string ok;
  std::string cancel;
};
struct YesNoCancelCustom {
  std::string yes;
  std::string no;
  std::string cancel;
};
using ButtonSet = std::variant<Ok, OkCancel, YesNo, YesNoCancel, OkCustom, OkCancelCustom, YesNoCancelCustom>;

// The wire form: the texts "Ok", "OkCancel", "YesNo", "YesNoCancel", or an object with the one key
// "OkCustom" (a label), "OkCancelCustom" (a list of two labels) or "YesNoCancelCustom" (three labels).
Result<ButtonSet> decodeButtonSet(const nlohmann::json& value);

// The labels shown, in order: the first is pressed by Return, the last by Escape and the close button.
std::vector<std::string> buttonLabels(const ButtonSet& buttons);
// The index of the button that Escape and the window's close button press: the last one, which is the
// only one ("OK") in a one-button set.
std::size_t cancellingButton(const ButtonSet& buttons);

// What the dialog answers: Yes, No, Ok, Cancel, or the label of a custom button.
struct DialogAnswer {
  enum class Kind { Yes, No, Ok, Cancel, Custom };
  Kind kind = Kind::Cancel;
  std::string label;  // Custom only

  bool operator==(const DialogAnswer&) const = default;
};

// The answer for the button at `pressed`; nothing pressed, or an index past the set, answers Cancel.
DialogAnswer answerForButton(const ButtonSet& buttons, std::optional<std::size_t> pressed);
// The wire form: "Yes", "No", "Ok", "Cancel", or the custom label itself.
std::string answerText(const DialogAnswer& answer);
// True for Ok and Yes, and for the custom label of the set's first (confirming) button; for a set without
// custom labels, a custom answer is true only when it reads "Ok".
bool booleanAnswer(const ButtonSet& buttons, const DialogAnswer& answer);

// A message dialog as its callers describe it.
struct MessageRequest {
  std::string message;
  std::string title;
  MessageKind kind = MessageKind::Info;
  ButtonSet buttons = Ok{};
  // The label of the window the dialog belongs to; none for the main window.
  std::optional<std::string> parent;
};

}  // namespace halvex::dialog
