# What the Windows target builds on: the SQLite amalgamation with SQLCipher 3's
# format, GoogleTest from Debian's sources, and the Windows libraries the
# backends call. Included by the top-level CMakeLists.txt for a Windows build.
set(CMAKE_AUTOMOC OFF)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)

include(${CMAKE_CURRENT_LIST_DIR}/Sqlite3mc.cmake)

# widl reads the standard IDL files (oaidl.idl) from Wine's development
# headers, which Debian's mingw-w64 headers leave out, and the standard OLE
# automation library (stdole2.tlb) from Wine.
find_path(QOR_IDL_INCLUDE oaidl.idl PATHS /usr/include/wine/wine/windows NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(QOR_STDOLE_DIR stdole2.tlb PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows NO_CMAKE_FIND_ROOT_PATH REQUIRED)

if(QOR_BUILD_TESTS)
  # Debian's googletest package ships the sources; built here with the cross compiler.
  set(QOR_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${QOR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest's own build names its targets GTest::gtest and GTest::gmock.
  include(GoogleTest)
endif()

# A path of the build machine as the Windows programs under Wine see it: Wine
# maps the root of the file system to drive Z:.
function(qor_wine_path var path)
  set(${var} "Z:${path}" PARENT_SCOPE)
endfunction()
