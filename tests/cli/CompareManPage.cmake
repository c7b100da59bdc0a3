# The manual page lists the options that --help-all lists, no more and no fewer (cmake -P).
# Inputs (-D): CLIENT, MAN_PAGE (the configured kwz-client.1).

execute_process(COMMAND "${CLIENT}" --help-all OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kwz-client --help-all exited with ${result}")
endif()
# "  -h, --help   ..." and "  --database <arquivo-ou-url>   ...": an option starts its line.
string(REGEX MATCHALL "\n  (-[a-z], )?--[a-z][a-z-]*" help_lines "${help}")
set(from_help)
foreach(line IN LISTS help_lines)
  string(REGEX REPLACE ".*--" "" name "${line}")
  list(APPEND from_help ${name})
endforeach()

# The line after each .TP names the option: ".BI \-\-database \" arquivo-ou-url\"".
file(STRINGS "${MAN_PAGE}" man_lines)
set(from_man)
set(after_tp FALSE)
foreach(line IN LISTS man_lines)
  if(after_tp AND line MATCHES "^\\.B[IR]? .*\\\\-\\\\-([a-z][a-z-]*)")
    list(APPEND from_man ${CMAKE_MATCH_1})
  endif()
  if(line STREQUAL ".TP")
    set(after_tp TRUE)
  else()
    set(after_tp FALSE)
  endif()
endforeach()

list(SORT from_help)
list(SORT from_man)
if(NOT from_help)
  message(FATAL_ERROR "no option found in --help-all:\n${help}")
endif()
if(NOT from_help STREQUAL from_man)
  set(only_help ${from_help})
  list(REMOVE_ITEM only_help ${from_man})
  set(only_man ${from_man})
  list(REMOVE_ITEM only_man ${from_help})
  message(FATAL_ERROR "the manual page and --help-all differ:\n  only in --help-all: ${only_help}\n"
                      "  only in ${MAN_PAGE}: ${only_man}")
endif()
