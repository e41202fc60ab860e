# The fonts the program draws with: reading the Liberation faces, and which
# characters they draw (shared by the report drawing and the PDF writer).
# The files of the faces are asked of fontconfig, where the system keeps them:
# its header here, the library opened when a face is first looked up.
pkg_check_modules(FONTCONFIG REQUIRED fontconfig)
fc_sources(core
  ${CMAKE_CURRENT_LIST_DIR}/TrueTypeFace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramFonts.cpp
)
if(NOT TARGET fc_fontconfig_header)
  add_library(fc_fontconfig_header INTERFACE)
  target_include_directories(fc_fontconfig_header INTERFACE ${FONTCONFIG_INCLUDE_DIRS})
endif()
fc_link(core fc_fontconfig_header ${CMAKE_DL_LIBS})
