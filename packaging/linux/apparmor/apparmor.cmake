# The AppArmor profile of the Debian package and the maintainer scripts that put it in place (see postinst for
# where and why). Included by packaging/linux/CMakeLists.txt before CPack.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/halvex DESTINATION /usr/share/halvex/apparmor COMPONENT system
        EXCLUDE_FROM_ALL)
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
