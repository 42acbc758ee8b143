#include "services/opener/opener_service.h"

#include "ipc/page_scripts.h"

namespace halvex::opener {

app::ServiceRecord serviceRecord() {
  app::ServiceRecord record;
  record.name = "opener";
  record.pageScript = std::string(ipc::openerPageScript());
  return record;
}

}  // namespace halvex::opener
