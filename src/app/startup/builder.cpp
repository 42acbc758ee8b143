#include "app/startup/builder.h"

#include <algorithm>

#include "app/startup/runtime.h"
#include "host/menu.h"
#include "ipc/page_scripts.h"

namespace halvex::app {

Builder::Builder(std::string invokeKey)
    : invokeKey_(std::move(invokeKey)), invokeScript_(ipc::buildInvokeScript({invokeKey_, false})) {}

Result<void> Builder::registerService(services::ServiceRecord record) {
  // The bridge's own commands live under these names; a service there would shadow them.
  if (record.name == "core" || record.name == "bridge") {
    return fail("`" + record.name + "` is not a valid plugin name: \"core\" and \"bridge\" are reserved");
  }
  std::erase_if(services_,
                [&](const services::ServiceRecord& existing) { return existing.name == record.name; });
  services_.push_back(std::move(record));
  return {};
}

Result<AppHandle> Builder::build(std::shared_ptr<const ApplicationContext> context, host::Host& host) && {
  auto app = std::make_shared<Application>(std::move(context), std::move(invokeKey_),
                                           std::move(invokeScript_), std::move(services_), host);
  const PackageDetails& package = app->context().packageDetails();
  for (const auto& service : app->services()) {
    if (!service.setup) continue;
    services::ServiceContext serviceContext{
        .spawn = spawnDetached,
        .postToMainThread = [loop =
                                 &host.loop()](std::function<void()> work) { loop->post(std::move(work)); },
        .config = app->context().serviceConfig(service.name),
        .package = {package.name, package.version},
        .state = app->stateStore(),
    };
    if (auto done = service.setup(serviceContext); !done) return done.error();
  }
  if (auto menu = host.installMenu(host::defaultMenuBar(app->context().config().productName)); !menu) {
    return menu.error();
  }
  return app;
}

}  // namespace halvex::app
