# The headless runner `motorlab`. Its command line is a library so that the tests can drive it
# in-process as well as through the program. Its pictures need Qt: without it the runner still
# builds and says so when a picture is asked for.
find_package(Threads REQUIRED)

# CLI11 reads the command line; it is header-only (the host's headers in a cross-build, see the
# top-level CMakeLists.txt).
if(CMAKE_CROSSCOMPILING)
  motorlab_host_headers(motorlab_cli11 CLI CLI.hpp)
else()
  find_path(MOTORLAB_CLI11_DIR CLI/CLI.hpp REQUIRED)
  add_library(motorlab_cli11 INTERFACE)
  target_include_directories(motorlab_cli11 SYSTEM INTERFACE ${MOTORLAB_CLI11_DIR})
endif()
add_library(CLI11::CLI11 ALIAS motorlab_cli11)

set(motorlab_runner_dir ${CMAKE_CURRENT_LIST_DIR}/runner)
add_library(motorlab_runner_cli STATIC
  ${motorlab_runner_dir}/runner_cli.cpp
  ${motorlab_runner_dir}/command_line.cpp
  ${motorlab_runner_dir}/messages.cpp
  ${motorlab_runner_dir}/list_command.cpp
  ${motorlab_runner_dir}/run_command.cpp
  ${motorlab_runner_dir}/run_sinks.cpp
  ${motorlab_runner_dir}/sweep_command.cpp
  ${motorlab_runner_dir}/sweep_csv.cpp
  ${motorlab_runner_dir}/plot_command.cpp
  ${motorlab_runner_dir}/runner_csv.cpp
  ${motorlab_runner_dir}/runner_pictures.cpp
  ${motorlab_runner_dir}/standard_streams.cpp)
target_link_libraries(motorlab_runner_cli PUBLIC motorlab_station Threads::Threads
  PRIVATE CLI11::CLI11)
if(TARGET motorlab_window)
  target_sources(motorlab_runner_cli PRIVATE ${motorlab_runner_dir}/runner_pictures_qt.cpp)
  target_link_libraries(motorlab_runner_cli PUBLIC motorlab_window)
else()
  target_sources(motorlab_runner_cli PRIVATE ${motorlab_runner_dir}/runner_pictures_none.cpp)
endif()

add_executable(motorlab ${motorlab_runner_dir}/motorlab.cpp)
target_link_libraries(motorlab PRIVATE motorlab_runner_cli motorlab_version)
install(TARGETS motorlab RUNTIME DESTINATION bin)
