# Runs inside `cmake --install` (and CPack's staging): installs the polkit action of the updater's helper
# when the bundle goes to a system place, where root owns it and updates need an administrator. A bundle laid
# out anywhere else (a release being packed, a user's own folder) installs no system file.
#
# Set by the caller: HALVEX_POLKIT_TEMPLATE, HALVEX_POLKIT_ACTION, HALVEX_PRODUCT_NAME, HALVEX_HELPER_NAME.
if(NOT CMAKE_INSTALL_PREFIX MATCHES "^/(usr|opt)(/|$)")
  return()
endif()
set(HALVEX_HELPER_PATH "${CMAKE_INSTALL_PREFIX}/${HALVEX_HELPER_NAME}")
set(action_file "$ENV{DESTDIR}/usr/share/polkit-1/actions/${HALVEX_POLKIT_ACTION}.policy")
message(STATUS "Installing: ${action_file}")
configure_file("${HALVEX_POLKIT_TEMPLATE}" "${action_file}" @ONLY)
file(CHMOD "${action_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
