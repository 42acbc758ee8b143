// Prehashed ("ED") minisign signatures of release archives.
//
// The trusted comment carries three tab-separated fields, "timestamp:<seconds since 1970>",
// "file:<archive name>" and "version:<release version>", so that an updater that requires a signed version
// refuses an old archive served under a newer version.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/semver.h"
#include "release/secret_key.h"

namespace halvex::release {

// Fails when the file name holds a tab or another control character, which would split or end the comment.
Result<std::string> releaseTrustedComment(std::int64_t timestamp, std::string_view fileName,
                                          const base::Version& version);

// The text of a minisign signature file for the file at `path`: the BLAKE2b-512 digest of its bytes
// signed with `key`, and the trusted comment signed after it. The file is read in chunks, never whole.
// Errors: the file cannot be read (the system's text, naming the path); a trusted comment with a line break.
Result<std::string> signFile(const SecretKey& key, const std::filesystem::path& path,
                             std::string_view trustedComment);

// A semantic version as a release names it; leading "v"s are dropped as the update feed does. Error:
// "the version `X` does not parse: <reason>".
Result<base::Version> parseReleaseVersion(std::string_view text);

}  // namespace halvex::release
