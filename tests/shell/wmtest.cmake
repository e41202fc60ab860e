# Dialogs over the preview on a real X server: a program with its own main,
# which starts Xvfb (and openbox), run once under the window manager and once
# without one.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
add_executable(shell_wmtest_stacking ${CMAKE_CURRENT_LIST_DIR}/wmtest_stacking.cpp)
# fc_testmain_ui for the test support; this file's main is the one linked.
target_link_libraries(shell_wmtest_stacking PRIVATE shell_ui reports_ui fc_testmain_ui GTest::gtest PkgConfig::XCB)
target_compile_definitions(shell_wmtest_stacking PRIVATE FC_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
add_test(NAME DialogsOverPreview.UnderOpenbox COMMAND shell_wmtest_stacking --wm=openbox)
add_test(NAME DialogsOverPreview.WithoutWindowManager COMMAND shell_wmtest_stacking --wm=none)
set_tests_properties(DialogsOverPreview.UnderOpenbox DialogsOverPreview.WithoutWindowManager PROPERTIES
  TIMEOUT 120 ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan-x11.supp")
