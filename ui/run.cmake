# The run of one experiment, the number texts it reads and writes and the cycle report: no Qt, so the runner and
# the tests build without it.
add_library(motorlab_run STATIC
  ${CMAKE_CURRENT_LIST_DIR}/run_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cycle_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trace_csv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_trace.cpp)
target_link_libraries(motorlab_run PUBLIC motorlab_model motorlab_variants)
# Text to number in integer arithmetic.
target_link_libraries(motorlab_run PRIVATE Boost::headers)
