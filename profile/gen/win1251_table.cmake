# Turns Windows' own 1251 table (bytes → characters, characters → bytes with best
# fit) into C++ arrays, so that the encoder writes exactly what Windows writes.
# cmake -DIN=bestfit1251.txt -DOUT=Win1251Table.inc -P win1251_table.cmake

file(READ "${IN}" text)
string(FIND "${text}" "\nMBTABLE" mb)
string(FIND "${text}" "\nWCTABLE" wc)
string(FIND "${text}" "\nENDCODEPAGE" end)
if(mb LESS 0 OR wc LESS mb OR end LESS wc)
  message(FATAL_ERROR "${IN}: no MBTABLE, WCTABLE and ENDCODEPAGE in this order")
endif()
math(EXPR mbLen "${wc} - ${mb}")
math(EXPR wcLen "${end} - ${wc}")
string(SUBSTRING "${text}" ${mb} ${mbLen} mbText)
string(SUBSTRING "${text}" ${wc} ${wcLen} wcText)

# One entry a line: "0xXX<tab>0xYYYY" at the start of the line, a comment after ";".
set(pair "\n0x([0-9a-fA-F]+)[ \t]+0x([0-9a-fA-F]+)")

string(REGEX MATCHALL "${pair}" mbPairs "${mbText}")
list(LENGTH mbPairs n)
if(NOT n EQUAL 256)
  message(FATAL_ERROR "${IN}: MBTABLE has ${n} entries, not 256")
endif()
set(decode "")
set(expected 0)
foreach(p IN LISTS mbPairs)
  string(REGEX MATCH "${pair}" _ "${p}")
  math(EXPR b "0x${CMAKE_MATCH_1}")
  if(NOT b EQUAL expected)
    message(FATAL_ERROR "${IN}: MBTABLE out of order at byte ${b}")
  endif()
  math(EXPR expected "${expected} + 1")
  string(APPEND decode "    0x${CMAKE_MATCH_2},\n")
endforeach()

string(REGEX MATCHALL "${pair}" wcPairs "${wcText}")
list(LENGTH wcPairs n)
set(encode "")
foreach(p IN LISTS wcPairs)
  string(REGEX MATCH "${pair}" _ "${p}")
  string(APPEND encode "    {0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}},\n")
endforeach()

file(WRITE "${OUT}.tmp"
"// Generated from ${IN}; do not edit.\n"
"// Byte → character.\n"
"inline constexpr char16_t kWin1251Decode[256] = {\n${decode}};\n"
"// Character → byte, exact and best fit; a character not listed becomes \"?\".\n"
"inline constexpr Win1251Pair kWin1251Encode[${n}] = {\n${encode}};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
