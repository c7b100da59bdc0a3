# Included by the test scripts that run the client on a fresh database (RunScenario.cmake,
# RunHeadless.cmake): empties WORK_DIR, gives the client private settings, data and home folders,
# makes the database of the engine under test (KWZ_TEST_ENGINE) from the schema and FIXTURES,
# and leaves its --database value in `database`, with the reader's password in
# KWZ_DB_PASSWORD for a server engine.

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/config" "${WORK_DIR}/data" "${WORK_DIR}/home")
set(ENV{XDG_CONFIG_HOME} "${WORK_DIR}/config")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")
# A home folder of its own too (without a documents folder: the save dialogs start in it),
# with the user's font cache kept where it was, so that nothing is built again per test.
if(NOT DEFINED ENV{XDG_CACHE_HOME} AND DEFINED ENV{HOME})
  set(ENV{XDG_CACHE_HOME} "$ENV{HOME}/.cache")
endif()
set(ENV{HOME} "${WORK_DIR}/home")
unset(ENV{KWZ_DB_PASSWORD})

set(engine "$ENV{KWZ_TEST_ENGINE}")
if(engine STREQUAL "")
  set(engine sqlite)
endif()
string(REPLACE "|" ";" fixtures "${FIXTURES}")
if(engine STREQUAL "sqlite")
  set(database "${WORK_DIR}/scenario.sqlite")
  set(make_db_args --sql "${SOURCE_DIR}/db/schema-sqlite.sql")
  foreach(sql IN LISTS fixtures)
    list(APPEND make_db_args --sql "${sql}")
  endforeach()
  execute_process(COMMAND "${CLIENT}" --make-db "${database}" ${make_db_args}
                  RESULT_VARIABLE make_db_result ERROR_VARIABLE make_db_error)
else()
  execute_process(COMMAND bash "${SOURCE_DIR}/tests/make-test-db.sh" "scenario.${NAME}" "${WORK_DIR}" ${fixtures}
                  RESULT_VARIABLE make_db_result OUTPUT_VARIABLE database ERROR_VARIABLE make_db_error
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(ENV{KWZ_DB_PASSWORD} "$ENV{KWZ_TEST_READER_PASSWORD}")
endif()
if(NOT make_db_result EQUAL 0)
  message(FATAL_ERROR "could not make the ${engine} test database: ${make_db_error}")
endif()
# The loaders' own credentials are no business of the client's.
foreach(secret KWZ_TEST_PG_ADMIN_PASSWORD KWZ_TEST_FB_ADMIN_PASSWORD PGPASSWORD ISC_PASSWORD ISC_USER)
  unset(ENV{${secret}})
endforeach()
