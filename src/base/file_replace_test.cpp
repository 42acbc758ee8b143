/*
 * Runs replaceFile and replaceFileAt on real files and checks what a reader of the folder finds
 * afterwards. Each test starts with a fresh temporary folder holding one file with the content
 * "old", and the folder is removed when the test ends. Failures and ordering are observed through
 * the writer and the sync hook, which run in the middle of a replacement. File contents and folder
 * listings then show whether the old file survived and whether a temporary file stayed behind.
 */
#include "base/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace halvex::base {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Hidden names are listed too, so a leftover temporary file, whose name starts with a dot, would
// show up. Iteration order is unspecified, hence the sort before comparing.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "halvex-file-replace-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so `pattern` holds the real folder name only after this
    // call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    file_ = folder_ / "settings";
    std::ofstream(file_) << "old";
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
  fs::path file_;
};

TEST_F(FileReplace, PublishesTheNewContentWithExactlyTheMode) {
  // A umask of 077 would cut 0644 down to 0600 if the mode were only passed at creation. It
  // belongs to the whole process, so it is restored before the first assertion that can leave the
  // test.
  const mode_t saved = umask(077);
  auto replaced = replaceFile(file_, "new content", {.mode = 0644, .sync = {}});
  umask(saved);
  ASSERT_TRUE(replaced.ok()) << replaced.error().message;
  EXPECT_EQ(contentOf(file_), "new content");
  struct stat info {};
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"settings"});
}

// Each failure before the rename: the old file stays whole and nothing is left beside it.
TEST_F(FileReplace, AFailedWriteOrSyncLeavesTheOldFile) {
  struct Case {
    const char* name;
    ContentWriter write;
    int failingSync;  // the errno of the first sync; 0: none fails
    std::string error;
  };
  const std::string shown = "cannot write `" + file_.string() + "`: ";
  const Case cases[] = {
      {"writer fails half-way",
       [](int fd) -> Result<void> {
         (void)writeAll(fd, "half");
         return fail("the writer's own reason");
       },
       0, "the writer's own reason"},
      {"data sync fails",
       [](int fd) -> Result<void> {
         (void)writeAll(fd, "all of it");
         return {};
       },
       EIO, shown + "Input/output error"},
  };
  for (const Case& c : cases) {
    ReplaceOptions options;
    // Answers every sync with the error, yet only the data sync is reached: its failure ends the
    // replacement before the rename and the folder sync.
    if (c.failingSync != 0) options.sync = [&c](int) { return c.failingSync; };
    auto replaced = replaceFile(file_, c.write, options);
    ASSERT_FALSE(replaced.ok()) << c.name;
    EXPECT_EQ(replaced.error().message, c.error) << c.name;
    EXPECT_EQ(contentOf(file_), "old") << c.name;
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"settings"}) << c.name;
  }
}

// The data is synced while the old name still shows the old file, the folder once it shows the new one.
TEST_F(FileReplace, SyncsTheDataBeforeTheRenameAndTheFolderAfter) {
  struct Synced {
    bool folder;
    std::string published;
  };
  std::vector<Synced> synced;
  ReplaceOptions options;
  options.sync = [&](int fd) {
    struct stat info {};
    fstat(fd, &info);
    // Reading by name here, in the middle of the replacement, shows which content the name leads
    // to at that moment.
    synced.push_back({S_ISDIR(info.st_mode), contentOf(file_)});
    return fsync(fd) == 0 ? 0 : errno;
  };
  ASSERT_TRUE(replaceFile(file_, "new", options).ok());
  ASSERT_EQ(synced.size(), 2u);
  EXPECT_FALSE(synced[0].folder);
  EXPECT_EQ(synced[0].published, "old");
  EXPECT_TRUE(synced[1].folder);
  EXPECT_EQ(synced[1].published, "new");
}

TEST_F(FileReplace, ReplacesALinkInsteadOfWritingThroughIt) {
  const fs::path elsewhere = folder_ / "elsewhere";
  std::ofstream(elsewhere) << "theirs";
  // create_symlink fails when the name is taken, so the file from SetUp goes first.
  fs::remove(file_);
  fs::create_symlink(elsewhere, file_);
  UniqueFd folder(open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  auto replaced = replaceFileAt(folder.get(), "settings", file_, [](int fd) -> Result<void> {
    (void)writeAll(fd, "ours");
    return {};
  });
  ASSERT_TRUE(replaced.ok()) << replaced.error().message;
  EXPECT_FALSE(fs::is_symlink(file_));
  EXPECT_EQ(contentOf(file_), "ours");
  EXPECT_EQ(contentOf(elsewhere), "theirs");
}

TEST_F(FileReplace, AMissingFolderNamesTheFile) {
  const fs::path missing = folder_ / "none" / "file";
  auto replaced = replaceFile(missing, "x");
  ASSERT_FALSE(replaced.ok());
  // Opening the folder fails before the writer runs, and the message still names the requested
  // file, not the folder.
  EXPECT_EQ(replaced.error().message, "cannot write `" + missing.string() + "`: No such file or directory");
}

}  // namespace
}  // namespace halvex::base
