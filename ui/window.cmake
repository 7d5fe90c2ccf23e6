# The station window (Qt Widgets and Qt Charts). Without them the rest still builds and tests.
find_package(Qt6 COMPONENTS Widgets Charts Svg)
if(NOT Qt6_FOUND)
  message(STATUS "Qt 6 Widgets, Charts and Svg not found: the station windows are not built")
  return()
endif()

add_library(motorlab_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Unit1.h
  ${CMAKE_CURRENT_LIST_DIR}/journal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/journal.h
  ${CMAKE_CURRENT_LIST_DIR}/station_chart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station_chart.h)
set_target_properties(motorlab_window PROPERTIES AUTOMOC ON)
target_link_libraries(motorlab_window PUBLIC motorlab_run motorlab_variants Qt6::Widgets Qt6::Charts Qt6::Svg)
