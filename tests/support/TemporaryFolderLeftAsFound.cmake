# Runs each test program of PROGRAMS (a list separated by "|") with a
# temporary folder of its own, as in a session that names no runtime
# folder, and fails when a program fails or leaves anything in that folder.
# cmake -DPROGRAMS="a|b" -DWORK=<folder> -P TemporaryFolderLeftAsFound.cmake
# The folder is one of this run's under WORK: runs of the same build at
# once do not share it.
string(REPLACE "|" ";" programs "${PROGRAMS}")
string(TIMESTAMP now "%S%f")
string(RANDOM LENGTH 12 RANDOM_SEED "${now}" run)
set(WORK "${WORK}/${run}")
foreach(program IN LISTS programs)
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_RUNTIME_DIR "TMPDIR=${WORK}" QT_QPA_PLATFORM=offscreen "${program}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(GLOB left RELATIVE "${WORK}" "${WORK}/*" "${WORK}/.*")
  file(REMOVE_RECURSE "${WORK}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${program} failed (${rc}):\n${out}")
  endif()
  if(left)
    string(REPLACE ";" ", " left "${left}")
    message(FATAL_ERROR "${program} left in the temporary folder: ${left}")
  endif()
  get_filename_component(name "${program}" NAME)
  message(STATUS "${name}: nothing left")
endforeach()
