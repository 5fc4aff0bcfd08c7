#pragma once
// For tests of what only an encrypted file has (passwords, keys): under the
// build on plain SQLite (QOR_ENGINE_SYSTEM_SQLITE) they skip and say why.
#include <gtest/gtest.h>

#include "database/engine/Engine.h"

#define QOR_SKIP_WITHOUT_ENCRYPTION()                                                                       \
    if (!::qor::database::engine::encryptsFiles())                                                          \
    GTEST_SKIP() << "the engine is built on plain SQLite " << ::qor::database::engine::sqliteVersion()      \
                 << ", which keeps files unencrypted: no password is checked and no key derived"
