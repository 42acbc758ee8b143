// The file dialogs' model: the open and save options as the page sends them, and the request the dialog
// binding shows. Pure values and functions, apart from the default path, which looks at the file system.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace halvex::dialog {

// A selectable file type: its name and its extensions, without dots.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;

  bool operator==(const FileFilter&) const = default;
};

// The `options` of the open command. `pickerMode` and `fileAccessMode` are read and checked but mean
// nothing on this platform.
struct OpenOptions {
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
  bool multiple = false;
  bool directory = false;
  std::optional<std::string> defaultPath;
  bool recursive = false;
  std::optional<bool> canCreateDirectories;
};

// The `options` of the save command.
struct SaveOptions {
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
  std::optional<std::string> defaultPath;
  std::optional<bool> canCreateDirectories;
};

// Unknown keys are ignored; a known key of the wrong shape fails with the decoder's message.
Result<OpenOptions> decodeOpenOptions(const nlohmann::json& value);
Result<SaveOptions> decodeSaveOptions(const nlohmann::json& value);

enum class FileDialogMode { PickFile, PickFiles, PickFolder, PickFolders, SaveFile };

// Where a file dialog starts: a folder, and a file name filled in.
struct StartLocation {
  std::optional<std::string> folder;
  std::optional<std::string> fileName;

  bool operator==(const StartLocation&) const = default;
};

// The start for a `defaultPath`. The path is rebuilt from its components first. A path that names an
// existing folder starts in that folder. Any other path (an existing file, or nothing that exists yet)
// that has both a parent folder and a file name starts in the parent with the name filled in; without
// both it starts at the path itself.
StartLocation startLocationFor(const std::string& defaultPath);

// A file dialog as its callers describe it.
struct FileRequest {
  FileDialogMode mode = FileDialogMode::PickFile;
  std::optional<std::string> title;
  // The file types that can be chosen: the extensions of every filter, shown together as one type without
  // the filters' names. Empty: any file.
  std::vector<std::string> extensions;
  StartLocation start;
  // None leaves the dialog's own default.
  std::optional<bool> canCreateDirectories;
  // The label of the window the dialog belongs to; none for the main window.
  std::optional<std::string> parent;
};

// The extensions of all `filters` in one list, in order, each once (extensions match in any letter case,
// so "CSV" repeats "csv").
std::vector<std::string> allowedExtensions(const std::vector<FileFilter>& filters);

FileRequest openRequest(const OpenOptions& options);
FileRequest saveRequest(const SaveOptions& options);

}  // namespace halvex::dialog
