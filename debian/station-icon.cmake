# Gives one station its family's icon: the scalable SVG as drawn, and a PNG of it at each size.
#   cmake -DINFO_TOOL=... -DSTATION=motorlab-8 -DICONS=debian/icons -DOUTPUT=DIR
#         -DSIZES=16,22,... -DRSVG_CONVERT=... -P station-icon.cmake
execute_process(COMMAND ${INFO_TOOL} ${STATION} family OUTPUT_VARIABLE family
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(drawing ${ICONS}/${family}.svg)
if(NOT EXISTS ${drawing})
  message(FATAL_ERROR "${STATION}: there is no icon ${drawing} for its family '${family}'")
endif()
file(MAKE_DIRECTORY ${OUTPUT}/scalable/apps)
configure_file(${drawing} ${OUTPUT}/scalable/apps/${STATION}.svg COPYONLY)

string(REPLACE "," ";" sizes "${SIZES}")
foreach(size IN LISTS sizes)
  file(MAKE_DIRECTORY ${OUTPUT}/${size}x${size}/apps)
  execute_process(COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
                          --format=png --output=${OUTPUT}/${size}x${size}/apps/${STATION}.png
                          ${drawing}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
