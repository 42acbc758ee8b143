/*
 * Turns the page's JSON options into the FileRequest a dialog is shown from, in two steps. The
 * decode functions check the JSON against a table of field codecs and fill an options struct, and
 * the first field that does not fit ends the decoding with its error. The request functions then
 * pick the mode, merge the filters into one extension list and split the default path into folder
 * and name. They cannot fail, and they read the file system only when a default path is given.
 * Apart from the constant codec tables nothing is shared between calls.
 */
#include "services/dialog/file_request.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/ascii.h"
#include "base/record_codec.h"
#include "ipc/arg_decode.h"

namespace halvex::dialog {

namespace {

using nlohmann::json;

Result<FileFilter> decodeFilter(const json& value) {
  if (!value.is_object()) return ipc::invalidType(value, "struct DialogFilter");
  FileFilter filter;
  // Both keys are checked before either is read, because operator[] on a const json object
  // requires the key to exist. An object with neither reports `name`.
  for (std::string_view key : {"name", "extensions"}) {
    if (!value.contains(key)) return fail("missing field `" + std::string(key) + "`");
  }
  auto name = ipc::decodeJson<std::string>(value["name"]);
  if (!name) return name.error();
  auto extensions = ipc::decodeJson<std::vector<std::string>>(value["extensions"]);
  if (!extensions) return extensions.error();
  return FileFilter{std::move(*name), std::move(*extensions)};
}

template <class Options>
Result<void> readFilters(const json& value, Options& options) {
  // Null counts as no filters and leaves the list empty.
  if (value.is_null()) return {};
  if (!value.is_array()) return ipc::invalidType(value, "a sequence");
  for (const json& item : value) {
    auto filter = decodeFilter(item);
    // Filters read before the bad one are already in `options`, but decodeOptions returns only the
    // error and drops them.
    if (!filter) return filter.error();
    options.filters.push_back(std::move(*filter));
  }
  return {};
}

// A text field that must be one of `allowed` when present; read and checked, and not kept.
template <class Options>
base::FieldCodec<Options, json> variant(std::string_view key, std::initializer_list<std::string_view> names) {
  // The names are copied into a vector because an initializer_list's array does not outlive the
  // call, while the codec stays in a static table. The views themselves still point at the
  // caller's text, so pass string literals.
  return base::customField<Options, json>(
      key, [allowed = std::vector<std::string_view>(names)](const json& value, Options&) -> Result<void> {
        if (value.is_null()) return {};
        auto text = ipc::decodeJson<std::string>(value);
        if (!text) return text.error();
        std::string expected;
        for (std::string_view name : allowed) {
          if (*text == name) return {};
          expected += (expected.empty() ? "" : ", ") + ("`" + std::string(name) + "`");
        }
        return fail("unknown variant `" + *text + "`, expected one of " + expected);
      });
}

template <class Options>
Result<Options> decodeOptions(const json& value, const std::vector<base::FieldCodec<Options, json>>& fields,
                              std::string_view what) {
  // Null is refused here too, unlike a null `filters` inside the object.
  if (!value.is_object()) return ipc::invalidType(value, what);
  Options options;
  if (auto read = base::decodeFields(value, fields, options); !read) return read.error();
  return options;
}

// The path rebuilt from its components: repeated and trailing separators and inner "." parts drop out.
std::filesystem::path rebuilt(const std::filesystem::path& path) {
  std::filesystem::path out;
  bool first = true;
  for (const auto& part : path) {
    const std::string& text = part.native();
    // A trailing separator shows up as an empty last part, and appending it would put the
    // separator back. A leading "." stays, and so does "..", which cannot be folded away by text
    // alone when a folder is a symbolic link. "/a//b/./c/" becomes "/a/b/c".
    const bool keep = !text.empty() && (text != "." || first);
    first = false;
    if (keep) out /= part;
  }
  return out;
}

}  // namespace

Result<OpenOptions> decodeOpenOptions(const json& value) {
  using O = OpenOptions;
  static const std::vector<base::FieldCodec<O, json>> kFields = {
      ipc::jsonField(&O::title, "title"),
      base::customField<O, json>("filters", readFilters<O>),
      ipc::jsonField(&O::multiple, "multiple"),
      ipc::jsonField(&O::directory, "directory"),
      ipc::jsonField(&O::defaultPath, "defaultPath"),
      ipc::jsonField(&O::recursive, "recursive"),
      ipc::jsonField(&O::canCreateDirectories, "canCreateDirectories"),
      variant<O>("pickerMode", {"document", "media", "image", "video"}),
      variant<O>("fileAccessMode", {"copy", "scoped"}),
  };
  return decodeOptions(value, kFields, "struct OpenDialogOptions");
}

Result<SaveOptions> decodeSaveOptions(const json& value) {
  using O = SaveOptions;
  static const std::vector<base::FieldCodec<O, json>> kFields = {
      ipc::jsonField(&O::title, "title"),
      base::customField<O, json>("filters", readFilters<O>),
      ipc::jsonField(&O::defaultPath, "defaultPath"),
      ipc::jsonField(&O::canCreateDirectories, "canCreateDirectories"),
  };
  return decodeOptions(value, kFields, "struct SaveDialogOptions");
}

StartLocation startLocationFor(const std::string& defaultPath) {
  const std::filesystem::path path = rebuilt(defaultPath);
  std::error_code error;
  // The error_code overload keeps a failed lookup, such as a missing path, from throwing.
  const auto status = std::filesystem::status(path, error);
  const bool exists = std::filesystem::exists(status);
  // Must come before the split below, which would turn an existing folder "/data/reports" into
  // folder "/data" with the name "reports".
  if (exists && !std::filesystem::is_regular_file(status)) return {path.string(), std::nullopt};

  const std::filesystem::path name = path.filename();
  const bool hasName = !name.empty() && name != "." && name != "..";
  const bool hasParent = path.has_relative_path();  // the root alone has no parent
  if (!hasName || !hasParent) return {path.string(), std::nullopt};
  StartLocation start;
  // A bare "out.csv" has an empty parent, so only the name is set; "/data/out.csv" gives "/data"
  // and "out.csv".
  if (const auto parent = path.parent_path(); !parent.empty()) start.folder = parent.string();
  start.fileName = name.string();
  return start;
}

std::vector<std::string> allowedExtensions(const std::vector<FileFilter>& filters) {
  std::vector<std::string> extensions;
  for (const FileFilter& filter : filters) {
    for (const std::string& extension : filter.extensions) {
      // The first spelling wins: filters with {"csv", "txt"} and {"CSV", "md"} give csv, txt, md.
      const bool repeated = std::ranges::any_of(extensions, [&](const std::string& kept) {
        return base::equalsIgnoringAsciiCase(kept, extension);
      });
      if (!repeated) extensions.push_back(extension);
    }
  }
  return extensions;
}

// `parent` stays unset, meaning the main window, until the caller fills it in. `recursive` is not
// carried over, as FileRequest has no field for it.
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
  if (options.defaultPath) request.start = startLocationFor(*options.defaultPath);
  request.canCreateDirectories = options.canCreateDirectories;
  return request;
}

}  // namespace halvex::dialog
