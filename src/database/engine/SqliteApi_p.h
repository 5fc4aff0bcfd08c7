#pragma once
// Private to the engine: the C interface of the storage library the engine is
// built on. SQLCipher by default; Debian's plain SQLite when the build asks for
// it (QOR_ENGINE_SYSTEM_SQLITE), which keeps the engine honest about depending
// only on what every SQLite release documents.
#if defined(QOR_ENGINE_PLAIN_SQLITE)
#include <sqlite3.h>
#else
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>
#endif
