# Pictures loaded by a program of its own, which the damaged-bitmap test runs
# with different garbage in the memory it is given.
add_executable(fc_picture_probe ${CMAKE_CURRENT_LIST_DIR}/picture_probe.cpp)
target_link_libraries(fc_picture_probe PRIVATE pdf_ui)
cmake_language(DEFER CALL target_compile_definitions report_guitest_damaged_bitmaps PRIVATE
  FC_PICTURE_PROBE="$<TARGET_FILE:fc_picture_probe>")
cmake_language(DEFER CALL add_dependencies report_guitest_damaged_bitmaps fc_picture_probe)
