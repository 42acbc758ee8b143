# The hardening a Debian package build gets from `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags`,
# for every target of every build, so that what a release or a package ships is built the way the
# distribution builds its own programs:
#   stack protector (strong), stack clash protection, control-flow protection (CET), format checks,
#   _FORTIFY_SOURCE=2 (checked string and memory functions; it needs optimisation, so not in Debug),
#   position-independent executables, and a read-only relocation table bound at start (relro, now).
# Immediate binding also makes a missing library function fail at start, so a release that needs a newer
# system fails the installer's `halvex --version` preflight instead of its first call of that function.
#
# A sanitizer build keeps everything but _FORTIFY_SOURCE, whose checked functions hide accesses from the
# sanitizer's own; a fuzzing build turns it all off (HALVEX_HARDENING=OFF).
option(HALVEX_HARDENING "Build with the distribution's hardening flags" ON)
if(NOT HALVEX_HARDENING)
  return()
endif()

# Position-independent code for executables (-fPIE, not the -fPIC that CMAKE_POSITION_INDEPENDENT_CODE gives
# static libraries, which would make their calls go through the PLT); shared libraries have -fPIC already.
set(halvex_linked_as_library "$<IN_LIST:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY;MODULE_LIBRARY>")
add_compile_options("$<$<NOT:${halvex_linked_as_library}>:-fPIE>")
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")
add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection -Wformat
                    -Werror=format-security)
if(NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize=")
  # Replaces any default the compiler may bring, in every configuration that optimises.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
