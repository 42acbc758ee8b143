/*
 * Turns a button set's wire value into a ButtonSet, and a pressed button back into an answer with
 * its text and boolean forms. A button is known by its position: buttonLabels sets the order, and
 * cancellingButton and answerForButton count by it, so the three must agree on each set. A failed
 * decode returns an Error and no partial set. Nothing here keeps state between calls.
 */
#include "services/dialog/message.h"

#include <algorithm>
#include <array>

#include "ipc/arg_decode.h"

namespace halvex::dialog {

namespace {

// Joins several lambdas into one visitor for std::visit. The using-declaration puts their call
// operators into one overload set; without it a call would be ambiguous between the bases. Where
// no lambda is generic, a new ButtonSet alternative fails to compile until it gets its own case.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// C++20 deduces this from the aggregate's initialiser; clang 14 (which clang-tidy uses) does not yet.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Keep in step with the names compared in decodeButtonSet; the tests match this text to the
// letter.
constexpr std::string_view kVariants =
    "one of `Ok`, `OkCancel`, `YesNo`, `YesNoCancel`, `OkCustom`, `OkCancelCustom`, `YesNoCancelCustom`";

Error unknownVariant(std::string_view name) {
  return fail("unknown variant `" + std::string(name) + "`, expected " + std::string(kVariants));
}

// The labels of a custom set: a list of exactly `count` texts.
template <std::size_t Count>
Result<std::array<std::string, Count>> customLabels(const nlohmann::json& value) {
  // Both the wrong-type and the wrong-length error end with this text, as in "invalid length 1,
  // expected a tuple of size 2".
  const std::string expected = "a tuple of size " + std::to_string(Count);
  if (!value.is_array()) return ipc::invalidType(value, expected);
  if (value.size() != Count) {
    return fail("invalid length " + std::to_string(value.size()) + ", expected " + expected);
  }
  std::array<std::string, Count> labels;
  for (std::size_t i = 0; i < Count; ++i) {
    // The first label that isn't a text ends the decode with its own error, so later ones are not
    // looked at.
    auto label = ipc::decodeJson<std::string>(value[i]);
    if (!label) return label.error();
    labels[i] = std::move(*label);
  }
  return labels;
}

}  // namespace

MessageKind kindFromText(std::string_view text) {
  std::string lower(text);
  // Shifts only ASCII capitals, so the locale plays no part: 'W' is 87 and becomes 119, 'w'. Bytes
  // of other characters pass unchanged.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  if (lower == "warning") return MessageKind::Warning;
  if (lower == "error") return MessageKind::Error;
  return MessageKind::Info;
}

Result<ButtonSet> decodeButtonSet(const nlohmann::json& value) {
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    if (name == "Ok") return ButtonSet(Ok{});
    if (name == "OkCancel") return ButtonSet(OkCancel{});
    if (name == "YesNo") return ButtonSet(YesNo{});
    if (name == "YesNoCancel") return ButtonSet(YesNoCancel{});
    return unknownVariant(name);
  }
  if (!value.is_object()) return ipc::invalidType(value, "a button set");
  // Must come before begin() is read: an empty object has no first entry. Two or more keys are
  // refused here too, even if one of them is a known name.
  if (value.size() != 1) return ipc::invalidType(value, "a map with a single key");
  const auto entry = value.begin();
  const std::string& name = entry.key();
  const nlohmann::json& labels = entry.value();
  if (name == "OkCustom") {
    auto ok = ipc::decodeJson<std::string>(labels);
    if (!ok) return ok.error();
    return ButtonSet(OkCustom{std::move(*ok)});
  }
  if (name == "OkCancelCustom") {
    auto two = customLabels<2>(labels);
    if (!two) return two.error();
    // `two` is a local copy of the labels, so they can be moved out without touching `value`.
    return ButtonSet(OkCancelCustom{std::move((*two)[0]), std::move((*two)[1])});
  }
  if (name == "YesNoCancelCustom") {
    auto three = customLabels<3>(labels);
    if (!three) return three.error();
    return ButtonSet(
        YesNoCancelCustom{std::move((*three)[0]), std::move((*three)[1]), std::move((*three)[2])});
  }
  return unknownVariant(name);
}

std::vector<std::string> buttonLabels(const ButtonSet& buttons) {
  return std::visit(Overloaded{
                        [](const Ok&) -> std::vector<std::string> { return {"OK"}; },
                        [](const OkCancel&) -> std::vector<std::string> {
                          return {"OK", "Cancel"};
                        },
                        [](const YesNo&) -> std::vector<std::string> {
                          return {"Yes", "No"};
                        },
                        [](const YesNoCancel&) -> std::vector<std::string> {
                          return {"Yes", "No", "Cancel"};
                        },
                        [](const OkCustom& b) -> std::vector<std::string> { return {b.ok}; },
                        [](const OkCancelCustom& b) -> std::vector<std::string> {
                          return {b.ok, b.cancel};
                        },
                        [](const YesNoCancelCustom& b) -> std::vector<std::string> {
                          return {b.yes, b.no, b.cancel};
                        },
                    },
                    buttons);
}

// Each set has at least one label, so the subtraction can't wrap below zero. OkCancel gives 2 - 1
// = 1; Ok gives 1 - 1 = 0, which means that cancelling a one-button set gives the same answer as
// pressing its button.
std::size_t cancellingButton(const ButtonSet& buttons) {
  return buttonLabels(buttons).size() - 1;
}

DialogAnswer answerForButton(const ButtonSet& buttons, std::optional<std::size_t> pressed) {
  using Kind = DialogAnswer::Kind;
  DialogAnswer cancel{Kind::Cancel, {}};
  if (!pressed) return cancel;
  const std::size_t index = *pressed;
  // Custom sets answer with the label at the index, the last button included: for the labels
  // "Install" and "Later", index 1 gives Custom "Later", not Cancel. Only an index outside the
  // list falls back to Cancel.
  auto custom = [&](const std::vector<std::string>& labels) {
    return index < labels.size() ? DialogAnswer{Kind::Custom, labels[index]} : cancel;
  };
  // std::visit needs one return type from all the cases, which is why each of them yields a
  // DialogAnswer.
  return std::visit(Overloaded{
                        [&](const Ok&) {
                          return index == 0 ? DialogAnswer{Kind::Ok, {}} : cancel;
                        },
                        [&](const OkCancel&) {
                          return index == 0 ? DialogAnswer{Kind::Ok, {}} : cancel;
                        },
                        [&](const YesNo&) {
                          // Index 1 is No although it is also the cancelling button, so Escape on
                          // this set answers No. Cancel comes only from an index of 2 or more.
                          return index == 0   ? DialogAnswer{Kind::Yes, {}}
                                 : index == 1 ? DialogAnswer{Kind::No, {}}
                                              : cancel;
                        },
                        [&](const YesNoCancel&) {
                          return index == 0   ? DialogAnswer{Kind::Yes, {}}
                                 : index == 1 ? DialogAnswer{Kind::No, {}}
                                              : cancel;
                        },
                        [&](const OkCustom& b) { return custom({b.ok}); },
                        [&](const OkCancelCustom& b) {
                          return custom({b.ok, b.cancel});
                        },
                        [&](const YesNoCancelCustom& b) {
                          return custom({b.yes, b.no, b.cancel});
                        },
                    },
                    buttons);
}

std::string answerText(const DialogAnswer& answer) {
  switch (answer.kind) {
    case DialogAnswer::Kind::Yes:
      return "Yes";
    case DialogAnswer::Kind::No:
      return "No";
    case DialogAnswer::Kind::Ok:
      return "Ok";
    case DialogAnswer::Kind::Cancel:
      return "Cancel";
    case DialogAnswer::Kind::Custom:
      return answer.label;
  }
  // Reached only when the kind holds a value outside the enumerators.
  return "Cancel";
}

bool booleanAnswer(const ButtonSet& buttons, const DialogAnswer& answer) {
  switch (answer.kind) {
    case DialogAnswer::Kind::Yes:
    case DialogAnswer::Kind::Ok:
      return true;
    case DialogAnswer::Kind::No:
    case DialogAnswer::Kind::Cancel:
      return false;
    // The kind alone can't settle a custom answer; its label is compared below.
    case DialogAnswer::Kind::Custom:
      break;
  }
  // The generic lambda takes the four sets without custom labels; for the others the exact,
  // non-template overload wins. It builds a std::string so that its return type matches the rest.
  const std::string confirming = std::visit(Overloaded{
                                                [](const OkCustom& b) { return b.ok; },
                                                [](const OkCancelCustom& b) { return b.ok; },
                                                [](const YesNoCancelCustom& b) { return b.yes; },
                                                [](const auto&) { return std::string("Ok"); },
                                            },
                                            buttons);
  return answer.label == confirming;
}

}  // namespace halvex::dialog
