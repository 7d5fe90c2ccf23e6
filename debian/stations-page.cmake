# Writes the stations' one manual page, a row per station with its names from the catalogue.
#   cmake -DINFO_TOOL=... -DSTATIONS=motorlab-1,motorlab-2,... -DTEMPLATE=stations.1.in
#         -DOUTPUT=motorlab-1.1 -DPROJECT_VERSION=0.1.0 -Dmotorlab_man_date=2026-12-22
#         -P stations-page.cmake
string(REPLACE "," ";" stations "${STATIONS}")
set(motorlab_station_rows "")
set(motorlab_station_help "")
set(names "")
foreach(station IN LISTS stations)
  foreach(what name experiment point help)
    execute_process(COMMAND ${INFO_TOOL} ${station} ${what} OUTPUT_VARIABLE ${what}
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(REPLACE "-" "\\-" station_roff "${station}")
  list(APPEND names "${station_roff}")
  string(APPEND motorlab_station_rows ".TP\n.B ${station_roff}\n${name}: ${experiment}; ${point}\n")
  string(APPEND motorlab_station_help ".SS ${station_roff}\n${help}\n")
endforeach()
list(GET stations 0 first)
string(TOUPPER "${first}" motorlab_station_page_title)
list(JOIN names ", " motorlab_station_names)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
