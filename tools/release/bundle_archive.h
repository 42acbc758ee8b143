// Packing an installed application bundle into the release archive the updater installs: a gzip-compressed
// tar whose entries all sit under one top-level folder.
//
// The archive is reproducible: the same bundle contents give the same bytes, whatever the files' owners,
// times, permission bits beyond "executable or not", directory listing order or the time of packing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace halvex::release {

// Marks a directory as an application bundle; the updater's installer refuses to replace one without it.
inline constexpr std::string_view kBundleMarker = ".halvex-bundle";

struct PackOptions {
  std::filesystem::path bundle;   // the directory `cmake --install --prefix` made
  std::filesystem::path output;   // the .tar.gz to write
  std::string topLevel;           // the archive's one top-level folder
  std::int64_t modificationTime;  // given to every entry
};

// Entries in byte order of their paths, directories before what they hold; owner root (0:0); mode 0755 for
// directories and executable files, 0644 for other files; symbolic links kept when they point inside the
// bundle by a relative path. The output appears whole or not at all.
// Errors: the bundle is not a directory or lacks the marker; an entry that is neither a file, a directory
// nor such a link; an output inside the bundle; any read or write failure (naming the path).
Result<void> packBundle(const PackOptions& options);

}  // namespace halvex::release
