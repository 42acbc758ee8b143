// The path rules for entries of a release archive. Pure functions.
//
// A release archive holds one top-level directory, the bundle; an entry's place inside the new bundle is
// its path without that first component. Nothing an entry says may reach outside the bundle: no absolute
// path, no ".." component, no link whose target leaves it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvex::updater {

// Deeper entries are refused: every level holds a directory descriptor while the tree is written and
// removed, so the depth is what bounds the descriptors an install can need.
inline constexpr std::size_t kMaxEntryDepth = 128;

struct EntryPath {
  std::string top;                      // the bundle's own directory name in the archive
  std::vector<std::string> components;  // the place inside the bundle; empty for the bundle directory itself
};

// Splits an archive path ("Halvex/Contents/MacOS/halvex", "./Halvex/x", "Halvex/") into the bundle's
// name and the place inside it; empty and "." components are skipped. Fails for an absolute path, a ".."
// component, an empty path, and a path deeper than kMaxEntryDepth. The error is the reason, for the caller
// to put after the entry's name ("is an absolute path").
Result<EntryPath> splitEntryPath(std::string_view path);

// True when a symbolic link that lies `linkDepth` directories below the bundle (0: directly in it) and points
// to `target` stays inside the bundle, whatever other links of the bundle it passes through. Allowed targets
// are relative, made of ".." components first (no more than `linkDepth` of them) and names after them.
// Since the extractor never creates anything through a link, every link sits in a real directory of the
// bundle, and these rules keep each resolution step inside it.
bool symlinkStaysInside(std::size_t linkDepth, std::string_view target);

}  // namespace halvex::updater
