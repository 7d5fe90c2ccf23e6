# The headless runner `motorlab`. Its command line is a library so that the tests can drive it
# in-process as well as through the program. Its pictures need Qt: with it they are a module the
# runner loads only when a picture is asked for (picture_module.h), so that the runner itself
# links no Qt; without Qt the runner still builds and says so when a picture is asked for.
find_package(Threads REQUIRED)
include(GNUInstallDirs)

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

# The picture module motorlab_pictures and the runner's side of it. It is installed in the
# package's private folder of libraries and found from the runner's own folder by the relative
# path MOTORLAB_PICTURE_MODULE; the build tree keeps the same layout around the build's programs
# (apps/, tests/, bench/, all one level down), so that the same path finds it there.
function(motorlab_picture_module)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Charts Svg)  # as window/qt found it
  set(folder ${CMAKE_INSTALL_LIBDIR}/motorlab)
  set(name motorlab-pictures.so)
  file(RELATIVE_PATH relative ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/motorlab)
  cmake_path(SET built NORMALIZE "${CMAKE_CURRENT_BINARY_DIR}/${relative}")

  # Its code is compiled for a shared module (position-independent) apart from the runner's,
  # whose model stays position-dependent; only the entry function is visible.
  add_library(motorlab_pictures MODULE
    ${motorlab_runner_dir}/picture_module.cpp
    ${motorlab_runner_dir}/runner_pictures.cpp
    ${PROJECT_SOURCE_DIR}/window/qt/station_chart.cpp
    ${PROJECT_SOURCE_DIR}/station/chart_axes.cpp
    ${PROJECT_SOURCE_DIR}/station/output_file.cpp
    ${PROJECT_SOURCE_DIR}/station/os_posix.cpp
    ${PROJECT_SOURCE_DIR}/station/texts.cpp
    ${PROJECT_SOURCE_DIR}/station/field.cpp
    ${PROJECT_SOURCE_DIR}/variants/variants.cpp
    ${PROJECT_SOURCE_DIR}/variants/experiment.cpp
    ${PROJECT_SOURCE_DIR}/numeric/number_text.cpp)
  set_target_properties(motorlab_pictures PROPERTIES
    PREFIX "" OUTPUT_NAME motorlab-pictures LIBRARY_OUTPUT_DIRECTORY ${built}
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(motorlab_pictures PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(motorlab_pictures PRIVATE Qt6::Widgets Qt6::Charts Qt6::Svg
    motorlab_version)
  # Every symbol it needs is resolved when it is linked, not when the runner loads it.
  target_link_options(motorlab_pictures PRIVATE -Wl,-z,defs)
  install(TARGETS motorlab_pictures LIBRARY DESTINATION ${folder})

  target_sources(motorlab_runner_cli PRIVATE ${motorlab_runner_dir}/runner_pictures_module.cpp)
  set_source_files_properties(${motorlab_runner_dir}/runner_pictures_module.cpp PROPERTIES
    COMPILE_DEFINITIONS "MOTORLAB_PICTURE_MODULE=\"${relative}/${name}\"")
  target_link_libraries(motorlab_runner_cli PRIVATE motorlab_version ${CMAKE_DL_LIBS})
  # Whatever draws a picture needs the module built.
  add_dependencies(motorlab_runner_cli motorlab_pictures)
  # For the tests that take the module away.
  set_property(GLOBAL PROPERTY motorlab_picture_module_path "${relative}/${name}")
endfunction()
add_library(motorlab_runner_cli STATIC
  ${motorlab_runner_dir}/runner_cli.cpp
  ${motorlab_runner_dir}/command_line.cpp
  ${motorlab_runner_dir}/messages.cpp
  ${motorlab_runner_dir}/list_command.cpp
  ${motorlab_runner_dir}/run_command.cpp
  ${motorlab_runner_dir}/run_sinks.cpp
  ${motorlab_runner_dir}/sweep_command.cpp
  ${motorlab_runner_dir}/sweep_csv.cpp
  ${motorlab_runner_dir}/stop_signals.cpp
  ${motorlab_runner_dir}/grid_command.cpp
  ${motorlab_runner_dir}/grid_csv.cpp
  ${motorlab_runner_dir}/plot_command.cpp
  ${motorlab_runner_dir}/handout_command.cpp
  ${motorlab_runner_dir}/runner_csv.cpp
  ${motorlab_runner_dir}/runner_pictures.cpp
  ${motorlab_runner_dir}/standard_streams.cpp)
target_link_libraries(motorlab_runner_cli PUBLIC motorlab_station Threads::Threads
  PRIVATE CLI11::CLI11)
if(TARGET motorlab_window)
  motorlab_picture_module()
else()
  target_sources(motorlab_runner_cli PRIVATE ${motorlab_runner_dir}/runner_pictures_none.cpp)
endif()

add_executable(motorlab ${motorlab_runner_dir}/motorlab.cpp)
target_link_libraries(motorlab PRIVATE motorlab_runner_cli motorlab_version)
# A script may start the runner once per factor: the C++ library linked in spares every start
# the loading and binding of its shared copy (about 2 ms, as much as the rest of the start). The
# picture module, with Qt, uses the shared one; nothing of C++ crosses between them.
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_link_options(motorlab PRIVATE -static-libstdc++ -static-libgcc)
endif()
install(TARGETS motorlab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
