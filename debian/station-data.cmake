# Writes one station's desktop entry and AppStream metainfo, its names taken from the catalogue.
#   cmake -DINFO_TOOL=... -DSTATION=motorlab-8 -DSTATION_ID=... -DDATA=debian -DOUTPUT=DIR
#         -DPROJECT_VERSION=0.1.0 -Dmotorlab_release_date=2026-12-22 -P station-data.cmake
foreach(what name experiment point)
  execute_process(COMMAND ${INFO_TOOL} ${STATION} ${what} OUTPUT_VARIABLE station_${what}
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(station ${STATION})
set(station_id ${STATION_ID})
set(station_short_name "${station_name}")
set(station_title "${station_name}: ${station_experiment}")
configure_file(${DATA}/station.desktop.in ${OUTPUT}/${station}.desktop @ONLY)
configure_file(${DATA}/station.metainfo.xml.in ${OUTPUT}/${station_id}.metainfo.xml @ONLY)
