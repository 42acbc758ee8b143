#include "services/dialog/dialog_service.h"

#include "ipc/page_scripts.h"

namespace halvex::dialog {

app::ServiceRecord serviceRecord() {
  app::ServiceRecord record;
  record.name = "dialog";
  record.pageScript = std::string(ipc::dialogPageScript());
  return record;
}

}  // namespace halvex::dialog
