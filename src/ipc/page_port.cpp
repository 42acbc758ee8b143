/*
 * Forwards a script only while the view's page number matches the stored one.
 */
#include "ipc/page_port.h"

namespace halvex::ipc {

void PagePort::evaluateScript(std::string script) {
  if (view_->currentPage() == page_) view_->evaluateScript(std::move(script));
}

}  // namespace halvex::ipc
