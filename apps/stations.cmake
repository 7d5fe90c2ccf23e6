# The station programs, one entry point compiled once per station. This is the build's one list
# of the stations; each is also a row of the catalogue (variants/). The title after each name is
# the Russian name of its desktop entry: what the station varies and what it measures.
include(GNUInstallDirs)

set(motorlab_stations
  "motorlab-1=ДВС 1: цикловая масса топлива → максимальная температура газа"
  "motorlab-2=ДВС 2: цикловая масса топлива → максимальная температура газа"
  "motorlab-3=ДВС 3: цикловая масса топлива → максимальное давление в цилиндре"
  "motorlab-3b=ДВС 3b: цикловая масса топлива → максимальное давление в цилиндре"
  "motorlab-5=ДВС 5: давление наддува → масса свежего заряда"
  "motorlab-6=ДВС 6: давление наддува → масса свежего заряда"
  "motorlab-8=ДВС 8: диаметр тарелки впускного клапана → масса свежего заряда"
  "motorlab-9=ДВС 9: диаметр тарелки выпускного клапана → масса свежего заряда"
  "motorlab-10=ДВС 10: диаметр тарелки выпускного клапана → масса свежего заряда")

# The tests check these names against the catalogue; scripts/run.sh reads them from this file.
set(motorlab_station_names "")
foreach(entry IN LISTS motorlab_stations)
  string(REGEX REPLACE "=.*" "" station "${entry}")
  list(APPEND motorlab_station_names ${station})
endforeach()
set(motorlab_station_names ${motorlab_station_names} PARENT_SCOPE)

if(NOT TARGET motorlab_window)
  return()
endif()
foreach(entry IN LISTS motorlab_stations)
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} station)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${entry}" ${split} -1 station_title)

  add_executable(${station} ${CMAKE_CURRENT_LIST_DIR}/station.cpp)
  target_compile_definitions(${station} PRIVATE MOTORLAB_STATION="${station}")
  target_link_libraries(${station} PRIVATE motorlab_window motorlab_version)
  install(TARGETS ${station} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
