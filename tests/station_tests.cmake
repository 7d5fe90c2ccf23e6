# The station core without a toolkit: Start, the chart's points and axes, the journal, saves,
# texts and placement, driven through a fake view; the output writer.
add_executable(motorlab_station_tests
  ${CMAKE_CURRENT_LIST_DIR}/station/station_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/chart_points_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/chart_axes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/chart_drawing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/chart_map_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/journal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/useful_range_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/help_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/journal_core_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/series_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/experiment_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/field_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/placement_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/station/output_file_test.cpp)
target_link_libraries(motorlab_station_tests PRIVATE motorlab_station GTest::gtest_main)
target_include_directories(motorlab_station_tests PRIVATE ${PROJECT_SOURCE_DIR})
gtest_discover_tests(motorlab_station_tests DISCOVERY_TIMEOUT 60)
