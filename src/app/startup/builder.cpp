/*
 * Keeps the ordered service list and turns it into an application. Registration leaves one record
 * per name; build() moves the key, the script and the list into a shared Application, then lends
 * each setup a context whose callbacks lead to the host's loop, its main window and the policy.
 * Failures come back as results, so the caller decides whether to end the process.
 */
#include "app/startup/builder.h"

#include <algorithm>

#include "app/startup/runtime.h"
#include "host/menu.h"
#include "ipc/page_scripts.h"

namespace halvex::app {
namespace {

// The policy's scope values for a permitted call of `service`: those of the call's grants, then the
// service's global ones. The service decodes them into entries of its own.
services::ScopeSource scopeSource(std::shared_ptr<const ApplicationContext> context, std::string service) {
  // The closure shares ownership of the context, so a service may keep it after its setup and
  // query it call by call.
  return [context = std::move(context), service = std::move(service)](
             const std::shared_ptr<const ipc::Grants>& grants) -> Result<services::ScopeValues> {
    const policy::CapabilityPolicy& policy = context->capabilityPolicy();
    auto asIs = [](const nlohmann::json& value) -> Result<nlohmann::json> { return value; };
    // Null grants count as an empty list: the call then has no values of its own, but the global
    // ones below still apply.
    auto own = policy.commandScope<nlohmann::json>(grants ? *grants : policy::CommandGrants{}, asIs);
    if (!own) return own.error();
    auto global = policy.globalScope<nlohmann::json>(service, asIs);
    if (!global) return global.error();
    services::ScopeValues values{std::move(own->allow), std::move(own->deny)};
    values.allow.insert(values.allow.end(), global->allow.begin(), global->allow.end());
    values.deny.insert(values.deny.end(), global->deny.begin(), global->deny.end());
    return values;
  };
}

}  // namespace

// invokeKey_ is declared before invokeScript_, so it is already set when the script is built from
// it; swapping the two members would break that.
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
  // Iterates the application's own list, because services_ has been moved from.
  for (const auto& service : app->services()) {
    if (!service.setup) continue;
    // This context lasts for one iteration; a setup has to copy the members it wants later. The
    // loop and window callbacks hold plain pointers into `host`, which must outlive them.
    services::ServiceContext serviceContext{
        .spawn = spawnDetached,
        .postToMainThread = [loop =
                                 &host.loop()](std::function<void()> work) { loop->post(std::move(work)); },
        .config = app->context().serviceConfig(service.name),
        .package = {package.name, package.version, app->context().config().identifier},
        .scope = scopeSource(app->sharedContext(), service.name),
        .state = app->stateStore(),
        .bringToFront =
            [target = &host](const std::string& activationToken) {
              target->presentMainWindow(activationToken);
            },
    };
    if (auto done = service.setup(serviceContext); !done) return done.error();
  }
  if (auto menu = host.installMenu(host::defaultMenuBar(app->context().config().productName)); !menu) {
    return menu.error();
  }
  return app;
}

}  // namespace halvex::app
