/*
 * Decides from text alone which archive paths and link targets are acceptable. Both public
 * functions cut their input with the same splitter, which drops empty and "." components but keeps
 * "..", so that each can apply its own rule: an entry path may hold none, a link target may start
 * with some.
 */
#include "services/updater/install/archive_paths.h"

namespace halvex::updater {
namespace {

std::vector<std::string_view> splitComponents(std::string_view path) {
  std::vector<std::string_view> components;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view component = path.substr(0, slash);
    if (!component.empty() && component != ".") components.push_back(component);
    if (slash == std::string_view::npos) break;
    // A trailing slash leaves an empty rest, which ends the loop.
    path.remove_prefix(slash + 1);
  }
  return components;
}

}  // namespace

Result<EntryPath> splitEntryPath(std::string_view path) {
  if (path.starts_with('/')) return fail("is an absolute path");
  std::vector<std::string_view> components = splitComponents(path);
  // Needed before the lines below: with no components, size() - 1 would wrap around and front()
  // would have nothing to return.
  if (components.empty()) return fail("has an empty path");
  for (std::string_view component : components)
    if (component == "..") return fail("leaves the bundle");
  if (components.size() - 1 > kMaxEntryDepth) return fail("is nested too deeply");
  EntryPath entry;
  entry.top = std::string(components.front());
  for (std::size_t i = 1; i < components.size(); ++i) entry.components.emplace_back(components[i]);
  return entry;
}

bool symlinkStaysInside(std::size_t linkDepth, std::string_view target) {
  if (target.empty() || target.starts_with('/')) return false;
  std::size_t ups = 0;
  bool named = false;
  for (std::string_view component : splitComponents(target)) {
    if (component == "..") {
      // ".." after a name could climb out of a directory that is itself a link to elsewhere.
      if (named) return false;
      ++ups;
    } else {
      named = true;
    }
  }
  // A link at depth 2 may start with two "..", which reach the bundle directory itself; a third
  // would leave it.
  return ups <= linkDepth;
}

}  // namespace halvex::updater
