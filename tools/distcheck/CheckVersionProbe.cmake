# Runs the mingw-built probes under wine: the one with the version resource must
# read "FileVersion" from it; one without a resource, or a missing file, reads
# nothing. Also looks into the compiled resource for the Russian texts.
# -DRES=... -DPROBE=... -DBARE=... -DVERSION=... [-DWINE=...] -DPREFIX=...

# The description "ОРГЛИСТ" as UTF-16LE: the 1251 bytes of the .rc were read as 1251.
set(orglist_utf16 "1e04200413041b04180421042204")
file(READ "${RES}" res HEX)
string(FIND "${res}" "${orglist_utf16}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the resource does not hold ОРГЛИСТ in UTF-16: its code page is wrong")
endif()

if(NOT WINE)
  message("WINCHECK-SKIP: wine64 not found, the probes were built but not run")
  return()
endif()

set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
function(probe out exe)
  execute_process(COMMAND "${WINE}" "${exe}" ${ARGN}
                  OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${exe} ${ARGN}: exit ${rc}\n${err}")
  endif()
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

probe(own "${PROBE}")
if(NOT own STREQUAL VERSION)
  message(FATAL_ERROR "own FileVersion: got '${own}', expected '${VERSION}'")
endif()
probe(other "${BARE}" "${PROBE}")
if(NOT other STREQUAL VERSION)
  message(FATAL_ERROR "FileVersion of another file: got '${other}', expected '${VERSION}'")
endif()
probe(none "${BARE}")
probe(missing "${PROBE}" "C:\\no\\such\\file.exe")
if(NOT none STREQUAL "" OR NOT missing STREQUAL "")
  message(FATAL_ERROR "no resource should read empty: got '${none}' and '${missing}'")
endif()
message("FileVersion ${own}")
