#include "services/notification/notification_service.h"

#include "ipc/page_scripts.h"

namespace halvex::notification {

app::ServiceRecord serviceRecord() {
  app::ServiceRecord record;
  record.name = "notification";
  record.pageScript = ipc::notificationPageScript();
  return record;
}

}  // namespace halvex::notification
