# The fonts the program draws with: reading the Liberation faces, and which
# characters they draw (shared by the report drawing and the PDF writer).
# The files of the faces are asked of fontconfig, where the system keeps them.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
fc_sources(core
  ${CMAKE_CURRENT_LIST_DIR}/TrueTypeFace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramFonts.cpp
)
fc_link(core PkgConfig::FONTCONFIG)
