# Writes the man page of the runner around its own `help` text, so the page says what the program
# says, whatever the help comes to hold.
#   cmake -DPROGRAM=.../motorlab -DVERSION=0.1.0 -DDATE=2026-12-22 -DTEMPLATE=motorlab.1.in
#         -DOUTPUT=motorlab.1 -P man-page.cmake
execute_process(COMMAND ${PROGRAM} help OUTPUT_VARIABLE HELP RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR HELP STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} help gave no help text (status ${status})")
endif()
# The help goes in as it is printed, in a no-fill block: roff's escape character, its minus sign,
# and control characters at a line's start are all that need quoting there.
string(REPLACE "\\" "\\e" HELP "${HELP}")
string(REPLACE "-" "\\-" HELP "${HELP}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" HELP "${HELP}")
string(REGEX REPLACE "\n+$" "" HELP "${HELP}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
