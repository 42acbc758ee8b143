// The release tool against the real minisign command: each side's keys and signatures work for the other.
#include <gtest/gtest.h>

#include "release/errors.h"
#include "release/signature.h"
#include "release/test_support.h"

namespace halvex::release {
namespace {

namespace fs = std::filesystem;
using testing::PasswordPipe;
using testing::runShell;
using testing::runTool;
using testing::shellQuoted;
using testing::TempDir;
using testing::writeFile;

// Each test gets its own temporary directory holding the archive, the key pair k.pub and k.sec,
// and the signature beside the archive. The helpers run one side or the other on those same paths,
// so a test mixes them freely: make a key with one, sign with the other, then verify.
class MinisignInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(runShell("minisign -v").status, 0)
        << "the minisign command is needed (scripts/setup installs it)";
    // 300006 bytes, more than four 64 KiB buffers, so code that reads the archive through
    // readChunks sees it in several pieces.
    writeFile(archive(), std::string(300000, 'a') + "Halvex");
  }

  fs::path at(const char* name) const { return dir.path() / name; }
  fs::path archive() const { return at("Halvex-1.5.0.tar.gz"); }

  // The password goes in as one line on a pipe, so an empty one still sends a line end. No output
  // path is given: verifyWithMinisign looks for the signature at the archive's path plus ".sig".
  testing::CliRun signHere(const std::string& password) {
    PasswordPipe pipe(password + "\n");
    return runTool({"sign", archive(), "--secret-key", at("k.sec"), "--version", "1.5.0", "--password-fd",
                    pipe.fdArgument()});
  }

  testing::ShellRun verifyWithMinisign() {
    return runShell("minisign -V -p " + shellQuoted(at("k.pub")) + " -m " + shellQuoted(archive()) + " -x " +
                    shellQuoted(archive().string() + ".sig"));
  }

  // minisign -S with the trusted comment "timestamp:1<TAB>version:<version>", or its own default comment.
  testing::ShellRun signWithMinisign(const std::string& password, const char* version) {
    // The doubled backslash reaches the shell as \t, which printf turns into a real tab. The
    // double quotes around $(...) keep the result one argument.
    const std::string comment =
        version ? " -t \"$(printf 'timestamp:1\\tversion:%s' " + std::string(version) + ")\"" : "";
    return runShell("minisign -S -s " + shellQuoted(at("k.sec")) + " -m " + shellQuoted(archive()) + " -x " +
                        shellQuoted(archive().string() + ".sig") + comment,
                    password + "\n");
  }

  testing::CliRun manifestHere() {
    return runTool({"manifest", "--archive", archive(), "--url", "https://127.0.0.1/Halvex-1.5.0.tar.gz",
                    "--version", "1.5.0", "--public-key", at("k.pub"), "--output", at("latest.json")});
  }

  TempDir dir;
};

// The fixed clock of the test support makes the timestamp in the trusted comment predictable, so
// the whole comment can be compared, tabs included.
TEST_F(MinisignInterop, AKeyMinisignMadeWithoutPasswordSignsHereAndMinisignVerifies) {
  ASSERT_EQ(
      runShell("minisign -G -W -p " + shellQuoted(at("k.pub")) + " -s " + shellQuoted(at("k.sec"))).status,
      0);
  const auto signedHere = signHere("");
  ASSERT_EQ(signedHere.status, 0) << signedHere.err;
  const auto verified = verifyWithMinisign();
  EXPECT_EQ(verified.status, 0) << verified.output;
  EXPECT_NE(verified.output.find("Trusted comment: timestamp:" + std::to_string(testing::kFixedNow) +
                                 "\tfile:Halvex-1.5.0.tar.gz\tversion:1.5.0"),
            std::string::npos)
      << verified.output;

  // The signature file stays as it was while the archive changes, so this failure shows that the
  // success above depended on the content.
  writeFile(archive(), "tampered");
  EXPECT_NE(verifyWithMinisign().status, 0);
}

TEST_F(MinisignInterop, AKeyMinisignProtectedWithAPasswordOpensHereWithThatPassword) {
  // minisign's own scrypt cost (1 GiB, seconds per try): the slowest test here, so it tries the right
  // password only; wrong ones are refused by the same checksum, tested on cheaper keys.
  ASSERT_EQ(runShell("minisign -G -p " + shellQuoted(at("k.pub")) + " -s " + shellQuoted(at("k.sec")),
                     "m1n1sign\nm1n1sign\n")
                .status,
            0);
  // The password minisign was given twice above, once to set it and once to confirm it.
  const auto signedHere = signHere("m1n1sign");
  ASSERT_EQ(signedHere.status, 0) << signedHere.err;
  const auto verified = verifyWithMinisign();
  EXPECT_EQ(verified.status, 0) << verified.output;
}

TEST_F(MinisignInterop, KeysMadeHereSignInMinisignAndItsSignaturesPassTheManifestCheck) {
  for (const bool encrypted : {true, false}) {
    SCOPED_TRACE(encrypted ? "password-protected key" : "key without password");
    // Both rounds share one directory, so the previous round's keys are cleared first. In the
    // first round there is nothing to delete, and fs::remove then just returns false.
    fs::remove(at("k.pub"));
    fs::remove(at("k.sec"));
    // The pipe is made in both rounds but handed over only for the encrypted key. It must live
    // until runTool returns, as the tool reads the password from its descriptor.
    PasswordPipe pipe("interop\n");
    std::vector<std::string> args = {"keygen", "--public-key", at("k.pub"), "--secret-key", at("k.sec")};
    if (encrypted) {
      args.insert(args.end(), {"--password-fd", pipe.fdArgument()});
    } else {
      args.emplace_back("--unencrypted");
    }
    ASSERT_EQ(runTool(args).status, 0);

    // The signed version has to equal the --version that manifestHere passes, or the manifest
    // would be refused.
    const auto signedThere = signWithMinisign(encrypted ? "interop" : "", "1.5.0");
    ASSERT_EQ(signedThere.status, 0) << signedThere.output;
    ASSERT_EQ(verifyWithMinisign().status, 0);
    const auto made = manifestHere();
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::exists(at("latest.json")));
    // Removed so that the existence check in the next round can only be met by that round's own
    // output.
    fs::remove(at("latest.json"));
  }
}

TEST_F(MinisignInterop, MinisignsDefaultCommentNamesNoVersionSoNoManifestIsMade) {
  ASSERT_EQ(
      runShell("minisign -G -W -p " + shellQuoted(at("k.pub")) + " -s " + shellQuoted(at("k.sec"))).status,
      0);
  // A null version leaves out -t, so minisign writes its default trusted comment, which has no
  // version field. The signature itself is valid; only the missing field can cause the refusal
  // below.
  ASSERT_EQ(signWithMinisign("", nullptr).status, 0);
  const auto refused = manifestHere();
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(errors::kSignedVersionMissing), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(at("latest.json")));
}

}  // namespace
}  // namespace halvex::release
