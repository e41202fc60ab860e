# The fonts the program draws with: reading the Liberation faces, and which
# characters they draw (shared by the report drawing and the PDF writer).
fc_sources(core
  ${CMAKE_CURRENT_LIST_DIR}/TrueTypeFace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramFonts.cpp
)
