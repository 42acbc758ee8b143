/*
 * Turns a command line into one of four release commands and an exit status. runCli looks up the
 * first word in the commands() table, parseArguments checks the rest against that command's spec,
 * and the chosen function does the work, handing a failure back as a Result that runCli prints.
 * Misuse found before the command starts ends with status 2, a failure reported by the command
 * itself with 1. The commands work together through files: keygen writes the secret key that sign
 * loads and the public key that manifest reads, and manifest looks by default for the .sig name
 * that sign uses by default.
 */
#include "release/cli.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "release/bundle_archive.h"
#include "release/debian_package.h"
#include "release/file_io.h"
#include "release/key_pair.h"
#include "release/minisign_verifier.h"
#include "release/password.h"
#include "release/release_manifest.h"
#include "release/signer.h"

namespace halvex::release {
namespace {

namespace fs = std::filesystem;

// Goes to out for help and to err after a usage mistake. The text is kept by hand, while the
// accepted options come from commands(), so a new option has to be added in both places.
constexpr std::string_view kUsage =
    "usage:\n"
    "  halvex-release pack BUNDLE_DIR --output FILE.tar.gz [--name TOP_FOLDER] [--mtime SECONDS]\n"
    "  halvex-release keygen --public-key FILE --secret-key FILE [--unencrypted] [--password-fd N] "
    "[--force]\n"
    "  halvex-release sign FILE --secret-key FILE --version VERSION [--output FILE.sig] [--password-fd N]\n"
    "  halvex-release manifest --archive FILE --url URL --version VERSION --public-key FILE\n"
    "                          [--signature FILE.sig] [--notes TEXT | --notes-file FILE] [--pub-date "
    "RFC3339]\n"
    "                          [--deb FILE.deb --deb-url URL [--deb-signature FILE.deb.sig]]\n"
    "                          --output latest.json\n"
    "\n"
    "Passwords are read from the terminal without echo, from standard input when it is not a terminal, or\n"
    "from the descriptor given with --password-fd; never from the command line.\n";

// Keys, signatures and notes are a few hundred bytes; these caps only stop a wrong file being read whole.
constexpr std::size_t kMaxKeyFileBytes = 4096;
constexpr std::size_t kMaxNotesBytes = 1 << 20;

// The parsed command line: options by name (without "--"), then the positional arguments.
struct Arguments {
  // std::less<> makes the lookups transparent: a string_view or literal can be searched for
  // without building a std::string first.
  std::map<std::string, std::string, std::less<>> options;
  std::set<std::string, std::less<>> flags;
  std::vector<std::string> positional;

  // nullopt means the option was not given, which differs from an empty value: `--notes=` yields
  // an engaged empty string, so value_or keeps it and does not use its default.
  std::optional<std::string> option(std::string_view name) const {
    auto found = options.find(name);
    if (found == options.end()) return std::nullopt;
    return found->second;
  }
};

// What one command accepts. An option name belongs in one of the two sets: parseArguments looks in
// flagOptions first, so a name in both would act as a flag.
struct CommandSpec {
  std::set<std::string, std::less<>> valueOptions;
  std::set<std::string, std::less<>> flagOptions;
  std::size_t positional = 0;
};

// Starts at 1 because args[0] is the command name, which only serves the messages here. The first
// mistake ends the parse, so an unknown option is reported before a wrong number of positional
// arguments. On success positional holds exactly spec.positional entries, which is why pack and
// sign may read positional[0] unchecked.
Result<Arguments> parseArguments(const std::vector<std::string>& args, const CommandSpec& spec) {
  Arguments parsed;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only a leading "--" makes an option. `-o` and a bare `--` are kept as positional arguments,
    // and the bare `--` does not end option parsing.
    if (!arg.starts_with("--") || arg == "--") {
      parsed.positional.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    std::optional<std::string> value;
    // Splits at the first '=' only, so `--notes=a=b` gives the name "notes" and the value "a=b".
    // The value has to be copied out before resize cuts the name down.
    if (auto equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (spec.flagOptions.contains(name)) {
      // Even `--force=` is refused, as the empty text after '=' still counts as a value. Repeating
      // a flag is harmless because flags is a set.
      if (value) return fail("--" + name + " takes no value");
      parsed.flags.insert(name);
    } else if (spec.valueOptions.contains(name)) {
      if (!value) {
        if (i + 1 == args.size()) return fail("--" + name + " needs a value");
        // The next argument is taken whatever it looks like: in `--notes --force` the value is
        // "--force". The increment keeps the loop from reading it again as an argument of its own.
        value = args[++i];
      }
      if (!parsed.options.emplace(name, *value).second) return fail("--" + name + " is given twice");
    } else {
      return fail("unknown option --" + name + " for " + args[0]);
    }
  }
  if (parsed.positional.size() != spec.positional)
    return fail(args[0] + " takes " + std::to_string(spec.positional) + " file argument" +
                (spec.positional == 1 ? "" : "s"));
  return parsed;
}

// A missing option is found here and not in parseArguments, so it counts as a failure of the
// command: status 1 and no usage text.
Result<std::string> required(const Arguments& arguments, std::string_view name) {
  auto value = arguments.option(name);
  if (!value) return fail("--" + std::string(name) + " is required");
  return *value;
}

// from_chars takes neither leading spaces nor a plus sign, and stops at the first character that
// does not fit. Comparing end with the end of the text therefore refuses "12x", while the error
// code covers empty and overflowing text.
Result<std::int64_t> parseSeconds(std::string_view text, std::string_view what) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0)
    return fail(std::string(what) + " `" + std::string(text) + "` is not a number of seconds since 1970");
  return value;
}

// An explicit descriptor wins, then the terminal, then descriptor 0, standard input.
// checkPasswordFd must have accepted the arguments first, since std::stoi throws on text such as
// "x".
PasswordSource passwordSource(const Arguments& arguments, const CliEnvironment& environment) {
  // Parsed and checked by the caller.
  if (auto fd = arguments.option("password-fd")) return {std::stoi(*fd)};
  if (environment.stdinIsTerminal) return {};
  return {0};
}

// Parsing into an int makes a number too large for a descriptor fail as well. Only the form is
// checked, not whether the descriptor is open. Commands whose spec has no password-fd pass
// straight through.
Result<void> checkPasswordFd(const Arguments& arguments) {
  auto fd = arguments.option("password-fd");
  if (!fd) return {};
  int value = -1;
  auto [end, error] = std::from_chars(fd->data(), fd->data() + fd->size(), value);
  if (error != std::errc() || end != fd->data() + fd->size() || value < 0)
    return fail("--password-fd `" + *fd + "` is not a file descriptor number");
  return {};
}

// libsodium's encoded length counts the terminating NUL, so 3 bytes give a buffer of 5 characters,
// and dropping the last one leaves the 4 of the base64 text.
std::string base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);
  return text;
}

Result<void> pack(const Arguments& arguments, CliEnvironment& environment) {
  PackOptions options;
  options.bundle = arguments.positional[0];
  auto output = required(arguments, "output");
  if (!output) return output.error();
  options.output = *output;
  // Normalising gives a usable folder name for paths such as `.` or `out/Halvex/`. The latter ends
  // in a separator and has no filename, so its parent path is taken and the name becomes "Halvex".
  const fs::path normal = fs::absolute(options.bundle).lexically_normal();
  options.topLevel = arguments.option("name").value_or(
      (normal.has_filename() ? normal : normal.parent_path()).filename().string());
  // --mtime comes before SOURCE_DATE_EPOCH, and 0 stands in when neither is set. It is a fixed
  // value, not the clock, so the time passed on does not change from run to run. The label given
  // to parseSeconds names the source that was used.
  std::string mtime = arguments.option("mtime").value_or(environment.sourceDateEpoch.value_or("0"));
  auto seconds = parseSeconds(mtime, arguments.option("mtime") ? "--mtime" : "SOURCE_DATE_EPOCH");
  if (!seconds) return seconds.error();
  options.modificationTime = *seconds;
  auto packed = packBundle(options);
  if (!packed) return packed;
  environment.out << "packed " << options.bundle.string() << " as " << options.output.string() << " (folder "
                  << options.topLevel << ")\n";
  return {};
}

Result<void> keygen(const Arguments& arguments, CliEnvironment& environment) {
  auto publicPath = required(arguments, "public-key");
  if (!publicPath) return publicPath.error();
  auto secretPath = required(arguments, "secret-key");
  if (!secretPath) return secretPath.error();
  const bool unencrypted = arguments.flags.contains("unencrypted");
  if (unencrypted && arguments.option("password-fd"))
    return fail("--unencrypted and --password-fd contradict each other");
  const bool force = arguments.flags.contains("force");
  // Done before the password is asked for and the key is made, so a refusal costs the user
  // nothing. The secret key is looked at first and is the one named when both files exist.
  // exists() returns false on an error, which leaves a path that cannot be examined to the write
  // below.
  if (!force) {
    for (const std::string* path : {&*secretPath, &*publicPath}) {
      std::error_code error;
      if (fs::exists(*path, error)) return fail("`" + *path + "` exists already (--force replaces it)");
    }
  }

  std::optional<std::string> password;
  if (!unencrypted) {
    auto typed = readNewPassword(passwordSource(arguments, environment));
    if (!typed) return typed.error();
    password = std::move(*typed);
  }
  auto key = generateKeyPair();
  if (!key) return key.error();
  auto secretText = encodeSecretKeyFile(*key, password, environment.kdfLimits);
  // Wiped before the result is examined, so the failure path clears it too. sodium_memzero is used
  // because a compiler may drop a plain memset on memory that is not read again.
  if (password) sodium_memzero(password->data(), password->size());
  if (!secretText) return secretText.error();
  const std::string publicText = encodePublicKeyFile(key->publicKey());

  auto write = force ? replaceFile : writeNewFile;
  // The secret key goes first, readable by its owner alone. If this write fails, no public key is
  // written for a secret key that was not stored.
  auto secretWritten = write(*secretPath, *secretText, 0600);
  sodium_memzero(secretText->data(), secretText->size());
  if (!secretWritten) return secretWritten;
  auto publicWritten = write(*publicPath, publicText, 0644);
  if (!publicWritten) return publicWritten;
  environment.out << "key " << keyIdText(key->keyId) << ": secret key " << *secretPath
                  << (unencrypted ? " (no password)" : " (password protected)") << ", public key "
                  << *publicPath << "\nBuild with -DHALVEX_UPDATER_PUBKEY=" << base64(publicText) << "\n";
  return {};
}

// Reads, parses and unlocks the key named by --secret-key. A password is asked for only when the
// file says it is encrypted; otherwise unlockSecretKey gets an empty one. The file text and the
// password are each wiped before the outcome is looked at, so early returns do not skip it.
Result<SecretKey> loadSecretKey(const Arguments& arguments, CliEnvironment& environment) {
  auto path = required(arguments, "secret-key");
  if (!path) return path.error();
  auto text = readSmallFile(*path, kMaxKeyFileBytes);
  if (!text) return text.error();
  auto file = parseSecretKeyFile(*text, *path);
  sodium_memzero(text->data(), text->size());
  if (!file) return file.error();
  std::string password;
  if (file->encrypted) {
    auto typed = readPassword(passwordSource(arguments, environment), "Password for " + *path + ": ");
    if (!typed) return typed.error();
    password = std::move(*typed);
  }
  auto key = unlockSecretKey(*file, password, *path);
  sodium_memzero(password.data(), password.size());
  return key;
}

// Signing and checking use two independent paths (libsodium signing here, the updater's verifier there), so
// a signature that reaches the feed is one the application accepts.
Result<void> checkSignature(const SecretKey& key, const fs::path& file, const std::string& signatureText) {
  auto signature = minisign::parseSignature(signatureText);
  if (!signature) return signature.error();
  // Uses the public half derived from the secret key itself, so no public key file is needed to
  // sign.
  auto verifier = minisign::Verifier::start(key.publicKey(), *signature);
  if (!verifier) return verifier.error();
  auto read = readChunks(file, [&](std::span<const std::uint8_t> chunk) { verifier->update(chunk); });
  if (!read) return read;
  return verifier->finish({});
}

Result<void> sign(const Arguments& arguments, CliEnvironment& environment) {
  const fs::path file = arguments.positional[0];
  auto versionText = required(arguments, "version");
  if (!versionText) return versionText.error();
  auto version = parseReleaseVersion(*versionText);
  if (!version) return version.error();
  std::error_code error;
  // The file, its package header and the version are checked before loadSecretKey, so a mistyped
  // path does not cost a password prompt.
  if (!fs::is_regular_file(file, error))
    return fail("cannot read `" + file.string() +
                "`: " + (fs::exists(file, error) ? "not a file" : "No such file or directory"));
  if (file.extension() == ".deb") {
    // A file that only bears the name would be refused by every package install after publishing.
    std::vector<std::uint8_t> head;
    auto read = readChunks(file, [&](std::span<const std::uint8_t> chunk) {
      // Chunks can be of any size, so the header is gathered across them. take never exceeds what
      // is still missing, which keeps the subtraction from wrapping; once head is full it is 0 and
      // later chunks add nothing.
      const std::size_t take = std::min(chunk.size(), kDebianPackageHeaderBytes - head.size());
      head.insert(head.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
    });
    if (!read) return read;
    if (!isDebianPackage(head)) return fail("`" + file.string() + "` is not a Debian package");
  }
  // Only the base name goes into the signed comment, so the directory the file was signed in does
  // not show.
  auto comment = releaseTrustedComment(environment.now(), file.filename().string(), *version);
  if (!comment) return comment.error();
  auto key = loadSecretKey(arguments, environment);
  if (!key) return key.error();
  auto signature = signFile(*key, file, *comment);
  if (!signature) return signature.error();
  // Reads the file again and checks the new signature before writing it. When this fails, an
  // earlier .sig at the output path stays as it was.
  auto checked = checkSignature(*key, file, *signature);
  if (!checked) return fail("the new signature does not verify: " + checked.error().message);
  const fs::path output = arguments.option("output").value_or(file.string() + ".sig");
  auto written = replaceFile(output, *signature, 0644);
  if (!written) return written;
  environment.out << "signed " << file.string() << " for version " << version->toString() << " with key "
                  << keyIdText(key->keyId) << ": " << output.string() << "\n";
  return {};
}

// Collects the request from options and files, then leaves the checks across them to
// buildManifest. It needs the public key only, so it asks for no password. The output is written
// last, so a failure before that leaves an existing feed untouched.
Result<void> manifest(const Arguments& arguments, CliEnvironment& environment) {
  ManifestRequest request;
  auto archive = required(arguments, "archive");
  if (!archive) return archive.error();
  request.archive = *archive;
  auto url = required(arguments, "url");
  if (!url) return url.error();
  request.url = *url;
  auto versionText = required(arguments, "version");
  if (!versionText) return versionText.error();
  auto version = parseReleaseVersion(*versionText);
  if (!version) return version.error();
  request.version = *version;
  auto output = required(arguments, "output");
  if (!output) return output.error();
  auto publicPath = required(arguments, "public-key");
  if (!publicPath) return publicPath.error();
  auto publicText = readSmallFile(*publicPath, kMaxKeyFileBytes);
  if (!publicText) return publicText.error();
  request.publicKeyText = *publicText;
  auto signatureText =
      readSmallFile(arguments.option("signature").value_or(*archive + ".sig"), kMaxKeyFileBytes);
  if (!signatureText) return signatureText.error();
  request.signatureText = *signatureText;
  if (arguments.option("notes") && arguments.option("notes-file"))
    return fail("--notes and --notes-file contradict each other");
  if (auto notesFile = arguments.option("notes-file")) {
    auto notes = readSmallFile(*notesFile, kMaxNotesBytes);
    if (!notes) return notes.error();
    request.notes = *notes;
  } else {
    request.notes = arguments.option("notes").value_or("");
  }
  // value_or evaluates its argument in either case, so pubDateNow must be callable even when
  // --pub-date is given.
  request.pubDate = arguments.option("pub-date").value_or(environment.pubDateNow());

  const auto deb = arguments.option("deb");
  const auto debUrl = arguments.option("deb-url");
  // One without the other is refused, so debUrl can be dereferenced below once deb is known to be
  // set.
  if (deb.has_value() != debUrl.has_value()) return fail("--deb and --deb-url go together");
  if (arguments.option("deb-signature") && !deb) return fail("--deb-signature needs --deb");
  if (deb) {
    auto debSignature =
        readSmallFile(arguments.option("deb-signature").value_or(*deb + ".sig"), kMaxKeyFileBytes);
    if (!debSignature) return debSignature.error();
    request.debianPackage =
        DebianPackageRelease{.url = *debUrl, .package = *deb, .signatureText = *debSignature};
  }

  auto text = buildManifest(request);
  if (!text) return text.error();
  auto written = replaceFile(*output, *text, 0644);
  if (!written) return written;
  environment.out << "manifest for " << request.version.toString() << " written to " << *output << "\n";
  return {};
}

// One row of the command table. run is called only with arguments that passed spec, so a function
// may rely on the positional count but must check its required options itself.
struct Command {
  std::string_view name;
  CommandSpec spec;
  Result<void> (*run)(const Arguments&, CliEnvironment&);
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// In each row the first list takes values, the second holds flags, and the number is the count of
// positional arguments.
const std::vector<Command>& commands() {
  static const std::vector<Command> kCommands = {
      {"pack", {{"output", "name", "mtime"}, {}, 1}, pack},
      {"keygen", {{"public-key", "secret-key", "password-fd"}, {"unencrypted", "force"}, 0}, keygen},
      {"sign", {{"secret-key", "version", "output", "password-fd"}, {}, 1}, sign},
      {"manifest",
       {{"archive", "url", "version", "public-key", "signature", "notes", "notes-file", "pub-date", "output",
         "deb", "deb-url", "deb-signature"},
        {},
        0},
       manifest},
  };
  return kCommands;
}

}  // namespace

int runCli(const std::vector<std::string>& args, CliEnvironment& environment) {
  // Help is recognised only as the first word: `pack --help` is an unknown option with status 2.
  // No arguments at all prints the same text, but to err and with status 2.
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    (args.empty() ? environment.err : environment.out) << kUsage;
    return args.empty() ? 2 : 0;
  }
  for (const Command& command : commands()) {
    if (command.name != args[0]) continue;
    auto arguments = parseArguments(args, command.spec);
    if (!arguments) {
      environment.err << "halvex-release: " << arguments.error().message << "\n" << kUsage;
      return 2;
    }
    // Runs before the command, so a malformed descriptor number counts as wrong usage even when
    // required options are missing too.
    if (auto fd = checkPasswordFd(*arguments); !fd) {
      environment.err << "halvex-release: " << fd.error().message << "\n";
      return 2;
    }
    auto done = command.run(*arguments, environment);
    if (!done) {
      environment.err << "halvex-release: " << done.error().message << "\n";
      return 1;
    }
    return 0;
  }
  environment.err << "halvex-release: unknown command `" << args[0] << "`\n" << kUsage;
  return 2;
}

}  // namespace halvex::release
