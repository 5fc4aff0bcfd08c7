# The test world (World.h): no test framework in it, so that the benchmarks
# link it too; included from the top level when either is built.
add_library(qor_testworld STATIC ${CMAKE_CURRENT_LIST_DIR}/World.cpp ${CMAKE_CURRENT_LIST_DIR}/World.h)
add_library(qor::testworld ALIAS qor_testworld)
target_include_directories(qor_testworld PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(qor_testworld PUBLIC qor::windows qor::companion qor::system qor::platform)
qor_warnings(qor_testworld)
