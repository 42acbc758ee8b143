#include "services/dialog/gtk/file_dialog.h"

#include <gtk/gtk.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "services/dialog/gtk/attach_window.h"

namespace halvex::dialog::gtk {

namespace {

// The dialog's answer path, owned by the chooser: answered once from "response", or with nothing when the
// chooser goes away without one.
struct PendingChoice {
  std::function<void(ChosenPaths)> done;

  void answer(ChosenPaths chosen) {
    if (!done) return;
    auto callback = std::move(done);
    done = nullptr;
    try {
      callback(std::move(chosen));
    } catch (...) {
      // Nothing may unwind into GTK; the callback only hands the answer to another thread.
    }
  }
  ~PendingChoice() { answer(std::nullopt); }
};

GtkFileChooserAction actionFor(FileDialogMode mode) {
  switch (mode) {
    case FileDialogMode::PickFile:
    case FileDialogMode::PickFiles:
      return GTK_FILE_CHOOSER_ACTION_OPEN;
    case FileDialogMode::PickFolder:
    case FileDialogMode::PickFolders:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case FileDialogMode::SaveFile:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

const char* defaultTitle(FileDialogMode mode) {
  switch (mode) {
    case FileDialogMode::PickFile:
      return "Open File";
    case FileDialogMode::PickFiles:
      return "Open Files";
    case FileDialogMode::PickFolder:
      return "Open Folder";
    case FileDialogMode::PickFolders:
      return "Open Folders";
    case FileDialogMode::SaveFile:
      return "Save File";
  }
  return "Open File";
}

// "*.csv" matching any letter case ("*.[cC][sS][vV]"), as file types are matched on macOS.
std::string extensionPattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void onResponse(GtkNativeDialog* chooser, int response, gpointer) {
  auto* pending = static_cast<PendingChoice*>(g_object_get_data(G_OBJECT(chooser), "halvex-pending"));
  ChosenPaths chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
    for (GSList* file = files; file; file = file->next)
      paths.emplace_back(static_cast<const char*>(file->data));
    g_slist_free_full(files, g_free);
    if (!paths.empty()) chosen = std::move(paths);
  }
  pending->answer(std::move(chosen));
  // The reference taken at creation: the chooser lives until it has answered.
  g_object_unref(chooser);
}

}  // namespace

void showFileDialog(const FileRequest& request, std::function<void(ChosenPaths)> done) {
  GtkWindow* parent = attachWindow(request.parent);
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(request.title ? request.title->c_str() : defaultTitle(request.mode), parent,
                                  actionFor(request.mode), nullptr, nullptr);
  g_object_set_data_full(G_OBJECT(native), "halvex-pending", new PendingChoice{std::move(done)},
                         [](gpointer data) { delete static_cast<PendingChoice*>(data); });
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_select_multiple(
      chooser, request.mode == FileDialogMode::PickFiles || request.mode == FileDialogMode::PickFolders);
  if (request.mode == FileDialogMode::SaveFile) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);

  if (!request.extensions.empty()) {
    // One type for all the extensions. The chooser shows a name for every type it offers (a nameless one
    // as "Untitled filter"), so this one is named by its extensions: "*.csv *.txt".
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    std::string name;
    for (const std::string& extension : request.extensions) {
      gtk_file_filter_add_pattern(gtkFilter, extensionPattern(extension).c_str());
      name += (name.empty() ? "*." : " *.") + extension;
    }
    gtk_file_filter_set_name(gtkFilter, name.c_str());
    gtk_file_chooser_add_filter(chooser, gtkFilter);  // takes the floating reference
  }

  if (request.start.folder) gtk_file_chooser_set_current_folder(chooser, request.start.folder->c_str());
  if (request.start.fileName) {
    if (request.mode == FileDialogMode::SaveFile) {
      gtk_file_chooser_set_current_name(chooser, request.start.fileName->c_str());
    } else {
      // Open dialogs have no name field: the file is selected in its folder when it is there.
      const std::filesystem::path folder = request.start.folder.value_or(".");
      gtk_file_chooser_select_filename(chooser, (folder / *request.start.fileName).c_str());
    }
  }
  if (request.canCreateDirectories)
    gtk_file_chooser_set_create_folders(chooser, *request.canCreateDirectories);

  g_signal_connect(native, "response", G_CALLBACK(onResponse), nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace halvex::dialog::gtk
