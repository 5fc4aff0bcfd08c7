# Link libraries of each benchmark in this folder: set(QOR_BENCH_LIBS_<file name> ...).
set(QOR_BENCH_LIBS_clock_bench qor::clock qor::testworld)
set(QOR_BENCH_LIBS_fixturelist_bench qor::fixturelist qor::testworld)
set(QOR_BENCH_LIBS_messagetrap_bench qor::windows)
set(QOR_BENCH_LIBS_engine_bench qor::database qor::engine PkgConfig::SQLCIPHER Qt6::Sql)
set(QOR_BENCH_LIBS_registry_bench qor::platform)
set(QOR_BENCH_LIBS_linereader_bench qor::hostcore)
set(QOR_BENCH_LIBS_jet_bench qor::engine PkgConfig::SQLCIPHER)
set(QOR_BENCH_LIBS_interchange_bench qor::interchange qor::testworld PkgConfig::SQLCIPHER)
