#include "app/config/window_url.h"

namespace halvex::app {

Result<url::Url> resolveWindowUrl(const WindowUrl& windowUrl, const url::Url& applicationUrl) {
  if (auto absolute = url::parse(windowUrl.text)) return absolute;
  // The application's entry page is the hosted page itself; joining "index.html" would replace its path.
  if (windowUrl.text == "index.html") return applicationUrl;
  auto joined = url::parse(windowUrl.text, &applicationUrl);
  if (!joined) {
    return fail("invalid window url `" + windowUrl.text + "`: " + joined.error().message);
  }
  return joined;
}

}  // namespace halvex::app
