# What `cmake --install` puts in place on Linux, and the Debian package made
# from it:
#   bin/                                      the tools
#   <libdir>/libQORCommonFixtures.so.*        the shared library hosts load
#   include/QORCommonFixtures/qorcom.h        its C interface
#   <libdir>/cmake/QORCommonFixtures/         find_package(QORCommonFixtures CONFIG)
#   <libdir>/pkgconfig/QORCommonFixtures.pc   pkg-config QORCommonFixtures
#   share/QORCommonFixtures/sample/           a sample application folder
#   share/QORCommonFixtures/examples/         the example hosts, as sources
#   share/doc/qorcommonfixtures/              README, licences, the season's notes
#   share/man/man1/                           the tools' manual pages
# Included once every target exists, so that the install rules of all of them
# stay in this one place.
include(CMakePackageConfigHelpers)

set(QOR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QORCommonFixtures)
set(QOR_DATA_DIR ${CMAKE_INSTALL_DATADIR}/QORCommonFixtures)
set(QOR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/qorcommonfixtures)

install(TARGETS QORCommonFixtures EXPORT QORCommonFixturesTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/QORCommonFixtures)

set(qor_tools qor-db qor-host qor-notify qor-regsvr qorfixtures-demo)
foreach(tool ${qor_tools})
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# A manual page of each tool, made from its own --help by help2man (without a
# display, and without the sanitizers' leak report a build may carry).
set(qor_man_qor-db "create, fill and inspect the fixture data files")
set(qor_man_qor-host "host the fixture controls without a window, speaking JSON lines")
set(qor_man_qor-notify "send a notice to a running fixture list")
set(qor_man_qor-regsvr "run a library's self-registration")
set(qor_man_qorfixtures-demo "show the fixture controls in a window")
find_program(QOR_HELP2MAN help2man)
if(QOR_HELP2MAN)
  # The page's date is the last commit's, not the build's, so that a package
  # built again from the same sources holds the same pages.
  set(qor_source_date "$ENV{SOURCE_DATE_EPOCH}")
  if(qor_source_date STREQUAL "")
    execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE qor_source_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  set(qor_man_date "")
  if(qor_source_date MATCHES "^[0-9]+$")
    set(qor_man_date SOURCE_DATE_EPOCH=${qor_source_date})
  endif()
  set(qor_man_pages "")
  foreach(tool ${qor_tools})
    if(TARGET ${tool})
      set(page ${PROJECT_BINARY_DIR}/man/${tool}.1.gz)
      add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen
                ASAN_OPTIONS=detect_leaks=0 QOR_RUNTIME_DIR=${PROJECT_BINARY_DIR}/man ${qor_man_date}
                ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:${tool}> "-DNAME=${qor_man_${tool}}" -DHELP2MAN=${QOR_HELP2MAN}
                -DOUTPUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/QorManPage.cmake
        DEPENDS ${tool} ${PROJECT_SOURCE_DIR}/cmake/QorManPage.cmake
        COMMENT "Manual page of ${tool}"
        VERBATIM)
      list(APPEND qor_man_pages ${page})
    endif()
  endforeach()
  add_custom_target(qor-man-pages ALL DEPENDS ${qor_man_pages})
  install(FILES ${qor_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: the tools get no manual pages (scripts/install-deps installs it)")
endif()

# The CMake package: an imported QORCommonFixtures::QORCommonFixtures whose
# include folder and language level come with it.
install(EXPORT QORCommonFixturesTargets
  NAMESPACE QORCommonFixtures::
  DESTINATION ${QOR_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QORCommonFixturesConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QORCommonFixturesConfig.cmake
  INSTALL_DESTINATION ${QOR_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QORCommonFixturesConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QORCommonFixturesConfig.cmake
              ${PROJECT_BINARY_DIR}/QORCommonFixturesConfigVersion.cmake
  DESTINATION ${QOR_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place, so that a tree
# installed with `cmake --install --prefix` anywhere works as well as /usr.
set(QOR_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH QOR_PC_TO_PREFIX /${QOR_PC_DIR} /)
string(REGEX REPLACE "/$" "" QOR_PC_TO_PREFIX "${QOR_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/QORCommonFixtures.pc.in ${PROJECT_BINARY_DIR}/QORCommonFixtures.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/QORCommonFixtures.pc DESTINATION ${QOR_PC_DIR})

# A sample application folder, written by the tool just built. Its fixtures lie
# around QOR_SAMPLE_DAY: the day of the configure run, which follows
# SOURCE_DATE_EPOCH when that is set, so a package built twice from the same
# sources holds the same files.
if(TARGET qor-db)
  if(NOT QOR_SAMPLE_DAY)
    string(TIMESTAMP QOR_SAMPLE_DAY "%Y-%m-%d" UTC)
  endif()
  set(qor_sample ${PROJECT_BINARY_DIR}/install-sample/sample)
  install(CODE "
    file(REMOVE_RECURSE \"${qor_sample}\")
    set(ENV{QT_QPA_PLATFORM} offscreen)
    execute_process(COMMAND \"$<TARGET_FILE:qor-db>\" sample \"${qor_sample}\" --today ${QOR_SAMPLE_DAY}
                    RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR \"qor-db sample failed: \${rc}\")
    endif()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${QOR_DATA_DIR}\" TYPE DIRECTORY FILES \"${qor_sample}\")
  ")
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${QOR_DATA_DIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${QOR_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${QOR_DOC_DIR} RENAME copyright)
install(FILES ${PROJECT_SOURCE_DIR}/apps/qorfixtures-demo/data/LICENSE.md
  DESTINATION ${QOR_DOC_DIR} RENAME sample-season-LICENSE.md)
install(FILES ${PROJECT_SOURCE_DIR}/apps/qorfixtures-demo/data/README.md
  DESTINATION ${QOR_DOC_DIR} RENAME sample-season-README.md)

# The Debian package (cpack -G DEB in a build configured with
# CMAKE_INSTALL_PREFIX=/usr; `make package` does both).
set(CPACK_PACKAGE_NAME qorcommonfixtures)
set(CPACK_PACKAGE_VENDOR "The QORCommonFixtures authors")
set(CPACK_PACKAGE_CONTACT "The QORCommonFixtures authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sports-fixtures controls for desktop hosts, with their tools")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A library of sports-fixtures controls (a fixture-list pager, a countdown and a selector of fixture selections) "
  "that a host application reaches through a plain C interface, with the tools that make and inspect its data "
  "files, a scriptable host, a demo window and a sample application folder.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shell's open action (the update page) starts xdg-open when it is there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_PACKAGE_INSTALL_DIRECTORY QORCommonFixtures)
include(CPack)
