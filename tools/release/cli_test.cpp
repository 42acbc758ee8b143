/*
 * Runs the command line in-process through runTool and checks its exit status, its messages and
 * the files it leaves behind. One table test covers wrong usage; the ReleaseFlow tests share a
 * temporary directory fixture and chain keygen, pack, sign and manifest, with passwords handed
 * over through pipes. The results are read back with the functions the application uses for the
 * feed, and failing runs are also checked for files they must not leave.
 */
#include "release/cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "release/manifest.h"
#include "release/signature.h"
#include "release/test_support.h"

namespace halvex::release {
namespace {

namespace fs = std::filesystem;
using testing::PasswordPipe;
using testing::readFile;
using testing::runTool;
using testing::TempDir;
using testing::writeFile;

// Separates status 2, for mistakes found before a command starts, from status 1, for what the
// command itself reports. Several cases hold more than one mistake and so pin the order of the
// checks: `sign f --password-fd x` also lacks its key and version, yet the descriptor is what gets
// named.
TEST(Cli, WrongUsageExplainsItselfWithStatusTwo) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{}, 2, "usage:"},
      {{"publish"}, 2, "halvex-release: unknown command `publish`"},
      {{"pack"}, 2, "halvex-release: pack takes 1 file argument"},
      {{"sign", "f", "--secret-key"}, 2, "halvex-release: --secret-key needs a value"},
      {{"keygen", "--password", "hunter2"}, 2, "halvex-release: unknown option --password for keygen"},
      {{"keygen", "--force=yes"}, 2, "halvex-release: --force takes no value"},
      {{"sign", "f", "--version", "1.0.0", "--version", "2.0.0"},
       2,
       "halvex-release: --version is given twice"},
      {{"sign", "f", "--password-fd", "x"},
       2,
       "halvex-release: --password-fd `x` is not a file descriptor number"},
      // Complete usage, missing a required setting: the command itself says so.
      {{"pack", "dir"}, 1, "halvex-release: --output is required"},
  };
  for (const auto& c : cases) {
    const auto run = runTool(c.args);
    EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.args);
    // Compares only the start, because parsing mistakes and unknown commands are followed by the
    // whole usage text.
    EXPECT_TRUE(run.err.starts_with(c.error)) << run.err;
  }
  const auto help = runTool({"help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage:"));
}

// googletest builds a new fixture object for each test, so every test has its own dir and the
// short names such as k.sec do not clash between tests.
class ReleaseFlow : public ::testing::Test {
 protected:
  fs::path at(const char* name) const { return dir.path() / name; }

  // ASSERT_EQ needs a function returning void and leaves only this helper. After a failed keygen
  // the calling test still goes on, and its later steps fail as well.
  void makeKey(const std::string& password) {
    PasswordPipe pipe(password + "\n");
    const auto run = runTool({"keygen", "--public-key", at("k.pub"), "--secret-key", at("k.sec"),
                              "--password-fd", pipe.fdArgument()});
    ASSERT_EQ(run.status, 0) << run.err;
  }

  void makeBundle() {
    fs::create_directories(at("Halvex"));
    writeFile(at("Halvex") / ".halvex-bundle", "");
    writeFile(at("Halvex") / "halvex", "#!/bin/sh\n");
  }

  TempDir dir;
};

// The whole path with real files: each command reads what the one before it wrote. sign gets
// "v2.0.0" and manifest "2.0.0", which shows that both spellings name the same version.
TEST_F(ReleaseFlow, KeygenPackSignAndManifestMakeAFeedTheUpdaterAccepts) {
  makeKey("s3cret pass");
  // The mask keeps all permission bits, so the comparison is exact: a group or other bit on the
  // secret key fails it, not just a missing owner bit.
  EXPECT_EQ(fs::status(at("k.sec")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string pub = readFile(at("k.pub"));
  const std::string expectedSetting =
      "Build with -DHALVEX_UPDATER_PUBKEY=" + updater::testing::base64(pub) + "\n";

  makeBundle();
  auto run = runTool({"pack", at("Halvex"), "--output", at("Halvex-2.0.0.tar.gz")});
  ASSERT_EQ(run.status, 0) << run.err;
  // A second pipe with the same password, since what keygen read from the first one is gone.
  PasswordPipe password("s3cret pass\n");
  run = runTool({"sign", at("Halvex-2.0.0.tar.gz"), "--secret-key", at("k.sec"), "--version", "v2.0.0",
                 "--password-fd", password.fdArgument()});
  ASSERT_EQ(run.status, 0) << run.err;
  run = runTool({"manifest", "--archive", at("Halvex-2.0.0.tar.gz"), "--url",
                 "https://127.0.0.1:8443/downloads/Halvex-2.0.0.tar.gz", "--version", "2.0.0", "--public-key",
                 at("k.pub"), "--notes", "Two.", "--output", at("latest.json")});
  ASSERT_EQ(run.status, 0) << run.err;

  // What the application does with it: read the feed, select the entry, verify the archive.
  auto document = parseManifestBody(readFile(at("latest.json")));
  ASSERT_TRUE(document.ok());
  auto manifest = readManifest(*document);
  ASSERT_TRUE(manifest.ok()) << manifest.error().message;
  EXPECT_EQ(manifest->version.toString(), "2.0.0");
  // No --pub-date was given, so this is the date that the test environment's pubDateNow supplies.
  EXPECT_EQ(manifest->pubDate, "2024-05-01T08:00:00Z");
  const auto& entry = manifest->platforms->at("linux-x86_64-app");
  const std::string archive = readFile(at("Halvex-2.0.0.tar.gz"));
  // Takes the signature from the feed entry, not from the .sig file, so the copy made by manifest
  // is checked too. The public key is passed in base64, the form keygen prints for the build
  // setting.
  auto verified =
      verifyRelease(std::span(reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()),
                    updater::testing::base64(pub), entry.signature, "2.0.0", true);
  EXPECT_TRUE(verified.ok()) << verified.error().message;

  const std::string signature = readFile(at("Halvex-2.0.0.tar.gz.sig"));
  // The fields are separated by tabs, the file appears without its directory, and the "v" given to
  // sign is gone from the version. The timestamp can be compared exactly because the test clock is
  // fixed.
  EXPECT_NE(signature.find("trusted comment: timestamp:" + std::to_string(testing::kFixedNow) +
                           "\tfile:Halvex-2.0.0.tar.gz\tversion:2.0.0\n"),
            std::string::npos);
}

// Three runs in one directory: a refusal that must leave the old key alone, a forced replacement,
// and an empty password.
TEST_F(ReleaseFlow, KeygenNeverReplacesAKeyUnlessForcedAndRefusesAnEmptyPassword) {
  writeFile(at("k.sec"), "precious");
  PasswordPipe pipe("pw\n");
  auto run = runTool({"keygen", "--public-key", at("k.pub"), "--secret-key", at("k.sec"), "--password-fd",
                      pipe.fdArgument()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "halvex-release: `" + at("k.sec").string() + "` exists already (--force replaces it)\n");
  EXPECT_EQ(readFile(at("k.sec")), "precious");
  // The existing secret key stops the run before either file is written, so no public key may
  // appear beside a secret key it does not belong to.
  EXPECT_FALSE(fs::exists(at("k.pub")));

  run = runTool(
      {"keygen", "--public-key", at("k.pub"), "--secret-key", at("k.sec"), "--unencrypted", "--force"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(readFile(at("k.sec")), "precious");
  EXPECT_NE(run.out.find("(no password)"), std::string::npos);

  PasswordPipe empty("\n");
  // Uses new file names on purpose. With k.sec, which exists by now, the run would stop at the
  // existence check and never reach the password.
  run = runTool({"keygen", "--public-key", at("e.pub"), "--secret-key", at("e.sec"), "--password-fd",
                 empty.fdArgument()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("an empty password protects nothing"), std::string::npos);
  EXPECT_FALSE(fs::exists(at("e.sec")));
}

// Each case breaks one thing and leaves the rest valid, so the message can come only from that
// step. The wrong password gets furthest, as the file, the version and the key file are all read
// before it is tried.
TEST_F(ReleaseFlow, SignNamesAWrongPasswordAMissingFileAndAVersionThatDoesNotParse) {
  makeKey("right");
  writeFile(at("a.tar.gz"), "archive");
  const struct {
    std::vector<std::string> args;
    std::string password;
    std::string error;
  } cases[] = {
      {{"sign", at("a.tar.gz"), "--version", "1.0.0"}, "wrong", "Wrong password for that key"},
      {{"sign", at("none.tar.gz"), "--version", "1.0.0"},
       "right",
       "cannot read `" + at("none.tar.gz").string() + "`: No such file or directory"},
      {{"sign", at("a.tar.gz"), "--version", "1.0"}, "right", "the version `1.0` does not parse: "},
      {{"sign", at("a.tar.gz"), "--version", "1.0.0", "--secret-key", at("none.sec")},
       "right",
       "cannot read `" + at("none.sec").string() + "`: No such file or directory"},
  };
  for (const auto& c : cases) {
    PasswordPipe password(c.password + "\n");
    std::vector<std::string> args = c.args;
    // Adds the good key unless the case names its own, as a second --secret-key would be refused
    // as given twice.
    if (std::find(args.begin(), args.end(), "--secret-key") == args.end()) {
      args.emplace_back("--secret-key");
      args.push_back(at("k.sec"));
    }
    args.emplace_back("--password-fd");
    args.push_back(password.fdArgument());
    const auto run = runTool(args);
    EXPECT_EQ(run.status, 1) << c.error;
    // A prefix is enough here: the version message goes on after the colon with the parser's own
    // reason.
    EXPECT_TRUE(run.err.starts_with("halvex-release: " + c.error)) << run.err;
  }
  // Checked once after the loop, since none of the cases may leave a signature for a.tar.gz.
  EXPECT_FALSE(fs::exists(at("a.tar.gz.sig")));
}

// The archive is signed for 1.0.0 and announced as 1.0.1. Both versions are valid by themselves,
// so only the comparison with the signed comment can refuse the manifest.
TEST_F(ReleaseFlow, AManifestThatFailsItsCheckWritesNothing) {
  makeKey("pw");
  writeFile(at("a.tar.gz"), "archive");
  PasswordPipe password("pw\n");
  ASSERT_EQ(runTool({"sign", at("a.tar.gz"), "--secret-key", at("k.sec"), "--version", "1.0.0",
                     "--password-fd", password.fdArgument()})
                .status,
            0);
  const auto run =
      runTool({"manifest", "--archive", at("a.tar.gz"), "--url", "https://x.example/a.tar.gz", "--version",
               "1.0.1", "--public-key", at("k.pub"), "--output", at("latest.json")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.err.find("The update was signed for version 1.0.0 but the update endpoint announced version 1.0.1"),
      std::string::npos)
      << run.err;
  // Looks through the whole directory for names containing "latest.json", so a leftover such as
  // latest.json.tmp would fail the test as well as the file itself.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("latest.json"), std::string::npos) << entry.path();
}

TEST_F(ReleaseFlow, ADebIsSignedAsAnArchiveAndListedForPackageInstalls) {
  makeKey("pw");
  writeFile(at("a.tar.gz"), "archive");
  // The smallest start of a Debian package: the 8-byte ar magic, a 60-byte header for the member
  // debian-binary with size 4, and its 4 bytes "2.0\n", 72 bytes in all.
  writeFile(at("halvex_1.0.0_amd64.deb"),
            "!<arch>\ndebian-binary   0           0     0     644     4         `\n2.0\n");
  // Has the right extension but ordinary text inside, so it shows that sign looks at the content.
  writeFile(at("fake.deb"), "archive");
  // Makes a new pipe on each call, because a password can be read from a pipe only once.
  const auto sign = [&](const fs::path& file) {
    PasswordPipe password("pw\n");
    return runTool({"sign", file, "--secret-key", at("k.sec"), "--version", "1.0.0", "--password-fd",
                    password.fdArgument()});
  };
  ASSERT_EQ(sign(at("a.tar.gz")).status, 0);
  auto signedDeb = sign(at("halvex_1.0.0_amd64.deb"));
  ASSERT_EQ(signedDeb.status, 0) << signedDeb.err;
  EXPECT_NE(readFile(at("halvex_1.0.0_amd64.deb.sig")).find("\tfile:halvex_1.0.0_amd64.deb\tversion:1.0.0\n"),
            std::string::npos);
  auto fake = sign(at("fake.deb"));
  EXPECT_EQ(fake.status, 1);
  EXPECT_EQ(fake.err, "halvex-release: `" + at("fake.deb").string() + "` is not a Debian package\n");
  EXPECT_FALSE(fs::exists(at("fake.deb.sig")));

  // Leaves out --signature, so manifest falls back to a.tar.gz.sig. That file has to exist
  // already: it is read before the --deb options are compared, and without it the refusals below
  // would give another message.
  const std::vector<std::string> base = {
      "manifest",       "--archive", at("a.tar.gz"), "--url",     "https://x.example/a.tar.gz",
      "--version",      "1.0.0",     "--public-key", at("k.pub"), "--output",
      at("latest.json")};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = base;
    args.insert(args.end(), extra.begin(), extra.end());
    return runTool(args);
  };
  for (const auto& [extra, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--deb", at("halvex_1.0.0_amd64.deb")}, "--deb and --deb-url go together"},
           {{"--deb-url", "https://x.example/h.deb"}, "--deb and --deb-url go together"},
           {{"--deb-signature", at("a.tar.gz.sig")}, "--deb-signature needs --deb"},
       }) {
    auto refused = with(extra);
    // Status 1 and not 2, because each option is valid alone and only manifest knows which belong
    // together. The exact comparison also shows that no usage text follows.
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "halvex-release: " + error + "\n");
  }
  // Has to come before the successful run below, which creates the file.
  EXPECT_FALSE(fs::exists(at("latest.json")));

  auto written =
      with({"--deb", at("halvex_1.0.0_amd64.deb"), "--deb-url", "https://x.example/halvex_1.0.0_amd64.deb"});
  ASSERT_EQ(written.status, 0) << written.err;
  const auto json = nlohmann::json::parse(readFile(at("latest.json")));
  EXPECT_EQ(json["platforms"]["linux-x86_64-deb"]["url"], "https://x.example/halvex_1.0.0_amd64.deb");
  // The feed carries the complete .sig text in base64, found through the default name because
  // --deb-signature is not given.
  EXPECT_EQ(json["platforms"]["linux-x86_64-deb"]["signature"],
            updater::testing::base64(readFile(at("halvex_1.0.0_amd64.deb.sig"))));
  // Adding the package must not change the plain entry, which still points at the archive.
  EXPECT_EQ(json["platforms"]["linux-x86_64"]["url"], "https://x.example/a.tar.gz");
}

}  // namespace
}  // namespace halvex::release
