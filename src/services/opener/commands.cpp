/*
 * Decodes the opener's arguments and carries out its three commands on worker threads. Each
 * fields() ties JSON keys to decoders that cap the text, and the handlers move the decoded values
 * into a task for state->spawn, so setup must have filled in the shared state first. For a URL or
 * a path, the task decodes the scope from the request's grants, checks the target and only then
 * calls open(). Revealing has no scope step and goes from path conversion straight to the file
 * manager.
 */
#include "services/opener/commands.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json_fields.h"
#include "ipc/arg_decode.h"
#include "services/opener/paths.h"

namespace halvex::opener {
namespace {

using Json = nlohmann::json;

Error tooLong(const std::string& text, std::string_view what, std::size_t limit) {
  return fail("invalid length " + std::to_string(text.size()) + ", expected " + std::string(what) +
              " of at most " + std::to_string(limit) + " bytes");
}

// A string of at most `limit` bytes, measured before it is copied.
auto cappedText(std::size_t limit, std::string_view what) {
  // The closure keeps `what` as a view, so its text must outlive the decoder; the callers here
  // pass string literals.
  return [limit, what](const Json& value) -> Result<std::string> {
    if (!value.is_string()) return base::invalidType(value, "a string");
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() > limit) return tooLong(text, what, limit);
    return text;
  };
}

Result<std::vector<std::string>> decodePaths(const Json& value) {
  if (!value.is_array()) return base::invalidType(value, "a sequence");
  // The count is checked before the reserve below, so the page cannot choose how much is
  // allocated. 1024 paths pass and 1025 are refused.
  if (value.size() > kMaxRevealedItems) {
    return fail("invalid length " + std::to_string(value.size()) + ", expected at most " +
                std::to_string(kMaxRevealedItems) + " paths");
  }
  auto path = cappedText(kMaxPathBytes, "a path");
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const Json& item : value) {
    auto text = path(item);
    // One bad item fails the whole list, so a caller never gets part of it.
    if (!text) return text.error();
    out.push_back(std::move(*text));
  }
  return out;
}

ipc::ArgType<std::string> cappedString(std::size_t limit, std::string_view what) {
  return ipc::argType<std::string>("string", cappedText(limit, what));
}

constexpr std::string_view kDefaultApplication = "the default application";

// Decoded anew for each call from the grants of that request, so the check follows what the
// calling page was given.
Result<Scope> scopeOf(const CommandState& state, const std::shared_ptr<const ipc::Grants>& grants) {
  auto values = state.scope(grants);
  if (!values) return values.error();
  return decodeScope(*values, state.decoding);
}

void answerWith(const ipc::Responder& responder, const Result<void>& outcome) {
  if (outcome) {
    responder.resolve(nullptr);
  } else {
    responder.reject(outcome.error());
  }
}

// Opens `target` (a URL, or an absolute path whose file URI is `uri`) once the scope allowed it.
void open(const CommandState& state, const std::string& target, const std::string& uri,
          std::optional<std::string> with, const ipc::Responder& responder) {
  // This comes after the callers' scope check, which must still see "inAppBrowser" as the choice.
  // Left in place, the name would be started as a program by the next line.
  if (with == kInAppBrowser) with.reset();
  if (with) return answerWith(responder, state.launcher->startDetached(*with, target));
  state.launcher->openDefault(uri,
                              [responder](const Result<void>& outcome) { answerWith(responder, outcome); });
}

}  // namespace

Result<bool> requireLiteralLeadingDot(const Json* settings) {
  // A null pointer, a JSON null, and a missing or null field all mean the default, true. A section
  // of another type is an error, not a default.
  if (settings == nullptr || settings->is_null()) return true;
  if (!settings->is_object()) return base::invalidType(*settings, "struct Config");
  auto found = settings->find("requireLiteralLeadingDot");
  if (found == settings->end() || found->is_null()) return true;
  auto value = ipc::decodeJson<bool>(*found);
  if (!value) return fail(value.error().message + " for field `requireLiteralLeadingDot`");
  return *value;
}

ipc::ArgFields<OpenUrlArgs> OpenUrlArgs::fields() {
  return {ipc::arg(&OpenUrlArgs::url, "url", cappedString(kMaxUrlBytes, "a URL")),
          ipc::optionalArg(&OpenUrlArgs::with, "with", kDefaultApplication,
                           cappedString(kMaxNameBytes, "an application name"))};
}

ipc::ArgFields<OpenPathArgs> OpenPathArgs::fields() {
  return {ipc::arg(&OpenPathArgs::path, "path", cappedString(kMaxPathBytes, "a path")),
          ipc::optionalArg(&OpenPathArgs::with, "with", kDefaultApplication,
                           cappedString(kMaxNameBytes, "an application name"))};
}

ipc::ArgFields<RevealArgs> RevealArgs::fields() {
  return {
      ipc::arg(&RevealArgs::paths, "paths", ipc::argType<std::vector<std::string>>("string[]", decodePaths))};
}

void openUrl(const std::shared_ptr<CommandState>& state, OpenUrlArgs args, ipc::Request request,
             ipc::Responder responder) {
  state->spawn(
      [state, url = std::move(args.url), with = std::move(args.with), grants = request.grants, responder] {
        auto scope = scopeOf(*state, grants);
        if (!scope) return responder.reject(scope.error());
        auto address = urlToOpen(*scope, url, with);
        if (!address) return responder.reject(address.error());
        // A URL is its own URI, so the checked address serves both as the program's argument and
        // as what the default application gets.
        open(*state, *address, *address, with, responder);
      });
}

void openPath(const std::shared_ptr<CommandState>& state, OpenPathArgs args, ipc::Request request,
              ipc::Responder responder) {
  state->spawn(
      [state, path = std::move(args.path), with = std::move(args.with), grants = request.grants, responder] {
        auto scope = scopeOf(*state, grants);
        if (!scope) return responder.reject(scope.error());
        auto absolute = absoluteNormalPath(path);
        if (!absolute) return responder.reject(absolute.error());
        // The scope is matched against the absolute, normalised path, the same value that is
        // opened below, so the check and the launch cannot differ. The refusal quotes the path as
        // the page sent it.
        if (!pathAllowed(*scope, *absolute, with)) return responder.reject(pathRefused(path, with));
        auto uri = fileUri(*absolute);
        if (!uri) return responder.reject(uri.error());
        open(*state, *absolute, *uri, with, responder);
      });
}

void revealItemInDir(const std::shared_ptr<CommandState>& state, RevealArgs args, ipc::Request,
                     ipc::Responder responder) {
  state->spawn([state, paths = std::move(args.paths), responder] {
    std::vector<std::string> absolutes;
    std::vector<std::string> uris;
    // Every path is converted before anything is shown, so one bad path rejects the call with no
    // effect on the desktop.
    for (const std::string& path : paths) {
      auto absolute = absoluteNormalPath(path);
      if (!absolute) return responder.reject(absolute.error());
      auto uri = fileUri(*absolute);
      if (!uri) return responder.reject(uri.error());
      absolutes.push_back(std::move(*absolute));
      uris.push_back(std::move(*uri));
    }
    // An empty list succeeds without asking the file manager, and absolutes.front() below relies
    // on the list having an item.
    if (uris.empty()) return responder.resolve(nullptr);
    // Without a file manager that selects items, the folder of the first item opens instead.
    state->launcher->showItems(
        uris, [state, first = absolutes.front(), responder](const Result<void>& shown) {
          if (shown) return responder.resolve(nullptr);
          // The completion may run on any thread, the main one included, where openDefault must
          // not be called, so the fallback goes back to a worker. For a first item /home/a/x.txt
          // it opens /home/a, and the page gets that outcome instead of the file manager's error.
          state->spawn([state, first, responder] {
            std::optional<std::string> folder = parentDirectory(first);
            if (!folder) return responder.reject("Path doesn't have a parent: " + first);
            auto uri = fileUri(*folder);
            if (!uri) return responder.reject(uri.error());
            state->launcher->openDefault(
                *uri, [responder](const Result<void>& outcome) { answerWith(responder, outcome); });
          });
        });
  });
}

}  // namespace halvex::opener
