/*
 * Checks the path code at three levels: the text functions by themselves, the mapping from
 * directory numbers to paths, and the resolve_directory command as the page would call it. The
 * last two use small fake system lookups in place of the session's settings, so the expected paths
 * are the same on every machine. Failures are compared by their full message, which makes the
 * wording part of what these tests fix.
 */
#include "services/path/path_functions.h"

#include <gtest/gtest.h>

#include "services/path/base_directory.h"
#include "services/path/path_service.h"

namespace halvex::path {
namespace {

TEST(PathFunctions, normalize_join_and_resolve_work_on_text_alone) {
  const std::pair<const char*, const char*> normalized[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"//a//b/", "/a/b"},
      {"/a/./b/../c", "/a/c"},
      {"/../a", "/a"},
      {"a/../..", ".."},
      {"../../x/./y", "../../x/y"},
      {"a/b/../../..", ".."},
      {"/a/b/../../..", "/"},
  };
  // The input is printed on failure, because the loop would otherwise not show which row broke.
  for (const auto& [in, out] : normalized) EXPECT_EQ(normalize(in), out) << in;

  EXPECT_EQ(join({"a", "b/../c", "/d"}), "a/c/d");
  EXPECT_EQ(join({"/srv", "", "x"}), "/srv/x");
  EXPECT_EQ(join({}), ".");
  // The joined text is "/srv/../../etc": the first ".." removes "srv" and the second has nothing
  // left to remove at the root.
  EXPECT_EQ(join({"/srv", "../../etc"}), "/etc");

  EXPECT_EQ(resolve({"a", "/b", "c"}, "/home/u"), "/b/c");
  // The parts combine to "a/../b" before the current directory goes in front, so "a" cancels out.
  EXPECT_EQ(resolve({"a", "../b"}, "/home/u"), "/home/u/b");
  EXPECT_EQ(resolve({}, "/home/u"), "/home/u");
}

TEST(PathFunctions, dirname_extname_and_basename_take_the_last_component_apart) {
  EXPECT_EQ(*dirname("/srv/files/report.txt"), "/srv/files");
  EXPECT_EQ(*dirname("/srv/files/"), "/srv");
  EXPECT_EQ(*dirname("/srv"), "/");
  EXPECT_EQ(*dirname("report.txt"), ".");
  EXPECT_EQ(dirname("/").error().message, "the path / has no parent directory");
  // The two spaces are intended: the empty path stands between them.
  EXPECT_EQ(dirname("").error().message, "the path  has no parent directory");

  EXPECT_EQ(*extname("archive.tar.gz"), "gz");
  EXPECT_EQ(*extname("/srv/report.txt/"), "txt");
  // The names fail for different reasons: no dot at all, a dot only at the start, a dot only at
  // the end, no name left after trimming, or the parent segment.
  for (const char* none : {"Makefile", ".profile", "dir/", "name.", "/", ".."}) {
    EXPECT_FALSE(extname(none)) << none;
  }

  EXPECT_EQ(*basename("/srv/report.txt", std::nullopt), "report.txt");
  EXPECT_EQ(*basename("/srv/report.txt", ".txt"), "report");
  EXPECT_EQ(*basename("/srv/.txt", ".txt"), ".txt");
  EXPECT_EQ(*basename("/srv/report.txt", ".md"), "report.txt");
  EXPECT_EQ(basename("/", std::nullopt).error().message, "the path / has no file name");
  EXPECT_TRUE(isAbsolute("/x"));
  EXPECT_FALSE(isAbsolute("x/y"));
  EXPECT_FALSE(isAbsolute(""));
}

TEST(BaseDirectories, the_app_s_own_directories_sit_under_the_user_s_named_by_the_identifier) {
  // This lookup knows only the directories the rows below build on; the default branch makes
  // Runtime, number 22, unavailable.
  const SystemDirectories system = [](BaseDirectory directory) -> std::optional<std::string> {
    switch (directory) {
      case BaseDirectory::Config:
        return "/home/u/.config";
      case BaseDirectory::Data:
      case BaseDirectory::LocalData:
        return "/home/u/.local/share";
      case BaseDirectory::Cache:
        return "/home/u/.cache";
      case BaseDirectory::Home:
        return "/home/u";
      default:
        return std::nullopt;
    }
  };
  // The keys are the numbers the page sends. Data and LocalData share one path in the lookup
  // above, so 14 and 15 agree, and the log directory 17 is a "logs" folder inside the
  // application's local data.
  const std::pair<std::uint16_t, const char*> found[] = {
      {21, "/home/u"},
      {3, "/home/u/.config"},
      {13, "/home/u/.config/com.example.app"},
      {14, "/home/u/.local/share/com.example.app"},
      {15, "/home/u/.local/share/com.example.app"},
      {16, "/home/u/.cache/com.example.app"},
      {17, "/home/u/.local/share/com.example.app/logs"},
  };
  for (const auto& [number, path] : found) {
    EXPECT_EQ(*resolveBaseDirectory(number, "com.example.app", system), path) << number;
  }
  EXPECT_EQ(resolveBaseDirectory(22, "com.example.app", system).error().message,
            "the Runtime directory is not available");
  // A number that stands for no directory gets a different message from a known directory the
  // system cannot supply, such as 22 above.
  EXPECT_EQ(resolveBaseDirectory(0, "x", system).error().message, "unknown directory 0");
  EXPECT_EQ(resolveBaseDirectory(24, "x", system).error().message, "unknown directory 24");
}

TEST(PathService, resolve_directory_joins_the_given_path_and_reports_argument_errors) {
  // The record's setup is not run, so no identifier is set; the directories asked for here do not
  // need one.
  services::ServiceRecord record = serviceRecord([](BaseDirectory d) -> std::optional<std::string> {
    if (d == BaseDirectory::Document) return "/home/u/Documents";
    return std::nullopt;
  });
  // Calls the handler straight from the record's table. `out` is read as soon as the handler
  // returns, so this relies on the answer arriving before that. Results and rejections both end up
  // in it as JSON text.
  auto call = [&](ipc::Json args) {
    ipc::Request request;
    request.command = "plugin:path|resolve_directory";
    request.shortCommand = "resolve_directory";
    request.body = std::move(args);
    std::string out;
    (*record.commands.find("resolve_directory"))(
        std::move(request),
        ipc::Responder("resolve_directory", [&](const ipc::Answer& answer) { out = answer.json; }));
    return out;
  };
  EXPECT_EQ(call({{"directory", 6}}), "\"/home/u/Documents\"");
  // The extra path is normalised with the directory, so "q3/.." leaves no trace.
  EXPECT_EQ(call({{"directory", 6}, {"path", "q3/../report.txt"}}), "\"/home/u/Documents/report.txt\"");
  EXPECT_EQ(
      call({{"directory", "Document"}}),
      "\"invalid args `directory` for command `resolve_directory`: invalid type: string \\\"Document\\\", "
      "expected u16\"");
  // Number 9 is a valid directory that the lookup above does not supply, so the argument decodes
  // and the call fails later, in the resolving step.
  EXPECT_EQ(call({{"directory", 9}}), "\"the Public directory is not available\"");
}

}  // namespace
}  // namespace halvex::path
