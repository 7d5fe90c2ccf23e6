# The catalogue, the run driver with its number texts, cycle report, state trace and trace CSV,
# and the runner `motorlab` with the reader of its CSVs.
add_executable(motorlab_run_tests
  ${CMAKE_CURRENT_LIST_DIR}/variants/variants_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/variants/experiment_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numeric/number_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run/run_driver_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run/experiment_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run/cycle_report_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run/state_trace_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run/trace_csv_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/apps/runner_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/apps/sweep_output_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/apps/grid_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/apps/runner_csv_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/apps/stored_reports_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numeric/arithmetic_state_test.cpp)
# Boost.Multiprecision writes out the exact decimals of the number texts' edge cases.
target_link_libraries(motorlab_run_tests PRIVATE motorlab_runner_cli motorlab_version
  GTest::gtest_main Boost::headers)
target_include_directories(motorlab_run_tests PRIVATE ${PROJECT_SOURCE_DIR})
# The end-to-end cases start the program itself.
# The build's station list, for the test that holds it against the catalogue.
list(JOIN motorlab_station_names "," motorlab_station_list)
target_compile_definitions(motorlab_run_tests PRIVATE
  MOTORLAB_RUNNER_PATH="$<TARGET_FILE:motorlab>"
  MOTORLAB_EXAMPLE_FILE="${PROJECT_SOURCE_DIR}/docs/examples/load-imep.toml"
  MOTORLAB_BUILD_STATIONS="${motorlab_station_list}")
add_dependencies(motorlab_run_tests motorlab)
# Where the runner looks for its picture module, and modules of another build (another layout,
# another release) to refuse.
if(TARGET motorlab_pictures)
  foreach(kind layout release)
    add_library(motorlab_other_${kind}_module MODULE
      ${CMAKE_CURRENT_LIST_DIR}/apps/foreign_picture_module.cpp)
    target_include_directories(motorlab_other_${kind}_module PRIVATE ${PROJECT_SOURCE_DIR})
    add_dependencies(motorlab_run_tests motorlab_other_${kind}_module)
  endforeach()
  target_compile_definitions(motorlab_other_release_module PRIVATE MOTORLAB_OTHER_RELEASE)
  get_property(motorlab_picture_module_path GLOBAL PROPERTY motorlab_picture_module_path)
  target_compile_definitions(motorlab_run_tests PRIVATE
    MOTORLAB_PICTURE_MODULE="${motorlab_picture_module_path}"
    MOTORLAB_OTHER_LAYOUT_MODULE="$<TARGET_FILE:motorlab_other_layout_module>"
    MOTORLAB_OTHER_RELEASE_MODULE="$<TARGET_FILE:motorlab_other_release_module>")
  add_dependencies(motorlab_run_tests motorlab_pictures)
endif()

# A Russian locale of our own (decimal comma), compiled into the build tree, so that the
# conversions are shown to ignore a process locale that writes a comma even on a machine that
# has none installed. Without the locale sources the case that needs it skips.
set(motorlab_locale_dir ${CMAKE_CURRENT_BINARY_DIR}/locale)
find_program(MOTORLAB_LOCALEDEF localedef)
if(NOT WIN32 AND MOTORLAB_LOCALEDEF AND EXISTS /usr/share/i18n/locales/ru_RU)
  add_test(NAME comma_locale
    COMMAND sh -c "mkdir -p '${motorlab_locale_dir}' && '${MOTORLAB_LOCALEDEF}' -c -i ru_RU -f UTF-8 '${motorlab_locale_dir}/ru_RU.UTF-8' || test -d '${motorlab_locale_dir}/ru_RU.UTF-8'")
  set_tests_properties(comma_locale PROPERTIES FIXTURES_SETUP comma_locale)
  set(motorlab_locale_properties FIXTURES_REQUIRED comma_locale
      ENVIRONMENT LOCPATH=${motorlab_locale_dir})
endif()
gtest_discover_tests(motorlab_run_tests DISCOVERY_TIMEOUT 60 PROPERTIES ${motorlab_locale_properties})

# The runner's pictures, where Qt draws them, on the offscreen platform.
if(TARGET motorlab_window)
  add_executable(motorlab_pictures_tests ${CMAKE_CURRENT_LIST_DIR}/apps/pictures_test.cpp)
  # Qt reads the pictures back; the runner itself draws them through its module.
  target_link_libraries(motorlab_pictures_tests PRIVATE motorlab_runner_cli motorlab_window
    GTest::gtest_main)
  target_include_directories(motorlab_pictures_tests PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(motorlab_pictures_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()

# What users see of whole runs, against tests/apps/stored_reports.h, and the program that writes it.
add_executable(motorlab_bless_reports ${CMAKE_CURRENT_LIST_DIR}/apps/stored_reports_bless.cpp)
target_link_libraries(motorlab_bless_reports PRIVATE motorlab_runner_cli)
target_include_directories(motorlab_bless_reports PRIVATE ${PROJECT_SOURCE_DIR})
