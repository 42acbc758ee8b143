// Native message and file dialogs: the service's registration record.
#pragma once

#include <memory>

#include "services/dialog/presenter.h"
#include "services/service_record.h"

namespace halvex::dialog {

// The "dialog" service: its page script and its commands, which show their dialogs through `presenter`
// (the platform's binding; without one every dialog answers as if cancelled). Its setup keeps the native
// operations (Dialogs) and the file-access scope (FileAccessScope) in the application's state, where other
// native code such as the update flow finds them. Call on the main thread, once, at start-up.
services::ServiceRecord serviceRecord(std::shared_ptr<Presenter> presenter);

}  // namespace halvex::dialog
