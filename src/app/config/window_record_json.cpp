#include "app/config/window_record_json.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "base/json_reader.h"
#include "base/record_codec.h"
#include "url/url.h"

// The codec of a URL, where argument-dependent lookup finds it for the record tables below.
namespace halvex::url {

using base::EncodeTag;
using base::JsonValue;

Result<void> decodeValue(const JsonValue& value, url::Url& out, std::string_view field) {
  std::string text;
  if (auto result = base::decodeValue(value, text, field); !result) return result;
  auto parsed = url::parse(text);
  if (!parsed) return fail(base::invalidValue(value, "a URL (" + parsed.error().message + ")", field));
  out = std::move(parsed).value();
  return {};
}
nlohmann::ordered_json encodeValue(const url::Url& value, EncodeTag) {
  return value.href();
}

}  // namespace halvex::url

namespace halvex::app {

using base::decodeRecord;
using base::decodeValue;
using base::encodeRecord;
using base::EncodeTag;
using base::field;
using base::FieldCodec;
using base::invalidType;
using base::invalidValue;
using base::JsonValue;
using base::requiredField;

// ---- enumerations -----------------------------------------------------------------------------------------

namespace {

// One table per enumeration serves decoding, encoding and the list of accepted names in error
// messages.
template <class Enum>
using EnumNames = std::vector<std::pair<Enum, std::string_view>>;

// The argument only selects the overload and its value is ignored, which lets the templates below
// write names(Enum{}). The table is built on first use and lives until the program ends, so the
// returned reference stays valid.
const EnumNames<Theme>& names(Theme) {
  static const EnumNames<Theme> table{{Theme::Light, "light"}, {Theme::Dark, "dark"}};
  return table;
}
const EnumNames<TitleBarStyle>& names(TitleBarStyle) {
  static const EnumNames<TitleBarStyle> table{{TitleBarStyle::Visible, "visible"},
                                              {TitleBarStyle::Transparent, "transparent"},
                                              {TitleBarStyle::Overlay, "overlay"}};
  return table;
}
const EnumNames<EffectState>& names(EffectState) {
  static const EnumNames<EffectState> table{
      {EffectState::FollowsWindowActiveState, "followsWindowActiveState"},
      {EffectState::Active, "active"},
      {EffectState::Inactive, "inactive"}};
  return table;
}
const EnumNames<BackgroundThrottling>& names(BackgroundThrottling) {
  static const EnumNames<BackgroundThrottling> table{{BackgroundThrottling::Disabled, "disabled"},
                                                     {BackgroundThrottling::Suspend, "suspend"},
                                                     {BackgroundThrottling::Throttle, "throttle"}};
  return table;
}
const EnumNames<ScrollBarStyle>& names(ScrollBarStyle) {
  static const EnumNames<ScrollBarStyle> table{{ScrollBarStyle::Default, "default"},
                                               {ScrollBarStyle::FluentOverlay, "fluentOverlay"}};
  return table;
}

// Matching is exact and case-sensitive: `dark` is accepted and `Dark` is not. `out` is written
// only on a match.
template <class Enum>
Result<void> decodeEnum(const JsonValue& value, Enum& out, std::string_view field) {
  // Collected before the kind check because both error messages list the accepted names, in table
  // order.
  std::vector<std::string_view> variants;
  for (const auto& [variant, name] : names(Enum{})) variants.push_back(name);
  if (value.kind() != JsonValue::Kind::String) {
    return fail(invalidType(value, "one of " + base::expectedFieldList(variants), field));
  }
  for (const auto& [variant, name] : names(Enum{})) {
    if (value.asString() == name) {
      out = variant;
      return {};
    }
  }
  return fail(base::unknownVariant(value.asString(), variants).message + " for field `" + std::string(field) +
              "`");
}

template <class Enum>
nlohmann::ordered_json encodeEnum(Enum value) {
  for (const auto& [variant, name] : names(Enum{})) {
    if (variant == value) return std::string(name);
  }
  // Reached only by a value that has no row in its table. A new enumerator therefore needs a row
  // there, or it is written as null and cannot be read back as itself.
  return nullptr;
}

}  // namespace

// The templates in record_codec.h look for functions called decodeValue(), so each enumeration
// needs this thin overload to reach decodeEnum(). The record holds the theme as an optional, so a
// null is handled by the std::optional overload and does not get this far.
Result<void> decodeValue(const JsonValue& v, Theme& out, std::string_view f) {
  return decodeEnum(v, out, f);
}
// The record's member is not an optional, so a JSON null is refused here as an invalid type.
// Leaving the field out is the way to keep the default.
Result<void> decodeValue(const JsonValue& v, TitleBarStyle& out, std::string_view f) {
  return decodeEnum(v, out, f);
}
Result<void> decodeValue(const JsonValue& v, EffectState& out, std::string_view f) {
  return decodeEnum(v, out, f);
}
Result<void> decodeValue(const JsonValue& v, BackgroundThrottling& out, std::string_view f) {
  return decodeEnum(v, out, f);
}
Result<void> decodeValue(const JsonValue& v, ScrollBarStyle& out, std::string_view f) {
  return decodeEnum(v, out, f);
}
nlohmann::ordered_json encodeValue(Theme v, EncodeTag) {
  return encodeEnum(v);
}
nlohmann::ordered_json encodeValue(TitleBarStyle v, EncodeTag) {
  return encodeEnum(v);
}
nlohmann::ordered_json encodeValue(EffectState v, EncodeTag) {
  return encodeEnum(v);
}
nlohmann::ordered_json encodeValue(BackgroundThrottling v, EncodeTag) {
  return encodeEnum(v);
}
nlohmann::ordered_json encodeValue(ScrollBarStyle v, EncodeTag) {
  return encodeEnum(v);
}

// ---- small values -----------------------------------------------------------------------------------------

Result<void> decodeValue(const JsonValue& value, WindowUrl& out, std::string_view field) {
  // The text is stored as given, without parsing, because it may be a path inside the application
  // and not a URL. An empty string is accepted too.
  return decodeValue(value, out.text, field);
}
nlohmann::ordered_json encodeValue(const WindowUrl& value, EncodeTag) {
  return value.text;
}

namespace {

// Gives 0 to 15, or -1 for any other character, which the caller must test before narrowing to an
// unsigned byte.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rgb", "#rrggbb" or "#rrggbbaa".
std::optional<Color> parseHexColor(std::string_view text) {
  if (text.empty() || text.front() != '#') return std::nullopt;
  text.remove_prefix(1);
  // Counted without the `#`. The four-digit short form with alpha is not accepted. The digit
  // positions read below all depend on this check.
  if (text.size() != 3 && text.size() != 6 && text.size() != 8) return std::nullopt;
  std::vector<std::uint8_t> digits;
  for (char c : text) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    digits.push_back(static_cast<std::uint8_t>(d));
  }
  // Each short digit stands for itself doubled, and 17 is 16 + 1: `#f80` has digits 15, 8 and 0,
  // which give 255, 136 and 0.
  if (text.size() == 3) {
    return Color{static_cast<std::uint8_t>(digits[0] * 17), static_cast<std::uint8_t>(digits[1] * 17),
                 static_cast<std::uint8_t>(digits[2] * 17), 255};
  }
  // Joins two digits into a byte. For `#1f6f8b`, pair(0) is 1 * 16 + 15 = 31, pair(2) is 111 and
  // pair(4) is 139.
  auto pair = [&](std::size_t i) { return static_cast<std::uint8_t>(digits[i] * 16 + digits[i + 1]); };
  // pair(6) is evaluated only when there are eight digits, since with six it would read past the
  // end. Six digits mean an opaque colour.
  return Color{pair(0), pair(2), pair(4), text.size() == 8 ? pair(6) : std::uint8_t{255}};
}

// Shared by the type and value errors, so every refusal of a whole colour names all the accepted
// forms.
constexpr std::string_view kColorExpected =
    "a colour as \"#rgb\", \"#rrggbb\", \"#rrggbbaa\" or [red, green, blue, alpha] with components 0 to 255";

}  // namespace

// A colour is a hex text or an array of three (opaque) or four 8-bit components.
Result<void> decodeValue(const JsonValue& value, Color& out, std::string_view field) {
  if (value.kind() == JsonValue::Kind::String) {
    auto color = parseHexColor(value.asString());
    if (!color) return fail(invalidValue(value, kColorExpected, field));
    out = *color;
    return {};
  }
  if (value.kind() != JsonValue::Kind::Array) return fail(invalidType(value, kColorExpected, field));
  const auto& items = value.items();
  if (items.size() != 3 && items.size() != 4) return fail(invalidValue(value, kColorExpected, field));
  std::array<std::uint8_t, 4> parts{0, 0, 0, 255};
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto byte = base::decodeByte(items[i]);
    if (!byte) return fail(invalidValue(items[i], "a colour component from 0 to 255", field));
    parts[i] = *byte;
  }
  out = Color{parts[0], parts[1], parts[2], parts[3]};
  return {};
}
nlohmann::ordered_json encodeValue(const Color& value, EncodeTag) {
  return nlohmann::ordered_json::array({value.red, value.green, value.blue, value.alpha});
}

// ---- nested records ---------------------------------------------------------------------------------------

namespace {

// Both sides are required although the struct has defaults of 0: an object with only `width` fails
// with a missing field `height` instead of silently using no vertical margin.
const std::vector<FieldCodec<OverflowMargin>>& overflowMarginFields() {
  static const std::vector<FieldCodec<OverflowMargin>> fields{
      requiredField(&OverflowMargin::width, "width"),
      requiredField(&OverflowMargin::height, "height"),
  };
  return fields;
}

// As with the margin, half a position is refused, so a missing coordinate cannot turn into 0
// unnoticed.
const std::vector<FieldCodec<LogicalPosition>>& logicalPositionFields() {
  static const std::vector<FieldCodec<LogicalPosition>> fields{
      requiredField(&LogicalPosition::x, "x"),
      requiredField(&LogicalPosition::y, "y"),
  };
  return fields;
}

// Nothing is required here, so an empty object is valid and yields the defaults. Null is accepted
// for `state`, `radius` and `color`, which are optionals, but not for `effects` or `interactive`.
const std::vector<FieldCodec<WindowEffects>>& windowEffectsFields() {
  static const std::vector<FieldCodec<WindowEffects>> fields{
      field(&WindowEffects::effects, "effects"),         field(&WindowEffects::state, "state"),
      field(&WindowEffects::radius, "radius"),           field(&WindowEffects::color, "color"),
      field(&WindowEffects::interactive, "interactive"),
  };
  return fields;
}

}  // namespace

// The outer field name appears only when the value is not an object. Errors inside it name the
// inner field, for example `width`. Members are written into `out` as they are read, so a failure
// can leave it partly filled.
Result<void> decodeValue(const JsonValue& value, OverflowMargin& out, std::string_view field) {
  return decodeRecord(value, overflowMarginFields(), out, "an object with `width` and `height`", field);
}
nlohmann::ordered_json encodeValue(const OverflowMargin& value, EncodeTag) {
  return encodeRecord(value, overflowMarginFields());
}

// A boolean, or a margin object.
Result<void> decodeValue(const JsonValue& value, OverflowGuard& out, std::string_view field) {
  if (value.kind() == JsonValue::Kind::Boolean) {
    out = value.asBoolean();
    return {};
  }
  // Checked here even though the margin decoder would refuse the value too, because its message
  // would mention only the object form and not the boolean.
  if (value.kind() != JsonValue::Kind::Object) {
    return fail(invalidType(value, "a boolean or an object with `width` and `height`", field));
  }
  // Decoded into a fresh margin, so the guard keeps its earlier alternative if a member is wrong
  // or missing.
  OverflowMargin margin;
  if (auto result = decodeValue(value, margin, field); !result) return result;
  out = margin;
  return {};
}
nlohmann::ordered_json encodeValue(const OverflowGuard& value, EncodeTag) {
  if (const bool* flag = std::get_if<bool>(&value)) return *flag;
  // Picks the overload for OverflowMargin as an exact match. Without that overload the margin
  // would convert back to OverflowGuard and this function would call itself without end.
  return encodeValue(std::get<OverflowMargin>(value), EncodeTag{});
}

Result<void> decodeValue(const JsonValue& value, LogicalPosition& out, std::string_view field) {
  return decodeRecord(value, logicalPositionFields(), out, "an object with `x` and `y`", field);
}
nlohmann::ordered_json encodeValue(const LogicalPosition& value, EncodeTag) {
  return encodeRecord(value, logicalPositionFields());
}

// Starts from whatever `out` holds, and fields absent from the object keep that value. The
// std::optional overload supplies a default-constructed WindowEffects.
Result<void> decodeValue(const JsonValue& value, WindowEffects& out, std::string_view field) {
  return decodeRecord(value, windowEffectsFields(), out, "an object of window effects", field);
}
nlohmann::ordered_json encodeValue(const WindowEffects& value, EncodeTag) {
  return encodeRecord(value, windowEffectsFields());
}

// ---- the window record ------------------------------------------------------------------------------------

namespace {

using W = WindowRecord;

// The order of the rows is the order of the written members. A new member of WindowRecord needs a
// row here, or JSON that names it is refused as an unknown field and the encoder leaves it out.
// Aliases are accepted on reading but not written, and giving both `userAgent` and `user-agent` is
// a duplicate. No row uses requiredField(), so an empty object decodes to the default record.
const std::vector<FieldCodec<WindowRecord>>& windowFields() {
  static const std::vector<FieldCodec<WindowRecord>> fields{
      field(&W::label, "label"),
      field(&W::create, "create"),
      field(&W::url, "url"),
      field(&W::userAgent, "userAgent", {"user-agent"}),
      field(&W::dragDropEnabled, "dragDropEnabled", {"drag-drop-enabled"}),
      field(&W::center, "center"),
      field(&W::x, "x"),
      field(&W::y, "y"),
      field(&W::width, "width"),
      field(&W::height, "height"),
      field(&W::minWidth, "minWidth", {"min-width"}),
      field(&W::minHeight, "minHeight", {"min-height"}),
      field(&W::maxWidth, "maxWidth", {"max-width"}),
      field(&W::maxHeight, "maxHeight", {"max-height"}),
      field(&W::preventOverflow, "preventOverflow", {"prevent-overflow"}),
      field(&W::resizable, "resizable"),
      field(&W::maximizable, "maximizable"),
      field(&W::minimizable, "minimizable"),
      field(&W::closable, "closable"),
      field(&W::title, "title"),
      field(&W::fullscreen, "fullscreen"),
      field(&W::focus, "focus"),
      field(&W::focusable, "focusable"),
      field(&W::transparent, "transparent"),
      field(&W::maximized, "maximized"),
      field(&W::visible, "visible"),
      field(&W::decorations, "decorations"),
      field(&W::alwaysOnBottom, "alwaysOnBottom", {"always-on-bottom"}),
      field(&W::alwaysOnTop, "alwaysOnTop", {"always-on-top"}),
      field(&W::visibleOnAllWorkspaces, "visibleOnAllWorkspaces", {"visible-on-all-workspaces"}),
      field(&W::contentProtected, "contentProtected", {"content-protected"}),
      field(&W::skipTaskbar, "skipTaskbar", {"skip-taskbar"}),
      field(&W::windowClassname, "windowClassname"),
      field(&W::noRedirectionBitmap, "noRedirectionBitmap", {"no-redirection-bitmap"}),
      field(&W::theme, "theme"),
      field(&W::titleBarStyle, "titleBarStyle", {"title-bar-style"}),
      field(&W::trafficLightPosition, "trafficLightPosition", {"traffic-light-position"}),
      field(&W::hiddenTitle, "hiddenTitle", {"hidden-title"}),
      field(&W::acceptFirstMouse, "acceptFirstMouse", {"accept-first-mouse"}),
      field(&W::tabbingIdentifier, "tabbingIdentifier", {"tabbing-identifier"}),
      field(&W::additionalBrowserArgs, "additionalBrowserArgs", {"additional-browser-args"}),
      field(&W::shadow, "shadow"),
      field(&W::windowEffects, "windowEffects", {"window-effects"}),
      field(&W::incognito, "incognito"),
      field(&W::parent, "parent"),
      field(&W::proxyUrl, "proxyUrl", {"proxy-url"}),
      field(&W::zoomHotkeysEnabled, "zoomHotkeysEnabled", {"zoom-hotkeys-enabled"}),
      field(&W::browserExtensionsEnabled, "browserExtensionsEnabled", {"browser-extensions-enabled"}),
      field(&W::useHttpsScheme, "useHttpsScheme", {"use-https-scheme"}),
      field(&W::devtools, "devtools"),
      field(&W::backgroundColor, "backgroundColor", {"background-color"}),
      field(&W::backgroundThrottling, "backgroundThrottling", {"background-throttling"}),
      field(&W::javascriptDisabled, "javascriptDisabled", {"javascript-disabled"}),
      field(&W::allowLinkPreview, "allowLinkPreview", {"allow-link-preview"}),
      field(&W::disableInputAccessoryView, "disableInputAccessoryView",
            {"disable-input-accessory-view", "disable_input_accessory_view"}),
      field(&W::dataDirectory, "dataDirectory", {"data-directory"}),
      field(&W::dataStoreIdentifier, "dataStoreIdentifier", {"data-store-identifier"}),
      field(&W::scrollBarStyle, "scrollBarStyle", {"scroll-bar-style"}),
      field(&W::limitNavigationsToAppBoundDomains, "limitNavigationsToAppBoundDomains",
            {"limit-navigations-to-app-bound-domains"}),
      field(&W::activityName, "activityName", {"activity-name"}),
      field(&W::createdByActivityName, "createdByActivityName", {"created-by-activity-name"}),
      field(&W::requestedBySceneIdentifier, "requestedBySceneIdentifier", {"requested-by-scene-identifier"}),
      field(&W::generalAutofillEnabled, "generalAutofillEnabled", {"general-autofill-enabled"}),
  };
  return fields;
}

}  // namespace

// Works on a local record that begins with the defaults, so a failure part of the way through
// discards it and the caller sees only the error. There is no enclosing field at this level, so
// "window" stands in for its name in the message for a value that is not an object.
Result<WindowRecord> decodeWindowRecord(const JsonValue& value) {
  WindowRecord record;
  if (auto result = decodeRecord(value, windowFields(), record, "a window description", "window"); !result) {
    return result.error();
  }
  return record;
}

// Errors come in two stages: text that readJson() refuses is reported before any field is looked
// at, and only then can the record's own errors arise.
Result<WindowRecord> decodeWindowRecord(std::string_view jsonText) {
  auto document = base::readJson(jsonText);
  if (!document) return document.error();
  return decodeWindowRecord(*document);
}

// Every row is written, defaults included, and an unset optional becomes null. Decoding reads that
// null as unset again.
nlohmann::ordered_json encodeWindowRecord(const WindowRecord& record) {
  return encodeRecord(record, windowFields());
}

// Lists the main names in table order, without aliases. The views point at string literals named
// in the table, so they outlive the returned vector.
std::vector<std::string_view> windowRecordFieldNames() {
  std::vector<std::string_view> names;
  for (const auto& f : windowFields()) names.push_back(f.name);
  return names;
}

}  // namespace halvex::app
