# Installs the build into a DESTDIR and runs the installed program from there, as a package
# would place it, where dpkg -i cannot run (cmake -P, for the install.destdir test).
#
# Checks that every file lands in its folder, that no installed file names the source or the
# build tree, that the desktop entry and the metainfo validate, and that the installed client,
# with no display and with the system's data folders out of reach, answers --version, writes a
# PDF from a database that only the system settings file (XDG_CONFIG_DIRS) names (and --check
# passes on it), with the
# definitions and the modules of the installed tree (the loader's trace names no file of the
# build tree), and with no database named exits 2 without making the demo.
#
# Inputs (-D): BUILD_DIR, SOURCE_DIR, WORK_DIR, VERSION.

foreach(required BUILD_DIR SOURCE_DIR WORK_DIR VERSION)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "RunInstalled.cmake: ${required} is not set")
  endif()
endforeach()

set(failures)
macro(fail text)
  list(APPEND failures "${text}")
endmacro()

file(REMOVE_RECURSE "${WORK_DIR}")
set(root "${WORK_DIR}/root")
# Stripped as the package is, so that no debugging information names the build's folders.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${root}"
                        "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr --strip
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

set(usr "${root}/usr")
foreach(file bin/kwz-client lib/kwz-client/libhost.so lib/kwz-client/kwz36000.so
             lib/kwz-client/host-report-devices.so lib/kwz-client/kwz-user-input.so
             share/kwz-client/reports/KWZ360-conhecimentos.kwzrpt share/kwz-client/db/schema-sqlite.sql
             share/kwz-client/db/load.sh
             share/applications/br.com.kwz.client.desktop share/metainfo/br.com.kwz.client.metainfo.xml
             share/icons/hicolor/scalable/apps/br.com.kwz.client.svg
             share/icons/hicolor/256x256/apps/br.com.kwz.client.png share/man/man1/kwz-client.1.gz
             share/doc/kwz-client/copyright share/doc/kwz-client/changelog.gz)
  if(NOT EXISTS "${usr}/${file}")
    fail("not installed: /usr/${file}")
  endif()
endforeach()

# A sanitizers' build is never packaged, and its instrumentation keeps each global's source
# file name in the binary, where stripping cannot reach it: the check holds for the others.
file(GLOB_RECURSE installed LIST_DIRECTORIES false "${root}/*")
if(SANITIZED)
  set(installed "")
endif()
foreach(file IN LISTS installed)
  foreach(tree "${SOURCE_DIR}" "${BUILD_DIR}")
    file(STRINGS "${file}" named REGEX "${tree}")
    if(named)
      fail("${file} names ${tree}")
    endif()
  endforeach()
endforeach()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI appstreamcli REQUIRED)
execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${usr}/share/applications/br.com.kwz.client.desktop"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "")
  fail("desktop-file-validate: ${out}")
endif()
execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net "${usr}/share/metainfo/br.com.kwz.client.metainfo.xml"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  fail("appstreamcli validate: ${out}")
endif()

# The installed client as a desk without a display would run it: settings and data folders of
# its own, the system's settings in etc-xdg, no system data folder but the installed tree's.
file(MAKE_DIRECTORY "${WORK_DIR}/data" "${WORK_DIR}/config" "${WORK_DIR}/etc-xdg/kwz-client" "${WORK_DIR}/out")
set(client "${usr}/bin/kwz-client")
set(desk "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
         "XDG_DATA_HOME=${WORK_DIR}/data" "XDG_CONFIG_HOME=${WORK_DIR}/config"
         "XDG_CONFIG_DIRS=${WORK_DIR}/etc-xdg" "XDG_DATA_DIRS=${WORK_DIR}/no-data")

execute_process(COMMAND ${desk} "${client}" --version RESULT_VARIABLE result OUTPUT_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "kwz-client ${VERSION}\n")
  fail("--version: exit ${result}, \"${out}\"")
endif()

set(database "${WORK_DIR}/kwz.sqlite")
execute_process(COMMAND ${desk} "${client}" --make-db "${database}" --sql "${SOURCE_DIR}/db/schema-sqlite.sql"
                        --sql "${SOURCE_DIR}/tests/scenarios/fixtures/kwz360.sql"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "--make-db failed: ${errors}")
endif()

set(set_file "${SOURCE_DIR}/tests/scenarios/fixtures/filtros/sem-pendentes.ini")
file(WRITE "${WORK_DIR}/etc-xdg/kwz-client/kwz-client.ini"
     "[database]\nurl=${database}\n\n[client]\nprocessing-date=2026-11-30\n")
execute_process(COMMAND ${desk} LD_DEBUG=files "${client}" --run-report KWZ360 --filters "${set_file}"
                        --pdf "${WORK_DIR}/out/cte.pdf"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE trace)
if(NOT result EQUAL 0 OR NOT out MATCHES "^KWZ360: 3 linhas")
  fail("--run-report from the system settings: exit ${result}, \"${out}\"")
endif()
if(NOT EXISTS "${WORK_DIR}/out/cte.pdf")
  fail("--run-report wrote no PDF")
endif()
foreach(module libhost.so kwz36000.so)
  if(NOT trace MATCHES "calling init: ${usr}/(bin/\\.\\./)?lib/kwz-client/${module}")
    fail("the loader's trace does not show ${module} from the installed tree")
  endif()
endforeach()
if(trace MATCHES "file=${BUILD_DIR}/bin/")
  fail("the installed client loaded a file of the build tree")
endif()

execute_process(COMMAND ${desk} "${client}" --check RESULT_VARIABLE result OUTPUT_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out MATCHES "\nconfiguração: ${WORK_DIR}/etc-xdg/kwz-client/kwz-client.ini \\(do sistema\\): ok\n")
  fail("--check with the system settings: exit ${result}\n${out}")
endif()

file(REMOVE "${WORK_DIR}/etc-xdg/kwz-client/kwz-client.ini")
execute_process(COMMAND ${desk} "${client}" --run-report KWZ360 --filters "${set_file}" --pdf "${WORK_DIR}/out/none.pdf"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
file(GLOB_RECURSE made "${WORK_DIR}/data/*")
if(NOT result EQUAL 2 OR NOT errors MATCHES "Nenhuma base de dados indicada" OR made OR EXISTS "${WORK_DIR}/out/none.pdf")
  fail("--run-report with no database: exit ${result}, \"${errors}\", the data folder holds \"${made}\"")
endif()

if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "the installed tree in ${root}:\n  ${failures}")
endif()
