# cmake -DIN=… -DOUT=….gz [-DSCDOC=scdoc] -P PackDoc.cmake
# Writes IN (through scdoc when given, for a manual page) as OUT compressed the way
# Debian wants: gzip -9, no name or time stamp inside, so rebuilds are identical.
get_filename_component(plain "${OUT}" NAME_WLE)
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
# A name of its own: IN may be the very file beside OUT, and must stay for the next build.
set(tmp "${dir}/${plain}.pack")
if(SCDOC)
  execute_process(COMMAND "${SCDOC}" INPUT_FILE "${IN}" OUTPUT_FILE "${tmp}" RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "scdoc failed on ${IN}")
  endif()
else()
  configure_file("${IN}" "${tmp}" COPYONLY)
endif()
execute_process(COMMAND gzip -9nc "${tmp}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE rc)
file(REMOVE "${tmp}")
if(rc)
  message(FATAL_ERROR "gzip failed on ${tmp}")
endif()
