# The window tests reach the controls through the layout's generated header.
list(APPEND CMAKE_AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/forms)
# The keyboard tests press keys and click with QTest.
find_package(Qt6 REQUIRED COMPONENTS Test)
cmake_language(DEFER CALL target_link_libraries shell_uitest_tastiera PRIVATE Qt6::Test)
# The preview tests wait with QTest for the read-ahead to end.
cmake_language(DEFER CALL target_link_libraries shell_uitest_calcolo_anteprima PRIVATE Qt6::Test)
