# The catalogue, the run driver with its number texts and cycle report, and the runner
# `motorlab`.
add_executable(motorlab_run_tests
  ${CMAKE_CURRENT_LIST_DIR}/variants_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_driver_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cycle_report_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runner_test.cpp)
target_link_libraries(motorlab_run_tests PRIVATE motorlab_runner_cli GTest::gtest_main)
target_include_directories(motorlab_run_tests PRIVATE ${PROJECT_SOURCE_DIR})
# The end-to-end cases start the program itself.
target_compile_definitions(motorlab_run_tests PRIVATE
  MOTORLAB_RUNNER_PATH="$<TARGET_FILE:motorlab>")
add_dependencies(motorlab_run_tests motorlab)
gtest_discover_tests(motorlab_run_tests)
