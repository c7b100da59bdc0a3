# The demo database on the day the test runs (cmake -P): the client, with --demo
# and no processing date given, makes its demo in a data folder of its own and runs the report
# on the opening dates (the month so far), which must find documents of this month. A second
# run on the same day must write the same file from the same database.
#
# Inputs (-D): CLIENT, WORK_DIR, REPORTS, SET.

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/config" "${WORK_DIR}/data" "${WORK_DIR}/out")
set(ENV{XDG_CONFIG_HOME} "${WORK_DIR}/config")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")
unset(ENV{KWZ_DB_PASSWORD})
unset(ENV{QT_QPA_PLATFORM})
string(TIMESTAMP month "/%m/%Y;")

foreach(run first second)
  execute_process(
    COMMAND "${CLIENT}" --run-report KWZ360 --filters "${SET}" --csv "${WORK_DIR}/out/${run}.csv"
            --demo --branch 01 --reports "${REPORTS}"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the ${run} run on the demo exited with ${result}:\n${output}${error}")
  endif()
  if(NOT output MATCHES "^KWZ360: [1-9][0-9]* linhas?, ")
    message(FATAL_ERROR "the ${run} run on the demo found no documents this month:\n${output}${error}")
  endif()
  file(READ "${WORK_DIR}/out/${run}.csv" text)
  string(FIND "${text}" "${month}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the ${run} run's file holds no document issued in ${month}:\n${text}")
  endif()
endforeach()

file(SHA256 "${WORK_DIR}/out/first.csv" first)
file(SHA256 "${WORK_DIR}/out/second.csv" second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two runs on the same day's demo wrote different files")
endif()
