# The station programs, one entry point compiled once per station. This is the build's one list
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

if(NOT TARGET motorlab_window)
  return()
endif()
foreach(station IN LISTS motorlab_stations)
  add_executable(${station} ${CMAKE_CURRENT_LIST_DIR}/station.cpp)
  target_compile_definitions(${station} PRIVATE MOTORLAB_STATION="${station}")
  target_link_libraries(${station} PRIVATE motorlab_window motorlab_version)
  install(TARGETS ${station} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
