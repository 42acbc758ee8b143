// The application as end-to-end tests of page-driven dialogs run it: the program's own start-up with the
// test policy of test_policy.h instead of the built-in one.
#include <memory>

#include "app/startup/startup.h"
#include "host/window_host.h"
#include "services/dialog/presenter.h"
#include "test_policy.h"

int main() {
  using namespace halvex;
  const std::unique_ptr<host::Host> host = host::createHost(app::programIdentity());
  return app::runApplication(
      *host, app::defaultStartupSteps(dialog::createPlatformPresenter(), e2e::buildTestPolicy));
}
