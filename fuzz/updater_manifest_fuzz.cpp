// Feeds arbitrary bytes to what a hostile update feed controls: the manifest body, the minisign signature
// text and the trusted comment's version field. None of it may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "release/manifest.h"
#include "release/minisign.h"
#include "release/signature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto document = halvex::release::parseManifestBody(input);
  if (document) (void)halvex::release::readManifest(*document);
  (void)halvex::release::minisign::parseSignature(input);
  (void)halvex::release::minisign::parsePublicKey(input);
  (void)halvex::release::decodeBase64Text(input);
  (void)halvex::release::checkSignedVersion(input, "1.4.0", true);
  return 0;
}
