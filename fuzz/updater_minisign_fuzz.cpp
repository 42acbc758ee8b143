// Feeds arbitrary bytes to the minisign readers: the public-key file, the signature file, and both as the
// update feed delivers them (Base64 of the file text), then verifies a message with whatever parsed. The
// input is "key file \0 signature file \0 message"; each part is also read whole.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "release/minisign.h"
#include "release/minisign_verifier.h"
#include "release/signature.h"

namespace {

std::string base64(std::string_view text) {
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// The text up to the next NUL (or the end), advancing `rest` past it.
std::string_view nextPart(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace minisign = halvex::release::minisign;
  static const bool sodiumReady = sodium_init() >= 0;
  if (!sodiumReady) std::abort();

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)minisign::parsePublicKey(input);
  (void)minisign::parseSignature(input);

  std::string_view rest = input;
  const std::string_view keyText = nextPart(rest);
  const std::string_view signatureText = nextPart(rest);
  const std::span message(data + (size - rest.size()), rest.size());

  auto key = minisign::parsePublicKey(keyText);
  auto signature = minisign::parseSignature(signatureText);
  if (key && signature) (void)minisign::verify(*key, *signature, message);

  auto release =
      halvex::release::ReleaseVerifier::start(base64(keyText), base64(signatureText), "1.4.0", true);
  if (release) {
    // Streamed in two chunks, as a download arrives.
    release->update(message.first(message.size() / 2));
    release->update(message.subspan(message.size() / 2));
    (void)release->finish(message);
  }
  return 0;
}
