# Runs PROGRAM with the |-separated ARGS; fails unless it ends with status 0 and printed its
# result lines and goals.
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${args}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${status}")
endif()
if(NOT out MATCHES "measure +figure" OR NOT out MATCHES "\ngoal [^\n]+ (met|MISSED)\n")
  message(FATAL_ERROR "${PROGRAM} printed no result lines")
endif()
