# cmake -DTOOL=... -DNAME=... -DHELP2MAN=... -DOUTPUT=page.1.gz -P QorManPage.cmake
# The manual page of a tool, made by help2man from its --help and --version,
# compressed as manual pages are installed.
# For a tool with commands (qor-db) each command's own --help joins the page
# as a section of its own.
cmake_minimum_required(VERSION 3.25)

string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
set(extra "")
execute_process(COMMAND "${TOOL}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed: ${rc}")
endif()
string(FIND "${help}" "\nCommands:\n" at)
if(at GREATER -1)
  math(EXPR at "${at} + 11")
  string(SUBSTRING "${help}" ${at} -1 rest)
  string(REGEX MATCHALL "(^|\n)  [a-z][a-z-]*" names "${rest}")
  set(details "[COMMANDS IN DETAIL]\n")
  foreach(name ${names})
    string(STRIP "${name}" name)
    execute_process(COMMAND "${TOOL}" ${name} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${TOOL} ${name} --help failed: ${rc}")
    endif()
    # Shown as it prints: roff sees no escape or request in it.
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    string(APPEND details ".SS ${name}\n.nf\n${text}.fi\n")
  endforeach()
  set(extra "${page}.include")
  file(WRITE "${extra}" "${details}")
endif()

set(include_args "")
if(extra)
  set(include_args --include "${extra}")
endif()
execute_process(COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --name "${NAME}" --output "${page}" ${include_args} "${TOOL}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${TOOL}: ${rc}")
endif()
# -n: no name or time in the header, so that the same page gives the same bytes.
execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${page}: ${rc}")
endif()
