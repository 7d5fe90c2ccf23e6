# The headless runner `motorlab`. Its command line is a library so that the tests can drive it
# in-process as well as through the program. Its pictures need Qt: without it the runner still
# builds and says so when a picture is asked for.
find_package(Threads REQUIRED)
set(motorlab_runner_dir ${CMAKE_CURRENT_LIST_DIR}/runner)
add_library(motorlab_runner_cli STATIC
  ${motorlab_runner_dir}/runner_cli.cpp
  ${motorlab_runner_dir}/runner_csv.cpp)
target_link_libraries(motorlab_runner_cli PUBLIC motorlab_station Threads::Threads)
if(TARGET motorlab_window)
  target_sources(motorlab_runner_cli PRIVATE ${motorlab_runner_dir}/runner_pictures_qt.cpp)
  target_link_libraries(motorlab_runner_cli PUBLIC motorlab_window)
else()
  target_sources(motorlab_runner_cli PRIVATE ${motorlab_runner_dir}/runner_pictures_none.cpp)
endif()

add_executable(motorlab ${motorlab_runner_dir}/motorlab.cpp)
target_link_libraries(motorlab PRIVATE motorlab_runner_cli motorlab_version)
install(TARGETS motorlab RUNTIME DESTINATION bin)
