# Bad input of every kind: the table of factor texts through the run driver and the runner, the
# runner's command line, and the table through a station window.
add_executable(motorlab_bad_input_tests
  ${CMAKE_CURRENT_LIST_DIR}/bad_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp)
target_link_libraries(motorlab_bad_input_tests PRIVATE motorlab_runner_cli GTest::gtest_main)
target_include_directories(motorlab_bad_input_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(motorlab_bad_input_tests PRIVATE
  MOTORLAB_RUNNER_PATH="$<TARGET_FILE:motorlab>")
add_dependencies(motorlab_bad_input_tests motorlab)
# A watchdog, far above what a case takes: a run that never ended would fail, not hang.
gtest_discover_tests(motorlab_bad_input_tests PROPERTIES TIMEOUT 300)

if(TARGET motorlab_window)
  add_executable(motorlab_bad_input_window_tests ${CMAKE_CURRENT_LIST_DIR}/bad_input_window_test.cpp)
  target_link_libraries(motorlab_bad_input_window_tests PRIVATE motorlab_window GTest::gtest)
  target_include_directories(motorlab_bad_input_window_tests PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(motorlab_bad_input_window_tests
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)
endif()

