# Runs the client's report without a window (--run-report) at test time (cmake -P), for
# add_headless: a fresh database of the engine under test, then
#   kwz-client --run-report REPORT --filters SET --FORMAT WORK_DIR/out/relatorio.FORMAT ...
# and checks the exit code, standard output and error, and what the output folder holds.
#
# Inputs (-D): CLIENT, NAME, SOURCE_DIR, FIXTURES, WORK_DIR, REPORTS, REPORT, SET (a set
# file), FORMAT, CLIENT_ARGS, EXPECT_EXIT, EXPECT_STDOUT (a regular expression the whole
# output matches), EXPECT_STDERR (the whole error text) or EXPECT_STDERR_STARTS (its
# beginning), EXPECT_IN_FILE (regular
# expressions that the written file must match), SAVED_AS (the set is a named set of the
# user's folder: SET is copied there and named on the command line), OLD_FILE (an older
# file already stands under the output name), BEFORE (a scenario file run first, as the user,
# on the same database and data folder), OUTPUT_KIND (stdout: the output is "-", and the file's
# patterns are matched against standard output; fifo: a FIFO stands under the output name,
# and must still be one afterwards). Lists are passed with "|" between items.

foreach(required CLIENT NAME SOURCE_DIR WORK_DIR REPORT SET FORMAT EXPECT_EXIT)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "RunHeadless.cmake: ${required} is not set")
  endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/TestDatabase.cmake")

if(DEFINED BEFORE AND NOT "${BEFORE}" STREQUAL "")
  execute_process(
    COMMAND "${CLIENT}" -platform offscreen --scenario "${BEFORE}" --database "${database}"
            --processing-date 2026-11-30 --branch 01 --reports "${REPORTS}"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE before_result
    OUTPUT_VARIABLE before_output
    ERROR_QUIET)
  if(NOT before_result EQUAL 0)
    message(FATAL_ERROR "the scenario run before failed:\n${before_output}")
  endif()
endif()

set(filters "${SET}")
if(DEFINED SAVED_AS AND NOT "${SAVED_AS}" STREQUAL "")
  set(folder "${WORK_DIR}/data/kwz-client/filtros/KWZ36000")
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${SET}" "${folder}/${SAVED_AS}.ini")
  set(filters "${SAVED_AS}")
endif()

file(MAKE_DIRECTORY "${WORK_DIR}/out")
set(output "${WORK_DIR}/out/relatorio.${FORMAT}")
set(old_text "an older report, which a failed run must leave as it was\n")
if(OLD_FILE)
  file(WRITE "${output}" "${old_text}")
endif()
set(output_arg "${output}")
if(OUTPUT_KIND STREQUAL "stdout")
  set(output_arg "-")
elseif(OUTPUT_KIND STREQUAL "fifo")
  execute_process(COMMAND mkfifo "${output}" RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "mkfifo ${output} failed")
  endif()
endif()

string(REPLACE "|" ";" client_args "${CLIENT_ARGS}")
# No -platform: a run from a script must need no display and choose the offscreen platform.
unset(ENV{QT_QPA_PLATFORM})
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
execute_process(
  COMMAND "${CLIENT}" --run-report "${REPORT}" --filters "${filters}" --${FORMAT} "${output_arg}"
          --database "${database}" --processing-date 2026-11-30 --branch 01 --reports "${REPORTS}" ${client_args}
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
string(STRIP "${out}" out)
string(STRIP "${err}" err)
message("exit ${result}\nstdout: ${out}\nstderr: ${err}")

set(faults "")
if(NOT result STREQUAL "${EXPECT_EXIT}")
  string(APPEND faults "exit code ${result}, expected ${EXPECT_EXIT}\n")
endif()
if(OUTPUT_KIND STREQUAL "stdout")
  string(REPLACE "|" ";" patterns "${EXPECT_IN_FILE}")
  foreach(pattern IN LISTS patterns)
    if(NOT out MATCHES "${pattern}")
      string(APPEND faults "standard output does not match ${pattern}\n")
    endif()
  endforeach()
elseif(DEFINED EXPECT_STDOUT AND NOT "${EXPECT_STDOUT}" STREQUAL "")
  if(NOT out MATCHES "^${EXPECT_STDOUT}$")
    string(APPEND faults "standard output does not match ^${EXPECT_STDOUT}$\n")
  endif()
elseif(NOT out STREQUAL "")
  string(APPEND faults "standard output should be empty\n")
endif()
if(DEFINED EXPECT_STDERR AND NOT "${EXPECT_STDERR}" STREQUAL "")
  if(NOT err STREQUAL "${EXPECT_STDERR}")
    string(APPEND faults "standard error is not: ${EXPECT_STDERR}\n")
  endif()
elseif(DEFINED EXPECT_STDERR_STARTS AND NOT "${EXPECT_STDERR_STARTS}" STREQUAL "")
  string(FIND "${err}" "${EXPECT_STDERR_STARTS}" at)
  if(NOT at EQUAL 0)
    string(APPEND faults "standard error does not begin with: ${EXPECT_STDERR_STARTS}\n")
  endif()
elseif(NOT err STREQUAL "")
  string(APPEND faults "standard error should be empty\n")
endif()

# The folder holds the report only after a success, the old file only after a failure, and
# never a temporary file.
file(GLOB left RELATIVE "${WORK_DIR}/out" "${WORK_DIR}/out/*" "${WORK_DIR}/out/.*")
if(OUTPUT_KIND STREQUAL "stdout")
  set(expected_left "")
elseif(OUTPUT_KIND STREQUAL "fifo")
  set(expected_left "relatorio.${FORMAT}")
  execute_process(COMMAND test -p "${output}" RESULT_VARIABLE still_fifo)
  if(NOT still_fifo EQUAL 0)
    string(APPEND faults "the FIFO under the output name was replaced\n")
  endif()
elseif(result EQUAL 0 OR OLD_FILE)
  set(expected_left "relatorio.${FORMAT}")
else()
  set(expected_left "")
endif()
if(NOT "${left}" STREQUAL "${expected_left}")
  string(APPEND faults "the output folder holds [${left}], expected [${expected_left}]\n")
endif()
if(OLD_FILE AND NOT result EQUAL 0 AND EXISTS "${output}")
  file(READ "${output}" now)
  if(NOT now STREQUAL old_text)
    string(APPEND faults "the older file under the output name changed\n")
  endif()
endif()
if(result EQUAL 0 AND EXISTS "${output}" AND "${OUTPUT_KIND}" STREQUAL "")
  if(FORMAT STREQUAL "csv")
    file(READ "${output}" text)
  else()
    # Binary formats: their first bytes, as hexadecimal.
    file(READ "${output}" text LIMIT 4 HEX)
  endif()
  string(REPLACE "|" ";" patterns "${EXPECT_IN_FILE}")
  foreach(pattern IN LISTS patterns)
    if(NOT text MATCHES "${pattern}")
      string(APPEND faults "the file does not match ${pattern}\n")
    endif()
  endforeach()
endif()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "${faults}")
endif()
