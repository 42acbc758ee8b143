/*
 * Covers the way from JSON options to a dialog request: decoding, the start location and the
 * merged extension list. The start location depends on what is on disk, so those tests use either
 * a temporary folder of their own or paths expected not to exist. The other tests work on values
 * in memory, and the tables in them pair an input with the exact result or error text.
 */
#include "services/dialog/file_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace halvex::dialog {
namespace {

using Json = nlohmann::json;

// A new, empty folder for one test, removed with its content when the object goes out of scope.
// Declare it before anything that uses its path.
class TempDir {
 public:
  TempDir() {
    // `mkdtemp` replaces the six X characters in place, so the pattern must be a writable string
    // that ends in them. The result is copied into `path_` before the buffer goes away.
    std::string pattern = (std::filesystem::temp_directory_path() / "halvex-dialog-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(DefaultPath, an_existing_folder_starts_the_dialog_in_it) {
  TempDir dir;
  EXPECT_EQ(startLocationFor(dir.path().string()), (StartLocation{dir.path().string(), std::nullopt}));
  // Repeated and trailing separators are rebuilt away.
  EXPECT_EQ(startLocationFor(dir.path().string() + "//"), (StartLocation{dir.path().string(), std::nullopt}));
}

TEST(DefaultPath, an_existing_file_starts_in_its_folder_with_its_name_filled_in) {
  TempDir dir;
  // The temporary stream closes at the end of this statement, so the file is on disk before its
  // path is looked up.
  std::ofstream(dir.path() / "report.csv") << "a";
  EXPECT_EQ(startLocationFor((dir.path() / "report.csv").string()),
            (StartLocation{dir.path().string(), "report.csv"}));
}

TEST(DefaultPath, a_file_that_does_not_exist_yet_starts_in_its_folder_with_its_name_filled_in) {
  TempDir dir;
  // Rebuilding turns the "//./" in the middle into a single separator, so the folder compares
  // equal to the plain temporary path.
  const std::string wanted = dir.path().string() + "//./new-report.csv";
  EXPECT_EQ(startLocationFor(wanted), (StartLocation{dir.path().string(), "new-report.csv"}));
  // Its folder need not exist either: the dialog decides what to show.
  EXPECT_EQ(startLocationFor("/no/such/folder/x.txt"), (StartLocation{"/no/such/folder", "x.txt"}));
}

TEST(DefaultPath, a_bare_name_fills_in_the_name_only_and_a_path_without_a_name_starts_at_itself) {
  // Relative paths are looked up from the working directory, so the name has to be one that does
  // not exist there. Its parent is empty, which leaves the folder unset.
  EXPECT_EQ(startLocationFor("no-such-file-here.txt"),
            (StartLocation{std::nullopt, "no-such-file-here.txt"}));
  // The last component is "..", which does not count as a file name. The path is returned as
  // written, not shortened to "/no/such".
  EXPECT_EQ(startLocationFor("/no/such/folder/.."), (StartLocation{"/no/such/folder/..", std::nullopt}));
  // The root exists and is a folder, so it is returned before the path is split.
  EXPECT_EQ(startLocationFor("/"), (StartLocation{"/", std::nullopt}));
}

TEST(OpenOptions, defaults_and_every_key) {
  // An empty object is valid because no key of the open options is required.
  auto empty = decodeOpenOptions(Json::object());
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->multiple);
  EXPECT_FALSE(empty->directory);
  EXPECT_FALSE(empty->recursive);
  EXPECT_FALSE(empty->title || empty->defaultPath || empty->canCreateDirectories);
  EXPECT_TRUE(empty->filters.empty());

  // Sets each known key to a value other than its default, so a field that was not read would
  // show. `somethingNew` checks that an unknown key does not fail the decoding, and the two mode
  // keys are accepted although the options have no field for them.
  auto full = decodeOpenOptions(Json{
      {"title", "Pick"},
      {"filters",
       {{{"name", "Sheets"}, {"extensions", {"csv", "xlsx"}}}, {{"name", "Text"}, {"extensions", {"txt"}}}}},
      {"multiple", true},
      {"directory", true},
      {"defaultPath", "/tmp"},
      {"recursive", true},
      {"canCreateDirectories", false},
      {"pickerMode", "image"},
      {"fileAccessMode", "scoped"},
      {"somethingNew", 1}});
  ASSERT_TRUE(full) << full.error().message;
  EXPECT_EQ(full->title, "Pick");
  EXPECT_EQ(full->filters, (std::vector<FileFilter>{{"Sheets", {"csv", "xlsx"}}, {"Text", {"txt"}}}));
  EXPECT_TRUE(full->multiple && full->directory && full->recursive);
  EXPECT_EQ(full->defaultPath, "/tmp");
  EXPECT_EQ(full->canCreateDirectories, false);
}

TEST(OpenOptions, a_key_of_the_wrong_shape_is_refused_with_the_decoder_message) {
  // Each input has a single fault, so the expected message does not depend on the order in which
  // fields are read. The inner errors arrive unchanged: a filter without `extensions` gives the
  // bare message, with no mention of `filters`.
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json::array(), "invalid type: sequence, expected struct OpenDialogOptions"},
      {{{"multiple", "yes"}}, "invalid type: string \"yes\", expected a boolean"},
      {{{"title", 3}}, "invalid type: integer `3`, expected a string"},
      {{{"filters", {{{"name", "Sheets"}}}}}, "missing field `extensions`"},
      {{{"filters", {{{"name", "Sheets"}, {"extensions", "csv"}}}}},
       "invalid type: string \"csv\", expected a sequence"},
      {{{"pickerMode", "audio"}},
       "unknown variant `audio`, expected one of `document`, `media`, `image`, `video`"},
      {{{"fileAccessMode", "move"}}, "unknown variant `move`, expected one of `copy`, `scoped`"},
  };
  for (const auto& [wire, message] : cases) {
    auto options = decodeOpenOptions(wire);
    // Stops the test at the first input that is accepted, since reading the error below needs a
    // failed result.
    ASSERT_FALSE(options) << wire;
    EXPECT_EQ(options.error().message, message) << wire;
  }
}

TEST(FileRequests, open_picks_files_or_folders_one_or_several_and_save_one_name) {
  struct Case {
    bool directory;
    bool multiple;
    FileDialogMode mode;
  };
  // The four combinations of the two flags, each with its own mode. `directory` chooses between
  // files and folders, and `multiple` between one and several.
  for (const Case& c :
       {Case{false, false, FileDialogMode::PickFile}, Case{false, true, FileDialogMode::PickFiles},
        Case{true, false, FileDialogMode::PickFolder}, Case{true, true, FileDialogMode::PickFolders}}) {
    OpenOptions options;
    options.directory = c.directory;
    options.multiple = c.multiple;
    EXPECT_EQ(openRequest(options).mode, c.mode) << c.directory << c.multiple;
  }

  auto save = decodeSaveOptions(Json{{"title", "Export"},
                                     {"defaultPath", "/no/such/folder/out.csv"},
                                     {"filters", {{{"name", "Sheets"}, {"extensions", {"csv"}}}}},
                                     {"canCreateDirectories", true}});
  ASSERT_TRUE(save) << save.error().message;
  const FileRequest request = saveRequest(*save);
  EXPECT_EQ(request.mode, FileDialogMode::SaveFile);
  EXPECT_EQ(request.title, "Export");
  // The folder does not exist, so the path is split by its text alone: the parent becomes the
  // folder and "out.csv" the suggested name.
  EXPECT_EQ(request.start, (StartLocation{"/no/such/folder", "out.csv"}));
  EXPECT_EQ(request.extensions, (std::vector<std::string>{"csv"}));
  EXPECT_EQ(request.canCreateDirectories, true);
  // The text converts to a JSON string, which is refused because the options must be an object.
  EXPECT_FALSE(decodeSaveOptions("x"));
}

// The dialog offers one file type made of every filter's extensions; the filters' names are not shown.
TEST(FileRequests, several_filters_become_one_list_of_all_their_extensions) {
  struct Case {
    const char* what;
    std::vector<FileFilter> filters;
    std::vector<std::string> extensions;
  };
  // The repeat in another case keeps "jpg" and "Png", the spellings that came first. Filters
  // without extensions add nothing, so a list made up of them ends empty, which allows any file
  // just as having no filter does.
  const Case cases[] = {
      {"no filter", {}, {}},
      {"one filter", {{"Sheets", {"csv", "xlsx"}}}, {"csv", "xlsx"}},
      {"several, in order", {{"Sheets", {"csv", "xlsx"}}, {"Text", {"txt"}}}, {"csv", "xlsx", "txt"}},
      {"a repeat across filters", {{"A", {"csv", "txt"}}, {"B", {"txt", "md"}}}, {"csv", "txt", "md"}},
      {"a repeat in another case", {{"A", {"jpg"}}, {"B", {"JPG", "Png"}}, {"C", {"png"}}}, {"jpg", "Png"}},
      {"a filter without extensions", {{"Nothing", {}}, {"Text", {"txt"}}}, {"txt"}},
      {"only filters without extensions", {{"Nothing", {}}}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allowedExtensions(c.filters), c.extensions) << c.what;
    // The same table runs through both request builders, so open and save cannot drift apart in
    // how they merge filters.
    OpenOptions open;
    open.filters = c.filters;
    EXPECT_EQ(openRequest(open).extensions, c.extensions) << c.what;
    SaveOptions save;
    save.filters = c.filters;
    EXPECT_EQ(saveRequest(save).extensions, c.extensions) << c.what;
  }
}

}  // namespace
}  // namespace halvex::dialog
