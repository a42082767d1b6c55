# GoogleTest is built from Debian's sources with the project's compiler and flags, so that the
# sanitizer build and the mingw-w64 cross build link a matching copy.
if(NOT TARGET gtest)
    set(HORAVELL_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(
        ${HORAVELL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM
    )
endif()
include(GoogleTest)

# A cross build runs its tests through CMAKE_CROSSCOMPILING_EMULATOR (Wine, for the mingw-w64
# build) in one throw-away prefix per build tree. The "wine" fixture creates the prefix once
# and keeps its wineserver running for the whole CTest run, then shuts it down.
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(HORAVELL_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
endif()

# horavell_use_wine(TEST ...): the tests run under Wine in the build tree's prefix.
function(horavell_use_wine)
    if(NOT DEFINED HORAVELL_WINEPREFIX)
        return()
    endif()
    get_property(fixture GLOBAL PROPERTY HORAVELL_WINE_FIXTURE)
    if(NOT fixture)
        set_property(GLOBAL PROPERTY HORAVELL_WINE_FIXTURE ON)
        set(script "${PROJECT_SOURCE_DIR}/tests/win32/wine-prefix.sh")
        add_test(NAME wine_prefix_up COMMAND ${script} up)
        add_test(NAME wine_prefix_down COMMAND ${script} down)
        set_tests_properties(wine_prefix_up PROPERTIES FIXTURES_SETUP wine)
        set_tests_properties(wine_prefix_down PROPERTIES FIXTURES_CLEANUP wine)
        set_property(
            TEST wine_prefix_up wine_prefix_down APPEND
            PROPERTY ENVIRONMENT "WINEPREFIX=${HORAVELL_WINEPREFIX}"
        )
    endif()
    set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED wine)
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "WINEPREFIX=${HORAVELL_WINEPREFIX}")
endfunction()

# horavell_test_suite(NAME SOURCES ... LIBS ... [NO_TEST]): one test executable, registered with
# CTest. Natively each test case is its own CTest entry; a cross build runs the whole executable
# through CMAKE_CROSSCOMPILING_EMULATOR as one entry. With NO_TEST the caller registers it, for a
# suite that needs more around it than the emulator (a display).
function(horavell_test_suite name)
    cmake_parse_arguments(ARG "NO_TEST" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    # The tests sit above every layer; what each test file includes is checked by
    # tools/check_includes.py.
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    horavell_warnings(${name})
    target_link_libraries(
        ${name} PRIVATE ${ARG_LIBS} horavell_test_support GTest::gmock GTest::gtest_main
    )
    if(ARG_NO_TEST)
        return()
    endif()
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${name} COMMAND ${name})
        horavell_use_wine(${name})
    else()
        # A test that reached the system bus could ask the system's timedated to move the
        # machine's clock: the unit tests get a bus address where nothing listens. Nor do they
        # reach the developer's session bus, whose panel would show their tray icons.
        gtest_discover_tests(
            ${name} DISCOVERY_MODE PRE_TEST
            PROPERTIES
                ENVIRONMENT
                "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/horavell-unit-tests-have-no-system-bus"
                ENVIRONMENT_MODIFICATION
                "DBUS_SESSION_BUS_ADDRESS=set:unix:path=/nonexistent/horavell-unit-tests-have-no-session-bus"
        )
    endif()
endfunction()
