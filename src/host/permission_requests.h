// What the window answers to each kind of permission request the web engine may make for a page.
//
// The list is closed: a kind the engine adds later is `Unknown` and refused until it is given an answer
// here. Pure; any thread.
#pragma once

namespace halvex::host {

enum class PermissionKind {
  CameraOrMicrophone,  // getUserMedia
  DeviceList,          // the labels of MediaDevices.enumerateDevices
  Geolocation,         // the Geolocation API
  Notifications,       // the Web Notification API
  ClipboardRead,       // the Async Clipboard API's read
  PointerLock,         // Element.requestPointerLock
  MediaKeySystem,      // Encrypted Media Extensions
  WebsiteDataAccess,   // a third-party frame asking for its cookies (the Storage Access API)
  Unknown,             // also the engine's former "install missing media plugins", which it no longer asks
};

enum class PermissionAnswer {
  AskUser,  // for the service's own pages only (media_permission.h); refused for every other page
  Allow,
  Deny,
};

PermissionAnswer permissionAnswer(PermissionKind kind);

}  // namespace halvex::host
