# The station window, on the offscreen platform so that it needs no display.
if(NOT TARGET motorlab_window)
  return()
endif()

add_executable(motorlab_window_tests window_test.cpp qt_test_main.cpp)
target_link_libraries(motorlab_window_tests PRIVATE motorlab_window GTest::gtest)
# Each case its own process with its own QApplication; the grab of motorlab-8 after its run is
# kept in this directory.
gtest_discover_tests(motorlab_window_tests
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
