# Debian's hardening flags (dpkg-buildflags with every hardening feature: stack protector, fortified libc calls,
# format checks, read-only relocations and immediate binding) for optimised builds, as Debian builds its own
# packages. The optimisation and debug levels stay the build type's. Sanitizer and fuzzer builds switch it off:
# fortified calls hide the accesses those tools must see.
option(VELMS_HARDENING "Build with Debian's hardening flags (dpkg-buildflags) in optimised builds" ON)
if(NOT VELMS_HARDENING OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    return()
endif()
find_program(VELMS_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT VELMS_DPKG_BUILDFLAGS)
    message(WARNING "dpkg-buildflags (package dpkg-dev) is missing: building without Debian's hardening flags")
    return()
endif()
function(velms_buildflags var kind)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        ${VELMS_DPKG_BUILDFLAGS} --get ${kind} OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O[0-9s]?|g[0-9]?|ffile-prefix-map=.*)$")
    set(${var} ${flags} PARENT_SCOPE)
endfunction()
velms_buildflags(VELMS_HARDENING_CPPFLAGS CPPFLAGS)
velms_buildflags(VELMS_HARDENING_CXXFLAGS CXXFLAGS)
velms_buildflags(VELMS_HARDENING_LDFLAGS LDFLAGS)
add_compile_options(${VELMS_HARDENING_CPPFLAGS} ${VELMS_HARDENING_CXXFLAGS})
add_link_options(${VELMS_HARDENING_LDFLAGS})
string(JOIN " " shown ${VELMS_HARDENING_CPPFLAGS} ${VELMS_HARDENING_CXXFLAGS} ${VELMS_HARDENING_LDFLAGS})
message(STATUS "Debian hardening flags: ${shown}")
