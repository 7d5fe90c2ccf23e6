# The station window, on the offscreen platform so that it needs no display.
if(NOT TARGET motorlab_window)
  return()
endif()

find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(motorlab_window_tests window/window_test.cpp window/window_use_test.cpp window/window_screen_test.cpp window/window_series_test.cpp
  window/help_window_test.cpp
  window/qt_test_main.cpp)
target_link_libraries(motorlab_window_tests PRIVATE motorlab_window GTest::gtest Qt6::Test)

# Screens of the offscreen platform (its own is 800 by 600, smaller than a lab PC's): a desktop
# one for the designed places, one smaller than the window, and a 1366 by 768 laptop screen at
# 100, 125, 150 and 200 %.
function(motorlab_test_screen name width height dpr)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/screen-${name}.json
    "{\"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": true, \"screens\": "
    "[{\"name\": \"${name}\", \"x\": 0, \"y\": 0, \"width\": ${width}, \"height\": ${height}, "
    "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": ${dpr}}]}\n")
endfunction()
motorlab_test_screen(desktop 1920 1080 1)
motorlab_test_screen(small 640 520 1)
foreach(percent 100 125 150 200)
  math(EXPR dpr_whole "${percent} / 100")
  math(EXPR dpr_rest "${percent} % 100")
  motorlab_test_screen(laptop-${percent} 1366 768 "${dpr_whole}.${dpr_rest}")
endforeach()

# Further arguments: more of the environment (QT_SCALE_FACTOR=1.5).
function(motorlab_window_tests_on screen filter suffix)
  gtest_discover_tests(motorlab_window_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    TEST_FILTER "${filter}"
    TEST_SUFFIX "${suffix}"
    PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_BINARY_DIR}/screen-${screen}.json"
      ${ARGN})
endfunction()

# Each case its own process with its own QApplication; the grab of motorlab-8 after its run is
# kept in this directory.
motorlab_window_tests_on(desktop "-*Laptop.*:*SmallScreen.*" "")
motorlab_window_tests_on(small "*SmallScreen.*" "")
foreach(percent 100 125 150 200)
  motorlab_window_tests_on(laptop-${percent} "*Laptop.*" "/at_${percent}_percent")
endforeach()
# The laptop at 150 % as Qt's own scale factor makes it: a screen of 910 by 512 logical pixels.
motorlab_window_tests_on(laptop-100 "*Laptop.AtItsMinimumSize*:*Laptop.TheJournalOpensBeside*"
  "/at_scale_factor_1_5" "QT_SCALE_FACTOR=1.5")

# The program for experiment files as a user starts it: without an argument it says how to
# start it; a file it cannot open is named with the reason on stderr (no display here, so no
# box) and ends it with 2; a station's name, and a station's experiment written out as a file,
# open the window, which is still there when the test ends it.
set(motorlab_station_program "$<TARGET_FILE:motorlab-station>")
set(no_display "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM")
add_test(NAME StationProgram.WithoutAFileSaysHowToStartIt
  COMMAND sh -c "out=$(${no_display} '${motorlab_station_program}' 2>&1); rc=$?; echo \"$out\"; test $rc = 2 && echo \"$out\" | grep -q 'motorlab-station ФАЙЛ.toml'")
add_test(NAME StationProgram.AFileItCannotOpenIsNamedAndEndsIt
  COMMAND sh -c "out=$(${no_display} '${motorlab_station_program}' 'нет такого/опыт.toml' 2>&1); rc=$?; echo \"$out\"; test $rc = 2 && echo \"$out\" | grep -q '^motorlab-station: .*нет такого/опыт.toml'")
set(program_home ${CMAKE_CURRENT_BINARY_DIR}/station-program-home)
add_test(NAME StationProgram.OpensAStationByItsName
  COMMAND sh -c "mkdir -p '${program_home}' && HOME='${program_home}' XDG_DATA_HOME='${program_home}' QT_QPA_PLATFORM=offscreen timeout 3 '${motorlab_station_program}' motorlab-8; test $? = 124")
add_test(NAME StationProgram.OpensAStationsExperimentFile
  COMMAND sh -c "mkdir -p '${program_home}' && { '$<TARGET_FILE:motorlab>' experiment motorlab-8 > '${program_home}/восьмая.toml' 2>/dev/null || exit 77; } && HOME='${program_home}' XDG_DATA_HOME='${program_home}' QT_QPA_PLATFORM=offscreen timeout 3 '${motorlab_station_program}' '${program_home}/восьмая.toml'; test $? = 124")
set_tests_properties(StationProgram.OpensAStationsExperimentFile PROPERTIES SKIP_RETURN_CODE 77)
