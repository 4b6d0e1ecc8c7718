# Run by cpack before it builds the packages: without these tools CPack would still write a package, one whose
# Depends miss the libraries the program links (dpkg-shlibdeps) and that installs but cannot start.
# A tool that is there but may not be run counts as missing.
cmake_policy(SET CMP0109 NEW)
if(CPACK_GENERATOR STREQUAL "DEB")
    foreach(tool dpkg-shlibdeps file)
        find_program(VELMS_PACKAGE_TOOL_${tool} ${tool})
        if(NOT VELMS_PACKAGE_TOOL_${tool})
            message(FATAL_ERROR "${tool} is missing, so the package's dependencies cannot be found. Install the "
                "packaging tools first (as root: apt-get install dpkg-dev file), or run scripts/package.sh, which does.")
        endif()
    endforeach()
endif()
