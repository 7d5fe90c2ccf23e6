# The headless runner `motorlab`. Its command line is a library so that the tests can drive it
# in-process as well as through the program.
find_package(Threads REQUIRED)
add_library(motorlab_runner_cli STATIC ${CMAKE_CURRENT_LIST_DIR}/runner_cli.cpp)
target_link_libraries(motorlab_runner_cli PUBLIC motorlab_run Threads::Threads)

add_executable(motorlab ${CMAKE_CURRENT_LIST_DIR}/motorlab.cpp)
target_link_libraries(motorlab PRIVATE motorlab_runner_cli motorlab_version)
install(TARGETS motorlab RUNTIME DESTINATION bin)
