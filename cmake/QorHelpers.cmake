# Warnings stay private to our own targets; QOR_WERROR makes them errors (CI
# turns it on, so that a warning cannot slip in unseen).
function(qor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(QOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Platform backends live in folders named for their platform, beside each
# other: win32/ for the Windows target; qt/ and posix/ for the Linux build,
# whose fakes (fake/) lean on Qt too.
function(qor_platform_filter var)
  if(QOR_WINDOWS)
    list(FILTER ${var} EXCLUDE REGEX "/(qt|posix|fake)/")
  else()
    list(FILTER ${var} EXCLUDE REGEX "/win32/")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# qor_library(name SOURCES ... LIBS ...): one library per layer, alias qor::<name>.
function(qor_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  list(FILTER ARG_SOURCES EXCLUDE REGEX "_test\\.cpp$")
  qor_platform_filter(ARG_SOURCES)
  set(cpp ${ARG_SOURCES})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qor_${name} STATIC ${ARG_SOURCES})
  add_library(qor::${name} ALIAS qor_${name})
  target_include_directories(qor_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # Our headers need C++20 (automation/Date.h among them); saying so here lets a
  # project that adds this one with add_subdirectory compile against any layer.
  target_compile_features(qor_${name} PUBLIC cxx_std_20)
  target_link_libraries(qor_${name} PUBLIC ${ARG_LIBS})
  qor_warnings(qor_${name})
endfunction()

# The environment of every test (no display, a fixed zone and locale) and the
# sanitizers' options are set by the test main itself (tests/support/TestMain.cpp),
# so that a test binary run by hand behaves as it does under CTest.

# qor_add_test(name SOURCES ... LIBS ...): a GoogleTest executable whose
# cases are discovered when CTest runs, so a broken test binary never stops the build.
function(qor_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qor::testsupport GTest::gtest GTest::gmock)
  qor_warnings(${name})
  if(QOR_WINDOWS)
    # Each program runs whole in one Wine process: starting Wine once per case
    # would cost more than the cases.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
endfunction()

# qor_add_benchmark(name SOURCES ... LIBS ...)
function(qor_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  qor_warnings(${name})
endfunction()

# qor_layer(name DIR dir LIBS ...): a layer library made of every .cpp under dir,
# so adding a file to a layer needs no edit here.
function(qor_layer name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  qor_library(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
endfunction()

# qor_test_dir(LIBS ...): one test executable for the *_test.cpp files of the
# current test folder, named after the folder (tests/database/engine -> database_engine_test).
function(qor_test_dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "${rel}")
  qor_add_test(${name}_test SOURCES ${sources} LIBS ${ARG_LIBS})
endfunction()
