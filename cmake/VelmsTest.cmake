# velms_add_test(<name> <sources...> [LIBS <libs...>])
# One QtTest executable registered with ctest. Tests link the library and the test support by default;
# widget tests run on the offscreen platform so they need no screen.
function(velms_add_test name)
    cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
    add_executable(${name} ${T_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE velms_testsupport VelHalApi Qt5::Test ${T_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=velms.*.debug=false"
        TIMEOUT 600)
endfunction()
