# Link libraries of each benchmark in this folder: set(QOR_BENCH_LIBS_<file name> ...).
# The raw sides of the benchmarks call SQLCipher (and derive its keys) themselves.
pkg_check_modules(QOR_BENCH_LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
set(QOR_BENCH_LIBS_clock_bench qor::clock qor::testworld PkgConfig::SQLCIPHER PkgConfig::QOR_BENCH_LIBCRYPTO)
set(QOR_BENCH_LIBS_fixturelist_bench qor::fixturelist qor::testworld PkgConfig::SQLCIPHER)
set(QOR_BENCH_LIBS_messagetrap_bench qor::windows)
set(QOR_BENCH_LIBS_engine_bench qor::database qor::engine PkgConfig::SQLCIPHER Qt6::Sql)
set(QOR_BENCH_LIBS_registry_bench qor::platform)
set(QOR_BENCH_LIBS_linereader_bench qor::hostcore)
set(QOR_BENCH_LIBS_jet_bench qor::engine PkgConfig::SQLCIPHER)
set(QOR_BENCH_LIBS_interchange_bench qor::interchange qor::testworld PkgConfig::SQLCIPHER)
