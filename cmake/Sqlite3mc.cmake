# The Windows engine's SQLite: the SQLite3 Multiple Ciphers amalgamation,
# fetched and checked by scripts/fetch-sqlite3mc, compiled to read and write
# the files Debian's SQLCipher 3 makes: its cipher scheme in the legacy format
# of version 3 (PBKDF2-HMAC-SHA1 with 64,000 rounds, HMAC-SHA1, 1,024-byte
# pages). The remaining settings follow Debian's sqlcipher build where they
# change what SQL is accepted or how data is kept, so both builds answer the
# same statements; none of the package's own build settings are used (its
# SQLITE_DQS=0, for one, would reject the double-quoted texts of the Jet
# dialect).
set(QOR_SQLITE3MC_DIR ${CMAKE_BINARY_DIR}/_deps/sqlite3mc)
execute_process(
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-sqlite3mc ${QOR_SQLITE3MC_DIR}
  RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "The SQLite amalgamation could not be fetched and checked (scripts/fetch-sqlite3mc).")
endif()

add_library(qor_sqlite3mc STATIC ${QOR_SQLITE3MC_DIR}/sqlite3.c)
add_library(qor::sqlite3mc ALIAS qor_sqlite3mc)
# The engine includes <sqlcipher/sqlite3.h>, as Debian installs it.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/_deps/include/sqlcipher)
file(WRITE ${CMAKE_BINARY_DIR}/_deps/include/sqlcipher/sqlite3.h
     "// Generated: the Windows engine's SQLite, as Debian's sqlcipher header is named.\n#include \"${QOR_SQLITE3MC_DIR}/sqlite3.h\"\n")
target_include_directories(qor_sqlite3mc SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/_deps/include ${QOR_SQLITE3MC_DIR})
target_compile_definitions(qor_sqlite3mc
  PRIVATE
    CODEC_TYPE=CODEC_TYPE_SQLCIPHER
    SQLCIPHER_VERSION_DEFAULT=SQLCIPHER_VERSION_3
    SQLITE3MC_USE_SQLCIPHER_LEGACY
    SQLITE_THREADSAFE=1
    SQLITE_TEMP_STORE=2
    SQLITE_SECURE_DELETE
    SQLITE_MAX_SCHEMA_RETRY=25
    SQLITE_ENABLE_COLUMN_METADATA
    SQLITE_ENABLE_FTS3
    SQLITE_ENABLE_RTREE
    SQLITE_ENABLE_UPDATE_DELETE_LIMIT
    SQLITE_SOUNDEX
  PUBLIC
    SQLITE_HAS_CODEC=1)
# Third-party code: its warnings are not ours to mend.
target_compile_options(qor_sqlite3mc PRIVATE -w)
set_source_files_properties(${QOR_SQLITE3MC_DIR}/sqlite3.c PROPERTIES COMPILE_OPTIONS "-O2")
