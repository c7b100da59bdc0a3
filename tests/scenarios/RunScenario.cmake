# Runs one scenario file at test time (cmake -P), for add_scenario.
#
# Makes a fresh database of the engine under test from the engine's schema and the fixture
# files, then runs the client on it with the scenario and checks its exit code, and its
# output when an expected output file is given. The client runs with private settings and
# data folders, so that nobody's own settings file changes a test.
#
# The engine is KWZ_TEST_ENGINE's: sqlite (the default) makes the file with the client's
# own --make-db, so that the quick path needs no sqlite3 program and no server; postgresql
# and firebird load a database named after the test on the servers that the env file of
# scripts/test-servers.sh names (tests/make-test-db.sh), and the client reads it as the
# read-only user KWZ_LEITOR.
#
# Inputs (-D): CLIENT, SCENARIO, NAME, SOURCE_DIR, FIXTURES, WORK_DIR, REPORTS, CLIENT_ARGS,
# EXPECT_OUTPUT, EXPECT_EXIT, PLATFORM, SCREEN, WINDOW_MANAGER. Lists are passed with "|" between their items.
#
# A scenario file may add arguments of its own on a comment line at its top:
#   # args: --processing-date 2026-01-31 --branch 02
# They come after the defaults, and the client takes the last value of an option.

foreach(required CLIENT SCENARIO NAME SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "RunScenario.cmake: ${required} is not set")
  endif()
endforeach()
if(NOT DEFINED EXPECT_EXIT OR "${EXPECT_EXIT}" STREQUAL "")
  set(EXPECT_EXIT 0)
endif()

include("${CMAKE_CURRENT_LIST_DIR}/TestDatabase.cmake")

# Arguments of the file's own, from "# args:" lines before its first step.
set(file_args)
file(STRINGS "${SCENARIO}" head LIMIT_COUNT 20 ENCODING UTF-8)
foreach(line IN LISTS head)
  if(line MATCHES "^[ \t]*#[ \t]*args:(.*)$")
    separate_arguments(more UNIX_COMMAND "${CMAKE_MATCH_1}")
    list(APPEND file_args ${more})
  elseif(NOT line MATCHES "^[ \t]*(#.*)?$")
    break()
  endif()
endforeach()

string(REPLACE "|" ";" client_args "${CLIENT_ARGS}")
set(reports_args)
if(DEFINED REPORTS AND NOT "${REPORTS}" STREQUAL "")
  set(reports_args --reports "${REPORTS}")
endif()
# PLATFORM=xcb runs the client on an X server of its own (xvfb-run starts and stops it), so
# that the keys and clicks go through a real display server's event path.
set(launcher)
set(platform offscreen)
# SCREEN gives its size, WINDOW_MANAGER puts openbox on it (with-window-manager.sh).
if(DEFINED PLATFORM AND PLATFORM STREQUAL "xcb")
  find_program(XVFB_RUN xvfb-run REQUIRED)
  if(NOT DEFINED SCREEN OR SCREEN STREQUAL "")
    set(SCREEN 1280x1024)
  endif()
  set(launcher "${CMAKE_COMMAND}" -E env --unset=QT_QPA_PLATFORM "${XVFB_RUN}" -a -s "-screen 0 ${SCREEN}x24")
  if(WINDOW_MANAGER)
    find_program(OPENBOX openbox REQUIRED)
    list(APPEND launcher "${CMAKE_CURRENT_LIST_DIR}/with-window-manager.sh")
  endif()
  set(platform xcb)
endif()
execute_process(
  COMMAND ${launcher} "${CLIENT}" -platform ${platform} --scenario "${SCENARIO}" --database "${database}"
          --processing-date 2026-12-18 --branch 01 ${reports_args} ${client_args} ${file_args}
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
message("${output}")
if(NOT errors STREQUAL "")
  message("stderr:\n${errors}")
endif()

if(DEFINED EXPECT_OUTPUT AND NOT "${EXPECT_OUTPUT}" STREQUAL "")
  # The client names the file as it was given; the expected output names it bare.
  get_filename_component(bare "${SCENARIO}" NAME)
  string(REPLACE "${SCENARIO}:" "${bare}:" shown "${output}")
  file(READ "${EXPECT_OUTPUT}" expected)
  if(NOT shown STREQUAL expected)
    message(FATAL_ERROR "the output differs from ${EXPECT_OUTPUT}\n--- expected\n${expected}--- got\n${shown}")
  endif()
endif()
if(NOT result STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "kwz-client exited with ${result}, expected ${EXPECT_EXIT}")
endif()
