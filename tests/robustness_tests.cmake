# Bad input of every kind: the table of factor texts through the run driver and the runner, the
# runner's command line, the table through a station window, and the fuzz targets' corpora.
add_executable(motorlab_bad_input_tests
  ${CMAKE_CURRENT_LIST_DIR}/apps/bad_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/apps/command_line_test.cpp)
target_link_libraries(motorlab_bad_input_tests PRIVATE motorlab_runner_cli GTest::gtest_main)
target_include_directories(motorlab_bad_input_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(motorlab_bad_input_tests PRIVATE
  MOTORLAB_RUNNER_PATH="$<TARGET_FILE:motorlab>")
add_dependencies(motorlab_bad_input_tests motorlab)
# A watchdog, far above what a case takes: a run that never ended would fail, not hang.
gtest_discover_tests(motorlab_bad_input_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

if(TARGET motorlab_window)
  add_executable(motorlab_bad_input_window_tests ${CMAKE_CURRENT_LIST_DIR}/window/bad_input_window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window/qt_test_main.cpp)
  target_link_libraries(motorlab_bad_input_window_tests PRIVATE motorlab_window GTest::gtest)
  target_include_directories(motorlab_bad_input_window_tests PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(motorlab_bad_input_window_tests
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)
endif()

# Fuzz targets. Each is replayed over its committed corpus by a plain main, under any compiler;
# with MOTORLAB_LIBFUZZER (clang, see scripts/fuzz.sh) each is also built as a libFuzzer program.
option(MOTORLAB_LIBFUZZER "Build the fuzz targets as libFuzzer programs (clang)" OFF)
foreach(target parse_real command_line runner_csv recovery_file experiment_file)
  add_executable(motorlab_replay_${target}
    ${CMAKE_CURRENT_LIST_DIR}/fuzz/${target}_fuzz.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(motorlab_replay_${target} PRIVATE motorlab_runner_cli)
  target_include_directories(motorlab_replay_${target} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME Fuzz.replay_${target}
    COMMAND motorlab_replay_${target} ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus/${target})
  set_tests_properties(Fuzz.replay_${target} PROPERTIES TIMEOUT 300)

  if(MOTORLAB_LIBFUZZER)
    add_executable(motorlab_fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/fuzz/${target}_fuzz.cpp)
    target_link_libraries(motorlab_fuzz_${target} PRIVATE motorlab_runner_cli)
    target_include_directories(motorlab_fuzz_${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_options(motorlab_fuzz_${target} PRIVATE -fsanitize=fuzzer)
  endif()
endforeach()
