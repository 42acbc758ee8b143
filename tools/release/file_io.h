// Reading and writing the release tool's files, with errors that name the path and the system's reason.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::release {

// The whole file, refused when larger than `maxBytes` (keys, signatures and notes are small; a large file
// there is the wrong file). Error: "cannot read `PATH`: <reason>".
Result<std::string> readSmallFile(const std::filesystem::path& path, std::size_t maxBytes);

// Calls `chunk` with the file's bytes in order, 64 KiB at a time.
Result<void> readChunks(const std::filesystem::path& path,
                        const std::function<void(std::span<const std::uint8_t>)>& chunk);

// Creates `path` with `mode`; refuses to replace a file that is there ("`PATH` exists already").
Result<void> writeNewFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Writes beside `path`, syncs and renames over it (base/file_replace.h), so that a reader never sees half
// a file; the new file has exactly `mode`.
Result<void> replaceFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

}  // namespace halvex::release
