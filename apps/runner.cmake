# The headless runner `motorlab`. Its command line is a library so that the tests can drive it
# in-process as well as through the program. Its pictures need Qt: without it the runner still
# builds and says so when a picture is asked for.
find_package(Threads REQUIRED)

# CLI11 reads the command line; it is header-only. Debian ships it for the host only; its headers
# serve a cross-build just as well, from a directory that holds them alone (as for Boost, not the
# host's whole /usr/include).
if(CMAKE_CROSSCOMPILING)
  find_path(MOTORLAB_HOST_CLI11_DIR CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
    REQUIRED)
  set(motorlab_cli11_dir ${CMAKE_BINARY_DIR}/host-cli11)
  file(MAKE_DIRECTORY ${motorlab_cli11_dir})
  file(CREATE_LINK ${MOTORLAB_HOST_CLI11_DIR}/CLI ${motorlab_cli11_dir}/CLI SYMBOLIC)
else()
  find_path(MOTORLAB_CLI11_DIR CLI/CLI.hpp REQUIRED)
  set(motorlab_cli11_dir ${MOTORLAB_CLI11_DIR})
endif()
add_library(motorlab_cli11 INTERFACE)
target_include_directories(motorlab_cli11 SYSTEM INTERFACE ${motorlab_cli11_dir})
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
  ${motorlab_runner_dir}/runner_pictures.cpp)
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
