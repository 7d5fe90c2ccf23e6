# The headless runner `motorlab`. Its command line is a library so that the tests can drive it
# in-process as well as through the program. Its pictures need Qt: without it the runner still
# builds and says so when a picture is asked for.
find_package(Threads REQUIRED)
add_library(motorlab_runner_cli STATIC
  ${CMAKE_CURRENT_LIST_DIR}/runner_cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runner_csv.cpp)
target_link_libraries(motorlab_runner_cli PUBLIC motorlab_run Threads::Threads)
if(WIN32)
  target_sources(motorlab_runner_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/os_windows.cpp)
else()
  target_sources(motorlab_runner_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/os_posix.cpp)
endif()
if(TARGET motorlab_window)
  target_sources(motorlab_runner_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/runner_pictures_qt.cpp)
  target_link_libraries(motorlab_runner_cli PUBLIC motorlab_window)
else()
  target_sources(motorlab_runner_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/runner_pictures_none.cpp)
endif()

add_executable(motorlab ${CMAKE_CURRENT_LIST_DIR}/motorlab.cpp)
target_link_libraries(motorlab PRIVATE motorlab_runner_cli motorlab_version)
install(TARGETS motorlab RUNTIME DESTINATION bin)
