/*
 * Pins the observable behaviour of the window record decoder and encoder: default values, field
 * names and aliases, exact error texts, and the round trip between the two. Most tests hand a JSON
 * text to decodeWindowRecord() and inspect either the record or the error message, and the larger
 * ones walk a local table of cases. Messages are compared literally, so rewording an error or
 * reordering the fields in the decoder fails here. Each test builds its own data and shares no
 * state, so they can run in any order.
 */
#include "app/config/window_record_json.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace halvex::app {
namespace {

TEST(WindowRecordJson, AnEmptyObjectGivesTheDocumentedDefaults) {
  auto record = decodeWindowRecord("{}");
  ASSERT_TRUE(record.ok()) << record.error().message;
  // This comparison alone would still pass if a default changed, because both sides would change
  // together. The literals below fix the values themselves, so changing a default means changing
  // this test as well.
  EXPECT_EQ(*record, WindowRecord{});
  EXPECT_EQ(record->label, "main");
  EXPECT_EQ(record->title, "Bridge App");
  EXPECT_EQ(record->width, 800);
  EXPECT_EQ(record->height, 600);
  EXPECT_TRUE(record->create);
  EXPECT_TRUE(record->resizable);
  EXPECT_TRUE(record->decorations);
  EXPECT_TRUE(record->visible);
  EXPECT_TRUE(record->focus);
  EXPECT_TRUE(record->shadow);
  EXPECT_TRUE(record->dragDropEnabled);
  EXPECT_TRUE(record->allowLinkPreview);
  EXPECT_TRUE(record->generalAutofillEnabled);
  EXPECT_FALSE(record->incognito);
  EXPECT_EQ(record->url.text, "index.html");
  EXPECT_EQ(record->titleBarStyle, TitleBarStyle::Visible);
  EXPECT_EQ(record->scrollBarStyle, ScrollBarStyle::Default);
  // An absent optional field stays empty rather than becoming zero or false, so code reading the
  // record can tell "not given" from a given value.
  EXPECT_FALSE(record->minWidth.has_value());
  EXPECT_FALSE(record->backgroundColor.has_value());
  EXPECT_FALSE(record->devtools.has_value());
}

TEST(WindowRecordJson, TheRecordHasSixtyThreeDistinctSerialisedFields) {
  const auto names = windowRecordFieldNames();
  // The count is checked three ways. The list size catches an added or dropped name, the set size
  // catches a name listed twice, and the encoder's size below catches a field known to one side
  // only. A new field therefore needs the number raised in all three places.
  EXPECT_EQ(names.size(), 63u);
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 63u);
  EXPECT_EQ(names.front(), "label");
  EXPECT_EQ(names.back(), "generalAutofillEnabled");
  // The record here is a default one with its optionals empty, yet all 63 keys are expected: the
  // encoder must not leave out a field because it has no value.
  EXPECT_EQ(encodeWindowRecord(WindowRecord{}).size(), 63u);
}

TEST(WindowRecordJson, EveryAliasSetsItsField) {
  struct Case {
    const char* json;
    // A plain function pointer is enough because none of the lambdas in the table captures
    // anything.
    bool (*check)(const WindowRecord&);
  };
  // Fields that default to true are set to false here, since a row repeating the default would
  // pass even if the decoder accepted the alias and dropped its value. A field with two aliases,
  // such as disableInputAccessoryView, gets a row for each.
  const Case cases[] = {
      {R"({"user-agent": "UA/1"})", [](const WindowRecord& r) { return r.userAgent == "UA/1"; }},
      {R"({"drag-drop-enabled": false})", [](const WindowRecord& r) { return !r.dragDropEnabled; }},
      {R"({"min-width": 10})", [](const WindowRecord& r) { return r.minWidth == 10.0; }},
      {R"({"min-height": 11})", [](const WindowRecord& r) { return r.minHeight == 11.0; }},
      {R"({"max-width": 12.5})", [](const WindowRecord& r) { return r.maxWidth == 12.5; }},
      {R"({"max-height": 13})", [](const WindowRecord& r) { return r.maxHeight == 13.0; }},
      {R"({"prevent-overflow": true})",
       [](const WindowRecord& r) { return r.preventOverflow == OverflowGuard{true}; }},
      {R"({"always-on-bottom": true})", [](const WindowRecord& r) { return r.alwaysOnBottom; }},
      {R"({"always-on-top": true})", [](const WindowRecord& r) { return r.alwaysOnTop; }},
      {R"({"visible-on-all-workspaces": true})",
       [](const WindowRecord& r) { return r.visibleOnAllWorkspaces; }},
      {R"({"content-protected": true})", [](const WindowRecord& r) { return r.contentProtected; }},
      {R"({"skip-taskbar": true})", [](const WindowRecord& r) { return r.skipTaskbar; }},
      {R"({"no-redirection-bitmap": true})", [](const WindowRecord& r) { return r.noRedirectionBitmap; }},
      {R"({"title-bar-style": "overlay"})",
       [](const WindowRecord& r) { return r.titleBarStyle == TitleBarStyle::Overlay; }},
      {R"({"traffic-light-position": {"x": 1, "y": 2}})",
       [](const WindowRecord& r) {
         // Comparing an optional with a plain value is false when the optional is empty, so rows
         // like this one need no separate check that the field was set.
         return r.trafficLightPosition == LogicalPosition{1, 2};
       }},
      {R"({"hidden-title": true})", [](const WindowRecord& r) { return r.hiddenTitle; }},
      {R"({"accept-first-mouse": true})", [](const WindowRecord& r) { return r.acceptFirstMouse; }},
      {R"({"tabbing-identifier": "t"})", [](const WindowRecord& r) { return r.tabbingIdentifier == "t"; }},
      {R"({"additional-browser-args": "--a"})",
       [](const WindowRecord& r) { return r.additionalBrowserArgs == "--a"; }},
      {R"({"window-effects": {"effects": ["blur"], "radius": 4}})",
       [](const WindowRecord& r) {
         // Reaching into the value through the arrow does need the check first, because
         // dereferencing an empty optional is undefined.
         return r.windowEffects && r.windowEffects->effects == std::vector<std::string>{"blur"} &&
                r.windowEffects->radius == 4.0;
       }},
      {R"({"proxy-url": "http://127.0.0.1:3128/"})",
       [](const WindowRecord& r) { return r.proxyUrl && r.proxyUrl->href() == "http://127.0.0.1:3128/"; }},
      {R"({"zoom-hotkeys-enabled": true})", [](const WindowRecord& r) { return r.zoomHotkeysEnabled; }},
      {R"({"browser-extensions-enabled": true})",
       [](const WindowRecord& r) { return r.browserExtensionsEnabled; }},
      {R"({"use-https-scheme": true})", [](const WindowRecord& r) { return r.useHttpsScheme; }},
      {R"({"background-color": "#ff8000"})",
       [](const WindowRecord& r) {
         return r.backgroundColor == Color{255, 128, 0, 255};
       }},
      {R"({"background-throttling": "suspend"})",
       [](const WindowRecord& r) { return r.backgroundThrottling == BackgroundThrottling::Suspend; }},
      {R"({"javascript-disabled": true})", [](const WindowRecord& r) { return r.javascriptDisabled; }},
      {R"({"allow-link-preview": false})", [](const WindowRecord& r) { return !r.allowLinkPreview; }},
      {R"({"disable-input-accessory-view": true})",
       [](const WindowRecord& r) { return r.disableInputAccessoryView; }},
      {R"({"disable_input_accessory_view": true})",
       [](const WindowRecord& r) { return r.disableInputAccessoryView; }},
      {R"({"data-directory": "/tmp/halvex"})",
       [](const WindowRecord& r) { return r.dataDirectory == std::filesystem::path("/tmp/halvex"); }},
      {R"({"data-store-identifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255]})",
       [](const WindowRecord& r) { return r.dataStoreIdentifier && (*r.dataStoreIdentifier)[15] == 255; }},
      {R"({"scroll-bar-style": "fluentOverlay"})",
       [](const WindowRecord& r) { return r.scrollBarStyle == ScrollBarStyle::FluentOverlay; }},
      {R"({"limit-navigations-to-app-bound-domains": true})",
       [](const WindowRecord& r) { return r.limitNavigationsToAppBoundDomains; }},
      {R"({"activity-name": "a"})", [](const WindowRecord& r) { return r.activityName == "a"; }},
      {R"({"created-by-activity-name": "b"})",
       [](const WindowRecord& r) { return r.createdByActivityName == "b"; }},
      {R"({"requested-by-scene-identifier": "c"})",
       [](const WindowRecord& r) { return r.requestedBySceneIdentifier == "c"; }},
      {R"({"general-autofill-enabled": false})",
       [](const WindowRecord& r) { return !r.generalAutofillEnabled; }},
  };
  for (const auto& c : cases) {
    auto record = decodeWindowRecord(c.json);
    // ASSERT leaves the whole test at the first row that fails to decode, because the next line
    // dereferences the result. EXPECT there lets the remaining rows run after a wrong value.
    ASSERT_TRUE(record.ok()) << c.json << ": " << record.error().message;
    EXPECT_TRUE(c.check(*record)) << c.json;
  }
}

TEST(WindowRecordJson, AnUnknownFieldIsRefusedWithEveryAcceptedName) {
  auto record = decodeWindowRecord(R"({"title": "x", "colour": "red"})");
  ASSERT_FALSE(record.ok());
  const std::string& message = record.error().message;
  // Searching backwards from position 0 can only match at the very start, so a result of 0 means
  // the message begins with this text. The expected list follows record order, with each alias
  // directly after its field's own name.
  EXPECT_EQ(message.rfind("unknown field `colour`, expected one of `label`, `create`, `url`, `userAgent`, "
                          "`user-agent`, `dragDropEnabled`, `drag-drop-enabled`, `center`, ",
                          0),
            0u)
      << message;
  EXPECT_NE(message.find("`disableInputAccessoryView`, `disable-input-accessory-view`, "
                         "`disable_input_accessory_view`, "),
            std::string::npos);
  // The message must stop at the last name, with no "for field" ending like the one wrong-type
  // errors carry.
  EXPECT_TRUE(message.ends_with("`generalAutofillEnabled`, `general-autofill-enabled`")) << message;
}

TEST(WindowRecordJson, AnUnknownFieldInANestedRecordListsThatRecordsNames) {
  auto record = decodeWindowRecord(R"({"trafficLightPosition": {"x": 1, "z": 2}})");
  ASSERT_FALSE(record.ok());
  // With just two accepted names the wording becomes "expected `x` or `y`" instead of "expected
  // one of". The unknown `z` is reported, not the missing `y`, and the enclosing field is not
  // named.
  EXPECT_EQ(record.error().message, "unknown field `z`, expected `x` or `y`");
}

TEST(WindowRecordJson, ARepeatedFieldIsADuplicateWhetherNamedOrAliased) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The message gives the field's own name whichever spelling came second, even when both were
  // aliases. Equal values are still duplicates, and the rule also holds inside nested objects.
  const Case cases[] = {
      {R"({"dragDropEnabled": true, "drag-drop-enabled": false})", "duplicate field `dragDropEnabled`"},
      {R"({"drag-drop-enabled": true, "dragDropEnabled": true})", "duplicate field `dragDropEnabled`"},
      {R"({"title": "a", "title": "a"})", "duplicate field `title`"},
      {R"({"disable-input-accessory-view": true, "disable_input_accessory_view": true})",
       "duplicate field `disableInputAccessoryView`"},
      {R"({"preventOverflow": {"width": 1, "height": 2, "width": 3}})", "duplicate field `width`"},
  };
  for (const auto& c : cases) {
    auto record = decodeWindowRecord(c.json);
    ASSERT_FALSE(record.ok()) << c.json;
    EXPECT_EQ(record.error().message, c.message) << c.json;
  }
}

TEST(WindowRecordJson, TheFirstFaultInTheTextIsTheOneReported) {
  // The title is also repeated in this text, but the unknown field comes earlier and wins. The
  // second text swaps the order, which shows that neither kind of fault takes precedence.
  auto unknownFirst = decodeWindowRecord(R"({"nope": 1, "title": "a", "title": "b"})");
  ASSERT_FALSE(unknownFirst.ok());
  EXPECT_TRUE(unknownFirst.error().message.starts_with("unknown field `nope`"));

  auto duplicateFirst = decodeWindowRecord(R"({"title": "a", "title": "b", "nope": 1})");
  ASSERT_FALSE(duplicateFirst.ok());
  EXPECT_EQ(duplicateFirst.error().message, "duplicate field `title`");
}

TEST(WindowRecordJson, AValueOfTheWrongTypeNamesTheFieldAndWhatWasExpected) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Faults in a field's value end with the name of that field, while a missing nested field is
  // reported without it. A description that is not an object has no field to name, so `window`
  // stands in. Null is refused for `label`, which is not optional.
  const Case cases[] = {
      {R"({"create": "yes"})", "invalid type: string \"yes\", expected a boolean for field `create`"},
      {R"({"width": "wide"})", "invalid type: string \"wide\", expected a number for field `width`"},
      {R"({"title": 5})", "invalid type: integer `5`, expected a string for field `title`"},
      {R"({"label": null})", "invalid type: null, expected a string for field `label`"},
      {R"({"minWidth": true})", "invalid type: boolean `true`, expected a number for field `minWidth`"},
      {R"({"resizable": 1.5})",
       "invalid type: floating point `1.5`, expected a boolean for field `resizable`"},
      {R"({"theme": "purple"})", "unknown variant `purple`, expected `light` or `dark` for field `theme`"},
      {R"({"preventOverflow": "always"})",
       "invalid type: string \"always\", expected a boolean or an object with `width` and `height` for field "
       "`preventOverflow`"},
      {R"({"preventOverflow": {"width": 1}})", "missing field `height`"},
      {R"({"dataStoreIdentifier": [1, 2, 3]})",
       "invalid length 3, expected an array of 16 bytes for field `dataStoreIdentifier`"},
      {R"({"backgroundColor": [1, 2, 300]})",
       "invalid value: integer `300`, expected a colour component from 0 to 255 for field `backgroundColor`"},
      {R"([])", "invalid type: sequence, expected a window description for field `window`"},
  };
  for (const auto& c : cases) {
    auto record = decodeWindowRecord(c.json);
    ASSERT_FALSE(record.ok()) << c.json;
    EXPECT_EQ(record.error().message, c.message) << c.json;
  }
}

TEST(WindowRecordJson, NullClearsAnOptionalField) {
  auto record = decodeWindowRecord(R"({"x": null, "userAgent": null, "devtools": null})");
  ASSERT_TRUE(record.ok()) << record.error().message;
  EXPECT_FALSE(record->x.has_value());
  EXPECT_FALSE(record->userAgent.has_value());
  EXPECT_FALSE(record->devtools.has_value());
}

TEST(WindowRecordJson, ColoursAcceptHexTextsAndComponentLists) {
  struct Case {
    const char* json;
    Color color;
  };
  // Three-digit colours double each digit, so f becomes ff, or 255. In "#10203040" the pairs 10,
  // 20, 30 and 40 are hexadecimal for 16, 32, 48 and 64, the last being alpha. Without an alpha
  // the colour is opaque, at 255.
  const Case cases[] = {
      {R"({"backgroundColor": "#fff"})", {255, 255, 255, 255}},
      {R"({"backgroundColor": "#102030"})", {16, 32, 48, 255}},
      {R"({"backgroundColor": "#10203040"})", {16, 32, 48, 64}},
      {R"({"backgroundColor": [1, 2, 3]})", {1, 2, 3, 255}},
      {R"({"backgroundColor": [1, 2, 3, 4]})", {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    auto record = decodeWindowRecord(c.json);
    ASSERT_TRUE(record.ok()) << c.json << ": " << record.error().message;
    EXPECT_EQ(record->backgroundColor, c.color) << c.json;
  }
  // In turn: no leading hash, four digits, digits that are not hexadecimal, and a list too short
  // for three components.
  for (const char* bad : {R"({"backgroundColor": "fff"})", R"({"backgroundColor": "#ffff"})",
                          R"({"backgroundColor": "#ggg"})", R"({"backgroundColor": [1, 2]})"}) {
    EXPECT_FALSE(decodeWindowRecord(bad).ok()) << bad;
  }
}

TEST(WindowRecordJson, EncodingThenDecodingGivesTheSameRecord) {
  WindowRecord record;
  record.title = "Halvex";
  record.width = 1360;
  record.minWidth = 800;
  // The alias test covers the boolean form of this field; this covers the form with a width and
  // height.
  record.preventOverflow = OverflowMargin{4, 5};
  record.theme = Theme::Dark;
  record.titleBarStyle = TitleBarStyle::Transparent;
  record.windowEffects = WindowEffects{{"mica"}, EffectState::Active, 3, Color{1, 2, 3, 4}, true};
  record.backgroundColor = Color{255, 255, 255, 255};
  // The thirteen elements not listed are zero. The encoder has to write them too, because the
  // decoder refuses a list that is not 16 long.
  record.dataStoreIdentifier = std::array<std::uint8_t, 16>{1, 2, 3};
  record.dataDirectory = "/var/tmp/x";
  record.backgroundThrottling = BackgroundThrottling::Throttle;

  // Going through dump() puts the text parser in the loop as well. Fields left alone above, such
  // as devtools, check that an empty optional survives the trip.
  auto decoded = decodeWindowRecord(encodeWindowRecord(record).dump());
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(*decoded, record);
}

TEST(WindowRecordJson, MalformedAndOverlyDeepTextsAreRefused) {
  EXPECT_FALSE(decodeWindowRecord("{").ok());
  EXPECT_FALSE(decodeWindowRecord("").ok());
  EXPECT_FALSE(decodeWindowRecord(R"({"title": "a"} trailing)").ok());
  // The largest double is about 1.8e308, so 1e400 cannot be represented and must be an error
  // rather than infinity.
  auto huge = decodeWindowRecord(R"({"width": 1e400})");
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().message, "number overflow parsing '1e400'");
  // The brackets balance, so the text is well formed and its depth is what gets it refused. The
  // expected message also shows that depth is reported ahead of the wrong type inside `effects`.
  const std::string deep =
      R"({"windowEffects": {"effects": )" + std::string(200, '[') + std::string(200, ']') + "}}";
  auto record = decodeWindowRecord(deep);
  ASSERT_FALSE(record.ok());
  EXPECT_EQ(record.error().message, "recursion limit exceeded");
}

}  // namespace
}  // namespace halvex::app
