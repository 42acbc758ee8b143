/*
 * Turns the page's JSON options into the request a file dialog is shown from. Decoding comes
 * first: it checks the fields in a fixed order and gives either complete options or the first
 * error. Building the request then picks the mode, merges the filters' extensions into one list
 * and splits the default path into a folder and a file name. That split is the one step that looks
 * at the file system, so the same options can give a different start when the disk changes.
 */
#include "services/dialog/file_request.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "base/ascii.h"
#include "ipc/arg_decode.h"

namespace halvex::dialog {

namespace {

using nlohmann::json;

// Reads the optional field `key` of `object` into `out`; absent or null leaves `out` as it is.
template <class T>
Result<void> readField(const json& object, std::string_view key, T& out) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  auto value = ipc::decodeJson<T>(*found);
  if (!value) return value.error();
  // Assigned after decoding has succeeded, so a value of the wrong type leaves `out` untouched.
  out = std::move(*value);
  return {};
}

// Both keys are required here, unlike the optional fields read elsewhere; a null counts as present
// and goes to the decoder.
Result<FileFilter> decodeFilter(const json& value) {
  if (!value.is_object()) return ipc::invalidType(value, "struct DialogFilter");
  FileFilter filter;
  // Presence is checked for both keys before either is decoded, so a missing `extensions` is
  // reported ahead of a `name` of the wrong type. It also has to come before the `value[...]`
  // lookups, because indexing a const object needs the key to exist.
  for (std::string_view key : {"name", "extensions"}) {
    if (!value.contains(key)) return fail("missing field `" + std::string(key) + "`");
  }
  auto name = ipc::decodeJson<std::string>(value["name"]);
  if (!name) return name.error();
  auto extensions = ipc::decodeJson<std::vector<std::string>>(value["extensions"]);
  if (!extensions) return extensions.error();
  return FileFilter{std::move(*name), std::move(*extensions)};
}

Result<void> readFilters(const json& object, std::vector<FileFilter>& out) {
  const auto found = object.find("filters");
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_array()) return ipc::invalidType(*found, "a sequence");
  for (const json& item : *found) {
    auto filter = decodeFilter(item);
    if (!filter) return filter.error();
    // Filters read before a bad one stay in `out`. The decoders return the error instead of the
    // options, so such a partial list does not reach their callers.
    out.push_back(std::move(*filter));
  }
  return {};
}

// A text field that must be one of `allowed` when present.
Result<void> checkVariant(const json& object, std::string_view key,
                          std::initializer_list<std::string_view> allowed) {
  const auto found = object.find(key);
  // Absent and null both pass. The text is compared and then dropped; nothing is stored in the
  // options.
  if (found == object.end() || found->is_null()) return {};
  auto text = ipc::decodeJson<std::string>(*found);
  if (!text) return text.error();
  std::string expected;
  for (std::string_view name : allowed) {
    if (*text == name) return {};
    // Builds the list for the error message while searching: for "copy" and "scoped" it ends as
    // "`copy`, `scoped`". A match returns early and discards it.
    expected += (expected.empty() ? "" : ", ") + ("`" + std::string(name) + "`");
  }
  return fail("unknown variant `" + *text + "`, expected one of " + expected);
}

// Runs each step in order and stops at the first failure, which it returns.
template <class... Steps>
Result<void> inOrder(Steps&&... steps) {
  // The fold over `&&` stops calling steps once one has failed, so `outcome` holds the first
  // failure, or the success of the last step.
  Result<void> outcome;
  (void)((outcome = steps()).ok() && ...);
  return outcome;
}

// The path rebuilt from its components: repeated and trailing separators and inner "." parts drop out.
std::filesystem::path rebuilt(const std::filesystem::path& path) {
  std::filesystem::path out;
  bool first = true;
  for (const auto& part : path) {
    const std::string& text = part.native();
    // "/a//./b/" has the parts "/", "a", ".", "b" and an empty last one, and comes out as "/a/b".
    // A leading "." is kept, so "./x" stays "./x". ".." is kept too, since removing it together
    // with the part before it could lead elsewhere when that part is a symbolic link.
    const bool keep = !text.empty() && (text != "." || first);
    first = false;
    if (keep) out /= part;
  }
  return out;
}

}  // namespace

Result<OpenOptions> decodeOpenOptions(const json& value) {
  if (!value.is_object()) return ipc::invalidType(value, "struct OpenDialogOptions");
  OpenOptions options;
  // The order of the steps decides which error is reported when several fields are wrong: a bad
  // `title` hides a bad `multiple`.
  auto read = inOrder([&] { return readField(value, "title", options.title); },
                      [&] { return readFilters(value, options.filters); },
                      [&] { return readField(value, "multiple", options.multiple); },
                      [&] { return readField(value, "directory", options.directory); },
                      [&] { return readField(value, "defaultPath", options.defaultPath); },
                      [&] { return readField(value, "recursive", options.recursive); },
                      [&] { return readField(value, "canCreateDirectories", options.canCreateDirectories); },
                      [&] {
                        return checkVariant(value, "pickerMode", {"document", "media", "image", "video"});
                      },
                      [&] {
                        return checkVariant(value, "fileAccessMode", {"copy", "scoped"});
                      });
  if (!read) return read.error();
  return options;
}

Result<SaveOptions> decodeSaveOptions(const json& value) {
  if (!value.is_object()) return ipc::invalidType(value, "struct SaveDialogOptions");
  SaveOptions options;
  auto read = inOrder([&] { return readField(value, "title", options.title); },
                      [&] { return readFilters(value, options.filters); },
                      [&] { return readField(value, "defaultPath", options.defaultPath); },
                      [&] { return readField(value, "canCreateDirectories", options.canCreateDirectories); });
  if (!read) return read.error();
  return options;
}

StartLocation startLocationFor(const std::string& defaultPath) {
  const std::filesystem::path path = rebuilt(defaultPath);
  std::error_code error;
  // The overload with an error code does not throw for a path that is missing or cannot be read;
  // such a path goes on to be split by its text.
  const auto status = std::filesystem::status(path, error);
  const bool exists = std::filesystem::exists(status);
  // Links are followed, so a link to a folder counts as that folder. A regular file falls through
  // to be split.
  if (exists && !std::filesystem::is_regular_file(status)) return {path.string(), std::nullopt};

  const std::filesystem::path name = path.filename();
  // "." and ".." name folders, not files, so "/no/such/folder/.." is kept whole instead of
  // offering ".." as a file name.
  const bool hasName = !name.empty() && name != "." && name != "..";
  const bool hasParent = path.has_relative_path();  // the root alone has no parent
  if (!hasName || !hasParent) return {path.string(), std::nullopt};
  StartLocation start;
  // A bare name such as "x.txt" has an empty parent, so `folder` stays unset and only the name is
  // filled in.
  if (const auto parent = path.parent_path(); !parent.empty()) start.folder = parent.string();
  start.fileName = name.string();
  return start;
}

std::vector<std::string> allowedExtensions(const std::vector<FileFilter>& filters) {
  std::vector<std::string> extensions;
  for (const FileFilter& filter : filters) {
    for (const std::string& extension : filter.extensions) {
      // Compares with what has been kept so far, so the first spelling wins: "jpg", "JPG", "Png",
      // "png" gives "jpg", "Png".
      const bool repeated = std::ranges::any_of(extensions, [&](const std::string& kept) {
        return base::equalsIgnoringAsciiCase(kept, extension);
      });
      if (!repeated) extensions.push_back(extension);
    }
  }
  return extensions;
}

// `recursive` is not carried into the request, so a caller that needs it must keep the options.
// `parent` is left unset, which means the main window unless the caller fills it in.
FileRequest openRequest(const OpenOptions& options) {
  FileRequest request;
  if (options.directory) {
    request.mode = options.multiple ? FileDialogMode::PickFolders : FileDialogMode::PickFolder;
  } else {
    request.mode = options.multiple ? FileDialogMode::PickFiles : FileDialogMode::PickFile;
  }
  request.title = options.title;
  request.extensions = allowedExtensions(options.filters);
  if (options.defaultPath) request.start = startLocationFor(*options.defaultPath);
  request.canCreateDirectories = options.canCreateDirectories;
  return request;
}

FileRequest saveRequest(const SaveOptions& options) {
  FileRequest request;
  request.mode = FileDialogMode::SaveFile;
  request.title = options.title;
  request.extensions = allowedExtensions(options.filters);
  // Without a default path `start` keeps both parts unset. With one, the suggested file name comes
  // from its last component.
  if (options.defaultPath) request.start = startLocationFor(*options.defaultPath);
  request.canCreateDirectories = options.canCreateDirectories;
  return request;
}

}  // namespace halvex::dialog
