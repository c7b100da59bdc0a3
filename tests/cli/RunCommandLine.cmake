# Runs the client once with a command line (cmake -P), for add_command_line_test, and checks
# its exit code, its output and that it left no demo database behind.
#
# The client runs without a display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset)
# unless DISPLAY_MODE is "offscreen", and with settings and data folders of its own in
# WORK_DIR, so that neither a user's settings nor a demo database made earlier change a test.
#
# Inputs (-D): CLIENT, WORK_DIR, ARGS ("|" between arguments), DISPLAY_MODE, EXPECT_EXIT,
# STDOUT (regex), STDOUT_NOT (regex), STDERR (regex), STDERR_LINES (count), NO_DEMO (set: no
# demo database may exist afterwards), STAYS_OPEN (seconds: an interactive window, which must
# still be running then, and is ended; EXPECT_EXIT is not checked), DEMO_MADE (set: the demo
# database must exist afterwards).

foreach(required CLIENT WORK_DIR EXPECT_EXIT)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "RunCommandLine.cmake: ${required} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data" "${WORK_DIR}/config")
string(REPLACE "|" ";" arguments "${ARGS}")
set(display --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
if(DISPLAY_MODE STREQUAL "offscreen")
  set(display QT_QPA_PLATFORM=offscreen)
endif()
set(timeout)
if(STAYS_OPEN)
  set(timeout TIMEOUT ${STAYS_OPEN})
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env ${display} "XDG_DATA_HOME=${WORK_DIR}/data" "XDG_CONFIG_HOME=${WORK_DIR}/config"
          "XDG_CONFIG_DIRS=${WORK_DIR}/config-dirs" "${CLIENT}" ${arguments}
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  ${timeout})

set(failures)
if(STAYS_OPEN)
  if(NOT result MATCHES "timeout")
    list(APPEND failures "the window did not stay open: exit ${result}")
  endif()
elseif(NOT result STREQUAL "${EXPECT_EXIT}")
  list(APPEND failures "exit ${result}, expected ${EXPECT_EXIT}")
endif()
if(DEFINED STDOUT AND NOT STDOUT STREQUAL "" AND NOT output MATCHES "${STDOUT}")
  list(APPEND failures "standard output does not match ${STDOUT}")
endif()
if(DEFINED STDOUT_NOT AND NOT STDOUT_NOT STREQUAL "" AND output MATCHES "${STDOUT_NOT}")
  list(APPEND failures "standard output matches ${STDOUT_NOT}")
endif()
if(DEFINED STDERR AND NOT STDERR STREQUAL "" AND NOT errors MATCHES "${STDERR}")
  list(APPEND failures "standard error does not match ${STDERR}")
endif()
if(DEFINED STDERR_LINES AND NOT STDERR_LINES STREQUAL "")
  string(REGEX MATCHALL "\n" newlines "${errors}")
  list(LENGTH newlines lines)
  if(NOT lines EQUAL STDERR_LINES OR NOT errors MATCHES "\n$")
    list(APPEND failures "standard error has ${lines} lines, expected ${STDERR_LINES}")
  endif()
endif()
if(NO_DEMO)
  file(GLOB_RECURSE made "${WORK_DIR}/data/*")
  if(made)
    list(APPEND failures "the data folder holds ${made}")
  endif()
endif()
if(DEMO_MADE AND NOT EXISTS "${WORK_DIR}/data/kwz-client/demo.sqlite")
  list(APPEND failures "no demo database was made")
endif()
if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "kwz-client ${arguments}:\n  ${failures}\n--- stdout\n${output}--- stderr\n${errors}")
endif()
