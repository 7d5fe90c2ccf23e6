# What an installed motorlab brings besides its programs: for each station of the build's station
# list a desktop entry, AppStream metainfo and its family's icon (scalable SVG and PNGs); a man page
# of the runner made from its own `help` text, and one page for the stations. Included from
# apps/ after the programs are defined.
include(GNUInstallDirs)

set(motorlab_data_dir ${CMAKE_CURRENT_LIST_DIR})
set(motorlab_data_out ${CMAKE_CURRENT_BINARY_DIR}/data)
file(MAKE_DIRECTORY ${motorlab_data_out})

# AppStream wants a reverse-domain component id; the project has no domain of its own, so it uses
# the reserved top-level domain "example".
set(motorlab_appstream_prefix "example.motorlab")
# The PNG sizes menus and docks ask for, beside the scalable SVG.
set(motorlab_icon_sizes 16 22 24 32 48 64 128 256)

# The release date of the metainfo is that of the newest changelog entry, whose version must be
# the project's (a test below holds that).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${motorlab_data_dir}/changelog)
file(STRINGS ${motorlab_data_dir}/changelog motorlab_changelog_trailer
     REGEX "^ -- .*  [A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9][0-9][0-9][0-9] " LIMIT_COUNT 1)
string(REGEX MATCH ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) " _ "${motorlab_changelog_trailer}")
set(motorlab_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND motorlab_months "${CMAKE_MATCH_2}" motorlab_month)
if(motorlab_month LESS 0)
  message(FATAL_ERROR "debian/changelog: no date in the trailer of its newest entry")
endif()
math(EXPR motorlab_month "${motorlab_month} + 1" OUTPUT_FORMAT DECIMAL)
math(EXPR motorlab_day "${CMAKE_MATCH_1}")
foreach(part month day)
  if(motorlab_${part} LESS 10)
    set(motorlab_${part} "0${motorlab_${part}}")
  endif()
endforeach()
set(motorlab_release_date "${CMAKE_MATCH_3}-${motorlab_month}-${motorlab_day}")

# Man pages carry the build's date (SOURCE_DATE_EPOCH when it is set, as in a package build).
string(TIMESTAMP motorlab_man_date "%Y-%m-%d" UTC)

set(motorlab_man_script ${motorlab_data_dir}/man-page.cmake)
add_custom_command(
  OUTPUT ${motorlab_data_out}/motorlab.1
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:motorlab> -DVERSION=${PROJECT_VERSION}
          -DDATE=${motorlab_man_date} -DTEMPLATE=${motorlab_data_dir}/motorlab.1.in
          -DOUTPUT=${motorlab_data_out}/motorlab.1 -P ${motorlab_man_script}
  DEPENDS motorlab ${motorlab_man_script} ${motorlab_data_dir}/motorlab.1.in
  COMMENT "Writing the man page of motorlab from its help text")
add_custom_target(motorlab_man_page ALL DEPENDS ${motorlab_data_out}/motorlab.1)
install(FILES ${motorlab_data_out}/motorlab.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(MOTORLAB_BUILD_TESTS)
  enable_testing()  # here too: the top directory enables it only after its subdirectories
  add_test(NAME motorlab_version COMMAND motorlab --version)
  set_tests_properties(motorlab_version PROPERTIES
    PASS_REGULAR_EXPRESSION "^motorlab ${PROJECT_VERSION}\n$")
  add_test(NAME changelog_version
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${motorlab_data_dir}/changelog
            -DVERSION=${PROJECT_VERSION} -P ${motorlab_data_dir}/changelog-version.cmake)
endif()

if(NOT motorlab_stations)
  return()  # no station windows in this build
endif()

find_program(MOTORLAB_RSVG_CONVERT rsvg-convert)
if(MOTORLAB_RSVG_CONVERT)
  set(motorlab_png_default ON)
else()
  set(motorlab_png_default OFF)
endif()
option(MOTORLAB_PNG_ICONS "Render the stations' icons as PNG too (needs rsvg-convert)"
       ${motorlab_png_default})
if(MOTORLAB_PNG_ICONS AND NOT MOTORLAB_RSVG_CONVERT)
  message(FATAL_ERROR "MOTORLAB_PNG_ICONS needs rsvg-convert: bash scripts/install-deps.sh --package")
endif()

set(motorlab_png_sizes "")
if(MOTORLAB_PNG_ICONS)
  set(motorlab_png_sizes ${motorlab_icon_sizes})
endif()
list(JOIN motorlab_png_sizes "," motorlab_png_size_args)

# Tells the build what it needs of each station (its family, its names), from the catalogue.
add_executable(motorlab_station_info ${PROJECT_SOURCE_DIR}/apps/station_info.cpp)
target_link_libraries(motorlab_station_info PRIVATE motorlab_station)

set(motorlab_icon_script ${motorlab_data_dir}/station-icon.cmake)
set(motorlab_entry_script ${motorlab_data_dir}/station-data.cmake)
file(GLOB motorlab_family_icons ${motorlab_data_dir}/icons/*.svg)
set(motorlab_station_data "")
foreach(station IN LISTS motorlab_stations)
  string(REPLACE "-" "_" station_id "${motorlab_appstream_prefix}.${station}")

  # Started by name from the PATH, so the entry holds wherever the programs are installed.
  set(entry_outputs ${motorlab_data_out}/${station}.desktop
      ${motorlab_data_out}/${station_id}.metainfo.xml)
  add_custom_command(
    OUTPUT ${entry_outputs}
    COMMAND ${CMAKE_COMMAND} -DINFO_TOOL=$<TARGET_FILE:motorlab_station_info>
            -DSTATION=${station} -DSTATION_ID=${station_id} -DDATA=${motorlab_data_dir}
            -DOUTPUT=${motorlab_data_out} -DPROJECT_VERSION=${PROJECT_VERSION}
            -Dmotorlab_release_date=${motorlab_release_date} -P ${motorlab_entry_script}
    DEPENDS motorlab_station_info ${motorlab_entry_script}
            ${motorlab_data_dir}/station.desktop.in ${motorlab_data_dir}/station.metainfo.xml.in
    COMMENT "Writing the desktop entry and metainfo of ${station}")
  install(FILES ${motorlab_data_out}/${station}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${motorlab_data_out}/${station_id}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  list(APPEND motorlab_station_data ${entry_outputs})

  set(icon_outputs ${motorlab_data_out}/icons/scalable/apps/${station}.svg)
  foreach(size IN LISTS motorlab_png_sizes)
    list(APPEND icon_outputs ${motorlab_data_out}/icons/${size}x${size}/apps/${station}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_outputs}
    COMMAND ${CMAKE_COMMAND} -DINFO_TOOL=$<TARGET_FILE:motorlab_station_info>
            -DSTATION=${station} -DICONS=${motorlab_data_dir}/icons
            -DOUTPUT=${motorlab_data_out}/icons -DSIZES=${motorlab_png_size_args}
            -DRSVG_CONVERT=${MOTORLAB_RSVG_CONVERT} -P ${motorlab_icon_script}
    DEPENDS motorlab_station_info ${motorlab_icon_script} ${motorlab_family_icons}
    COMMENT "Drawing the icons of ${station}")
  list(APPEND motorlab_station_data ${icon_outputs})
  foreach(icon IN LISTS icon_outputs)
    cmake_path(GET icon PARENT_PATH icon_dir)
    cmake_path(RELATIVE_PATH icon_dir BASE_DIRECTORY ${motorlab_data_out}/icons)
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon_dir})
  endforeach()
endforeach()

# The window of an experiment file: offered for opening TOML files, not shown in the menu.
install(FILES ${motorlab_data_dir}/motorlab-station.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# One page for the stations, named after the first; the others are links to it.
list(GET motorlab_stations 0 motorlab_station_page)
set(motorlab_page_script ${motorlab_data_dir}/stations-page.cmake)
list(JOIN motorlab_stations "," motorlab_station_args)
add_custom_command(
  OUTPUT ${motorlab_data_out}/${motorlab_station_page}.1
  COMMAND ${CMAKE_COMMAND} -DINFO_TOOL=$<TARGET_FILE:motorlab_station_info>
          -DSTATIONS=${motorlab_station_args} -DTEMPLATE=${motorlab_data_dir}/stations.1.in
          -DOUTPUT=${motorlab_data_out}/${motorlab_station_page}.1
          -DPROJECT_VERSION=${PROJECT_VERSION} -Dmotorlab_man_date=${motorlab_man_date}
          -P ${motorlab_page_script}
  DEPENDS motorlab_station_info ${motorlab_page_script} ${motorlab_data_dir}/stations.1.in
  COMMENT "Writing the stations' manual page")
list(APPEND motorlab_station_data ${motorlab_data_out}/${motorlab_station_page}.1)
add_custom_target(motorlab_station_data ALL DEPENDS ${motorlab_station_data})
install(FILES ${motorlab_data_out}/${motorlab_station_page}.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(station IN LISTS motorlab_stations ITEMS motorlab-station)
  if(NOT station STREQUAL motorlab_station_page)
    install(CODE "file(CREATE_LINK ${motorlab_station_page}.1
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/${station}.1\" SYMBOLIC)")
  endif()
endforeach()
