# The station programs: one body compiled once, and an entry point per station that names it. This is the build's one list
# of the stations (a test holds it against the catalogue, variants/, which says everything else
# of them: their desktop names and titles, families and icons come from there).
include(GNUInstallDirs)

set(motorlab_stations
  motorlab-1
  motorlab-2
  motorlab-3
  motorlab-3b
  motorlab-5
  motorlab-6
  motorlab-8
  motorlab-9
  motorlab-10
)
# scripts/run.sh reads the names from this file.
set(motorlab_station_names ${motorlab_stations} PARENT_SCOPE)
# Their families, in the same order, for the Windows programs' icons (Linux takes the family
# from the catalogue; a test holds this list against it).
set(motorlab_station_families
  fuel-temperature fuel-temperature fuel-pressure fuel-pressure boost boost
  valve-diameter valve-diameter valve-diameter)
set(motorlab_station_family_list ${motorlab_station_families} PARENT_SCOPE)

# On Windows: the window on the Windows API, a GUI program with the family's icon, the
# manifest (per-monitor DPI awareness, the themed common controls) and the version.
# Each station's entry point, generated from station_main.cpp.in: its file in `out`.
function(motorlab_station_entry station out)
  set(MOTORLAB_STATION ${station})
  set(file ${CMAKE_CURRENT_BINARY_DIR}/generated/${station}_main.cpp)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/station_main.cpp.in ${file} @ONLY)
  set(${out} ${file} PARENT_SCOPE)
endfunction()

if(TARGET motorlab_window_win)
  add_library(motorlab_station_body_win OBJECT ${CMAKE_CURRENT_LIST_DIR}/station_win.cpp)
  target_link_libraries(motorlab_station_body_win PUBLIC motorlab_window_win motorlab_version)
  target_include_directories(motorlab_station_body_win PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(station family IN ZIP_LISTS motorlab_stations motorlab_station_families)
    set(icon ${PROJECT_SOURCE_DIR}/window/win/icons/${family}.ico)
    set(manifest ${CMAKE_CURRENT_LIST_DIR}/station.manifest)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/station.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/generated/${station}.rc @ONLY)
    motorlab_station_entry(${station} entry)
    add_executable(${station} WIN32 ${entry} ${CMAKE_CURRENT_BINARY_DIR}/generated/${station}.rc)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/generated/${station}.rc
                                PROPERTIES OBJECT_DEPENDS "${icon};${manifest}")
    target_link_options(${station} PRIVATE -municode)
    target_link_libraries(${station} PRIVATE motorlab_station_body_win)
    install(TARGETS ${station} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
  # The program for experiment files, with every family's icon.
  set(manifest ${CMAKE_CURRENT_LIST_DIR}/station.manifest)
  set(icon_valve ${PROJECT_SOURCE_DIR}/window/win/icons/valve-diameter.ico)
  set(icon_boost ${PROJECT_SOURCE_DIR}/window/win/icons/boost.ico)
  set(icon_fuel_temperature ${PROJECT_SOURCE_DIR}/window/win/icons/fuel-temperature.ico)
  set(icon_fuel_pressure ${PROJECT_SOURCE_DIR}/window/win/icons/fuel-pressure.ico)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/generated/motorlab-station.rc)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/station_file.rc.in ${rc} @ONLY)
  add_executable(motorlab-station WIN32 ${CMAKE_CURRENT_LIST_DIR}/station_file_win.cpp ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
    "${icon_valve};${icon_boost};${icon_fuel_temperature};${icon_fuel_pressure};${manifest}")
  target_link_options(motorlab-station PRIVATE -municode)
  target_link_libraries(motorlab-station PRIVATE motorlab_window_win motorlab_version shell32)
  target_include_directories(motorlab-station PRIVATE ${PROJECT_SOURCE_DIR})
  install(TARGETS motorlab-station RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(NOT TARGET motorlab_window)
  return()
endif()
add_library(motorlab_station_body OBJECT ${CMAKE_CURRENT_LIST_DIR}/station.cpp)
target_link_libraries(motorlab_station_body PUBLIC motorlab_window motorlab_version)
target_include_directories(motorlab_station_body PUBLIC ${PROJECT_SOURCE_DIR})
foreach(station IN LISTS motorlab_stations)
  motorlab_station_entry(${station} entry)
  add_executable(${station} ${entry})
  target_link_libraries(${station} PRIVATE motorlab_station_body)
  install(TARGETS ${station} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# The program for experiment files, beside the nine.
add_executable(motorlab-station ${CMAKE_CURRENT_LIST_DIR}/station_file.cpp)
target_link_libraries(motorlab-station PRIVATE motorlab_window motorlab_version)
install(TARGETS motorlab-station RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
