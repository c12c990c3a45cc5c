if(WIN32)
  # The version resources are compiled by rc.exe (MSVC) or windres (MinGW).
  enable_language(RC)
endif()
if(MSVC)
  # The sources are UTF-8 with Russian literals; __cplusplus as the standard says.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:/utf-8> $<$<COMPILE_LANGUAGE:CXX>:/Zc:__cplusplus>
                      $<$<COMPILE_LANGUAGE:CXX>:/permissive->)
endif()

set(ORGLIST_PUBLISHER "orglist maintainers" CACHE STRING "Company of the version resource and publisher of the Windows installer")

# orglist_windows_version(<target> <name>): the version resource of a Windows
# executable (Russian, code page 1251, FileVersion = the project version).
function(orglist_windows_version target name)
  if(NOT WIN32)
    return()
  endif()
  set(ORGLIST_RC_NAME ${name})
  configure_file(${PROJECT_SOURCE_DIR}/dist/orglist.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/dist/orglist.ico ${CMAKE_CURRENT_BINARY_DIR}/orglist.ico COPYONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
endfunction()
