// The window record: the description of one window and its web view.
//
// It is both the built-in main window (see mainWindowRecord() in app_config.h) and the JSON form in which a
// window description is given (decodeWindowRecord() in window_record_json.h). Every member is named after its
// serialised name; a default-constructed record carries the documented defaults.
//
// Plain values: copyable, comparable, safe to share read-only between threads.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "url/url.h"

namespace halvex::app {

// Where a window's web view points: an absolute URL, or a path inside the application. resolveWindowUrl()
// (app_config.h) turns it into the address the web view loads.
struct WindowUrl {
  std::string text = "index.html";

  bool operator==(const WindowUrl&) const = default;
};

// Keeps a window inside the monitor's work area, optionally leaving a margin.
struct OverflowMargin {
  double width = 0;
  double height = 0;

  bool operator==(const OverflowMargin&) const = default;
};
// `true` keeps the window inside the work area, `false` does not; a margin keeps it inside with a margin.
using OverflowGuard = std::variant<bool, OverflowMargin>;

enum class Theme { Light, Dark };

enum class TitleBarStyle { Visible, Transparent, Overlay };

struct LogicalPosition {
  double x = 0;
  double y = 0;

  bool operator==(const LogicalPosition&) const = default;
};

// 8-bit sRGB components.
struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;

  bool operator==(const Color&) const = default;
};

enum class EffectState { FollowsWindowActiveState, Active, Inactive };

// Window material effects. The effect names are the window host's vocabulary and are carried as given.
struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<EffectState> state;
  std::optional<double> radius;
  std::optional<Color> color;
  bool interactive = false;

  bool operator==(const WindowEffects&) const = default;
};

enum class BackgroundThrottling { Disabled, Suspend, Throttle };

enum class ScrollBarStyle { Default, FluentOverlay };

// Sizes and positions are logical pixels.
struct WindowRecord {
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  std::optional<OverflowGuard> preventOverflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Bridge App";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  bool noRedirectionBitmap = false;
  std::optional<Theme> theme;  // none: follow the system
  TitleBarStyle titleBarStyle = TitleBarStyle::Visible;
  std::optional<LogicalPosition> trafficLightPosition;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<WindowEffects> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;  // a window label
  std::optional<url::Url> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  std::optional<bool> devtools;  // none: the web view's default
  std::optional<Color> backgroundColor;
  std::optional<BackgroundThrottling> backgroundThrottling;
  bool javascriptDisabled = false;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
  std::optional<std::filesystem::path> dataDirectory;
  std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::Default;
  bool limitNavigationsToAppBoundDomains = false;
  std::optional<std::string> activityName;
  std::optional<std::string> createdByActivityName;
  std::optional<std::string> requestedBySceneIdentifier;
  bool generalAutofillEnabled = true;

  bool operator==(const WindowRecord&) const = default;
};

}  // namespace halvex::app
