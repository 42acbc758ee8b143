// The part of a window description that the window host applies to a native window and its web view.
// The application fills it from its window record (the record carries many fields that only other systems
// use); the host never sees the record itself, so this header stays free of configuration types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvex::host {

struct Rgba {
  std::uint8_t red = 255;
  std::uint8_t green = 255;
  std::uint8_t blue = 255;
  std::uint8_t alpha = 255;
};

struct WindowOptions {
  std::string label = "main";
  std::string title;  // stays as given: the page's <title> never replaces it
  double width = 800;
  double height = 600;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool maximized = false;
  bool fullscreen = false;
  bool alwaysOnTop = false;
  bool alwaysOnBottom = false;
  bool visibleOnAllWorkspaces = false;
  bool skipTaskbar = false;
  std::optional<Rgba> backgroundColor;  // drawn before the page paints
  bool transparent = false;             // the web view draws no background of its own
  std::optional<std::string> userAgent;
  bool incognito = false;  // true: an ephemeral website data store, nothing kept after exit
  bool javascriptDisabled = false;
  bool dragDropEnabled = true;  // true: drags are handled natively and reported, the page sees none
};

}  // namespace halvex::host
