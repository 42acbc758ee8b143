/*
 * Decides, on strings and paths alone, whether a bundle needs a user's menu entry, what that entry
 * says and where its icons go. userEntry copies the bundle's entry line by line, puts in the Exec
 * value built by execValue and adds the marker key. mayReplace later looks for that same key in
 * the entry on disk, so the two must agree on kMarkerKey and on how keyOf reads a line. Nothing
 * here keeps state between calls.
 */
#include "app/menu_entry/user_entry.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace halvex::app::menu_entry {
namespace {

constexpr std::string_view kGroup = "[Desktop Entry]";
// The characters that make the desktop entry specification require a quoted Exec argument.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// Compares whole path components, not characters, so "/optical/Halvex" is not under "/opt". The
// prefix itself does not count as being under it.
bool isUnder(const std::filesystem::path& path, const std::filesystem::path& prefix) {
  auto [mismatch, ignored] = std::mismatch(prefix.begin(), prefix.end(), path.begin(), path.end());
  return mismatch == prefix.end() && path != prefix;
}

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, the bytes of a UTF-8 name above 0x7f are negative and would pass for
    // control characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

// The escapes of a string value, applied after the quoting rule: only the backslash needs one here, since
// control characters are refused.
std::string escapeString(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// The results are views into `text`, which must outlive them. Blank lines come back as empty
// views, but a final newline adds no extra line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    result.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return result;
}

// The key of an entry line ("Exec" for "Exec = x"), or empty for group headers, comments and blank lines.
std::string_view keyOf(std::string_view line) {
  if (line.empty() || line.front() == '#' || line.front() == '[') return {};
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view key = line.substr(0, equals);
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  return key;
}

}  // namespace

bool installedByPackage(const Bundle& bundle) {
  return bundle.ownedByRoot && (isUnder(bundle.directory, "/usr") || isUnder(bundle.directory, "/opt"));
}

std::optional<std::filesystem::path> dataHome(const char* xdgDataHome, const char* home) {
  // An empty or relative value fails the test on its first character and falls through to HOME.
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return std::filesystem::path(xdgDataHome);
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".local" / "share";
  return std::nullopt;
}

Result<std::string> execValue(const std::filesystem::path& executable) {
  const std::string& path = executable.native();
  if (path.empty() || hasControlCharacter(path)) {
    return fail("the path " + executable.string() + " cannot be written in a desktop entry");
  }
  std::string argument;
  // '%' is not in the reserved set, so a path whose only special character is '%' gets it doubled
  // but no quotes.
  const bool quoted = path.find_first_of(kReserved) != std::string::npos;
  if (quoted) argument += '"';
  for (char c : path) {
    // Quoting comes first and escapeString second, so '$' becomes \$ here and \\$ in the file, and
    // one backslash ends up as four.
    if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
    // A single '%' would start a field code in an Exec value.
    if (c == '%') argument += '%';
    argument += c;
  }
  if (quoted) argument += '"';
  return escapeString(argument);
}

Result<std::string> userEntry(std::string_view bundleEntry, const Bundle& bundle) {
  auto exec = execValue(bundle.executable);
  if (!exec) return exec.error();
  // The directory goes into the marker line and is checked by itself, since execValue only looked
  // at the executable.
  if (hasControlCharacter(bundle.directory.native()))
    return fail("the bundle's path has a control character");
  const std::string marker = std::string(kMarkerKey) + "=" + escapeString(bundle.directory.native());

  std::string entry;
  bool inGroup = false;
  bool sawGroup = false;
  bool sawExec = false;
  // The marker goes after the group's last line, before the blank lines that separate it from the next.
  auto closeGroup = [&] {
    // With "A\n\n" in `entry`, last is 0 and the marker goes in at 2, after A's newline and before
    // the blank line. Clearing inGroup afterwards makes a further call do nothing.
    if (inGroup) {
      const std::size_t last = entry.find_last_not_of('\n');
      const std::size_t at = last == std::string::npos ? entry.size() : last + 2;
      entry.insert(std::min(at, entry.size()), marker + "\n");
    }
    inGroup = false;
  };
  for (std::string_view line : lines(bundleEntry)) {
    if (!line.empty() && line.front() == '[') {
      // Must run before the new header is appended, or the marker would land in the next group.
      closeGroup();
      // Only the first group of this name is rewritten; a repeated one is copied unchanged.
      inGroup = line == kGroup && !sawGroup;
      sawGroup = sawGroup || inGroup;
    } else if (inGroup && keyOf(line) == kMarkerKey) {
      // An old marker is dropped because closeGroup adds a new one, so the group ends up with
      // exactly one.
      continue;
    } else if (inGroup && keyOf(line) == "Exec") {
      entry += "Exec=" + *exec + "\n";
      sawExec = true;
      continue;
    }
    entry.append(line);
    entry += '\n';
  }
  // The main group may be the last one, with no header after it to close it.
  closeGroup();
  if (!sawGroup || !sawExec)
    return fail("the bundle's desktop entry has no Exec key in its [Desktop Entry] group");
  return entry;
}

bool mayReplace(const std::optional<std::string>& existingEntry) {
  if (!existingEntry) return true;
  return std::ranges::any_of(lines(*existingEntry),
                             [](std::string_view line) { return keyOf(line) == kMarkerKey; });
}

std::optional<std::filesystem::path> themeIconPath(std::string_view name, std::string_view id) {
  const std::filesystem::path apps = "apps";
  if (name == "scalable.svg") return "icons/hicolor/scalable" / apps / (std::string(id) + ".svg");
  const std::size_t x = name.find('x');
  if (x == std::string_view::npos || !name.ends_with(".png")) return std::nullopt;
  const std::string_view width = name.substr(0, x);
  // The 4 is the length of ".png". For "256x256.png" this is 11 - 3 - 1 - 4 = 3 characters. The
  // suffix has no 'x', so the length cannot go below zero.
  const std::string_view height = name.substr(x + 1, name.size() - x - 1 - 4);
  unsigned size = 0;
  auto [end, error] = std::from_chars(width.data(), width.data() + width.size(), size);
  // The width must be digits to its end and equal the height as text, so nothing like "../"
  // reaches the path. An empty width fails in from_chars, before front() is called on it.
  if (error != std::errc() || end != width.data() + width.size() || width != height || size == 0 ||
      width.front() == '0' || size > 1024) {
    return std::nullopt;
  }
  return "icons/hicolor" / std::filesystem::path(std::string(name.substr(0, name.size() - 4))) / apps /
         (std::string(id) + ".png");
}

}  // namespace halvex::app::menu_entry
