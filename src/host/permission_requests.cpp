#include "host/permission_requests.h"

namespace halvex::host {

PermissionAnswer permissionAnswer(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::CameraOrMicrophone:
      // Calls and meetings in the workspace; the user decides, per request.
      return PermissionAnswer::AskUser;
    case PermissionKind::PointerLock:
      // The engine's own answer: it ends the lock on Escape, so the user keeps the pointer.
      return PermissionAnswer::Allow;
    // The device names are not needed to capture: a granted capture uses the default devices.
    case PermissionKind::DeviceList:
    // The shell has no location service to offer, and nothing in the workspace asks for one.
    case PermissionKind::Geolocation:
    // The bridge's notification service, under the policy, is the one way to the desktop's notifications.
    case PermissionKind::Notifications:
    // Reading the clipboard without the user's paste; the user's own paste (keys, menu) is not asked for.
    case PermissionKind::ClipboardRead:
    // No content decryption module is shipped.
    case PermissionKind::MediaKeySystem:
    // A third-party frame's cookies stay its own, as the engine keeps them by default.
    case PermissionKind::WebsiteDataAccess:
    case PermissionKind::Unknown:
      return PermissionAnswer::Deny;
  }
  return PermissionAnswer::Deny;
}

}  // namespace halvex::host
