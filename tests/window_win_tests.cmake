# The Windows station window, in the Windows build under Wine. Wine makes no window without an X
# display, so the test program runs on a virtual screen of its own (Xvfb); without xvfb-run the
# test is skipped.
# The Windows programs take their icons by the family list beside the station list: it must say
# what the catalogue says (held on Linux, where the catalogue's build tool runs).
if(TARGET motorlab_station_info)
  set(checks "")
  foreach(station family IN ZIP_LISTS motorlab_station_names motorlab_station_family_list)
    string(APPEND checks "test \"$('$<TARGET_FILE:motorlab_station_info>' ${station} family)\" = ${family} || { echo '${station} is not ${family}'; exit 1; }; ")
  endforeach()
  add_test(NAME WindowsStations.IconFamiliesAreTheCatalogues COMMAND sh -c "${checks}")
endif()

if(NOT TARGET motorlab_window_win)
  return()
endif()
add_executable(motorlab_window_win_tests window_win/station_window_test.cpp)
target_link_libraries(motorlab_window_win_tests PRIVATE motorlab_window_win GTest::gtest_main)
target_include_directories(motorlab_window_win_tests PRIVATE ${PROJECT_SOURCE_DIR})
add_test(NAME WindowsStationWindow
  COMMAND sh -c "command -v xvfb-run >/dev/null || { echo 'xvfb-run is missing'; exit 77; }
    exec xvfb-run -a -s '-screen 0 1366x768x24 -nolisten tcp' env MOTORLAB_WINE_DISPLAY=keep \
      WINEPREFIX='${CMAKE_BINARY_DIR}/wineprefix' '${PROJECT_SOURCE_DIR}/scripts/wine-run.sh' \
      '$<TARGET_FILE:motorlab_window_win_tests>'")
set_tests_properties(WindowsStationWindow PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# The nine programs as built: started, clicked and read from outside.
add_executable(motorlab_station_programs_tests window_win/station_programs_test.cpp)
target_link_libraries(motorlab_station_programs_tests PRIVATE motorlab_window_win motorlab_version
  version GTest::gtest_main)
target_include_directories(motorlab_station_programs_tests PRIVATE ${PROJECT_SOURCE_DIR})
# A Windows path to the programs, as the test program inside Wine sees them (drive Z: is /).
string(REPLACE "/" "\\\\" motorlab_stations_dir "Z:${CMAKE_BINARY_DIR}/apps")
target_compile_definitions(motorlab_station_programs_tests PRIVATE
  MOTORLAB_STATIONS_DIR="${motorlab_stations_dir}")
foreach(station IN LISTS motorlab_station_names ITEMS motorlab-station)
  add_dependencies(motorlab_station_programs_tests ${station})
endforeach()
add_test(NAME WindowsStationPrograms
  COMMAND sh -c "command -v xvfb-run >/dev/null || { echo 'xvfb-run is missing'; exit 77; }
    exec xvfb-run -a -s '-screen 0 1366x768x24 -nolisten tcp' env MOTORLAB_WINE_DISPLAY=keep \
      WINEPREFIX='${CMAKE_BINARY_DIR}/wineprefix' '${PROJECT_SOURCE_DIR}/scripts/wine-run.sh' \
      '$<TARGET_FILE:motorlab_station_programs_tests>'")
set_tests_properties(WindowsStationPrograms PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# Again in a Russian locale (compiled into the build tree, as the runner's tests do): Wine gives
# the programs its decimal comma, in the field and in the list. Wine writes the locale of each
# program it starts into its prefix, where the user's separator is read: this test has a prefix
# of its own.
find_program(MOTORLAB_LOCALEDEF localedef)
if(MOTORLAB_LOCALEDEF AND EXISTS /usr/share/i18n/locales/ru_RU)
  set(locale_dir ${CMAKE_CURRENT_BINARY_DIR}/locale)
  add_test(NAME windows_comma_locale
    COMMAND sh -c "mkdir -p '${locale_dir}' && '${MOTORLAB_LOCALEDEF}' -c -i ru_RU -f UTF-8 '${locale_dir}/ru_RU.UTF-8' || test -d '${locale_dir}/ru_RU.UTF-8'")
  set_tests_properties(windows_comma_locale PROPERTIES FIXTURES_SETUP windows_comma_locale)
  add_test(NAME WindowsStationPrograms.RussianLocale
    COMMAND sh -c "command -v xvfb-run >/dev/null || { echo 'xvfb-run is missing'; exit 77; }
      exec xvfb-run -a -s '-screen 0 1366x768x24 -nolisten tcp' env MOTORLAB_WINE_DISPLAY=keep \
        LOCPATH='${locale_dir}' LC_ALL=ru_RU.UTF-8 MOTORLAB_EXPECT_DECIMAL=, \
        WINEPREFIX='${CMAKE_BINARY_DIR}/wineprefix-ru' '${PROJECT_SOURCE_DIR}/scripts/wine-run.sh' \
        '$<TARGET_FILE:motorlab_station_programs_tests>'")
  set_tests_properties(WindowsStationPrograms.RussianLocale PROPERTIES SKIP_RETURN_CODE 77
    TIMEOUT 300 FIXTURES_REQUIRED windows_comma_locale)
endif()

# Each station is one file that runs on a clean Windows: it loads the system's DLLs only.
if(CMAKE_OBJDUMP)
  set(programs "")
  foreach(station IN LISTS motorlab_station_names ITEMS motorlab-station)
    string(APPEND programs " '$<TARGET_FILE:${station}>'")
  endforeach()
  add_test(NAME WindowsStations.LoadOnlySystemDlls
    COMMAND sh -c "for p in ${programs}; do '${CMAKE_OBJDUMP}' -p \"$p\" | grep 'DLL Name:' | grep -viE 'DLL Name: (kernel32|msvcrt|shell32|user32|advapi32|gdi32|gdiplus|comctl32|comdlg32|ole32)[.]dll$' && { echo \"$p\"; exit 1; }; done; exit 0")
endif()

# A station program driven by its window, for scripts/compare-windows.sh.
add_executable(station_lists window_win/station_lists.cpp)
target_link_libraries(station_lists PRIVATE motorlab_window_win)
target_include_directories(station_lists PRIVATE ${PROJECT_SOURCE_DIR})
