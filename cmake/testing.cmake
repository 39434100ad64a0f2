# GoogleTest, and the one way in which a test program is declared.
include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
    set(QVMJ2K_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
    set(INSTALL_GTEST OFF)
    set(BUILD_GMOCK OFF CACHE BOOL "")
    add_subdirectory(${QVMJ2K_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)
else()
    find_package(GTest REQUIRED)
endif()

# add_test_program(<name> SOURCES <file>... [LIBRARIES <target>...] [PROPERTIES <key> <value>...])
function(add_test_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES;PROPERTIES")
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE project_options GTest::gtest_main ${arg_LIBRARIES})
    target_compile_definitions(${name} PRIVATE TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES TIMEOUT 120 ${arg_PROPERTIES})
    # And the program whole, as a developer runs it, which shows a test that leaves something behind
    # for the next. Only `ctest -C Whole` runs these.
    add_test(NAME ${name}.whole COMMAND ${name} --gtest_brief=1 CONFIGURATIONS Whole)
    set_tests_properties(${name}.whole PROPERTIES LABELS whole TIMEOUT 300 ${arg_PROPERTIES})
endfunction()
