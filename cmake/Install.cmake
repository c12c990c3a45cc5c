# Installation and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

foreach(exe orglist pftool)
  if(TARGET ${exe})
    install(TARGETS ${exe} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# An installed program finds its template here (beside the executable is looked at first).
if(EXISTS ${CMAKE_SOURCE_DIR}/Template_rep/Template_rep.xltx)
  install(FILES ${CMAKE_SOURCE_DIR}/Template_rep/Template_rep.xltx
          DESTINATION ${CMAKE_INSTALL_DATADIR}/orglist/Template_rep)
endif()

if(UNIX AND NOT APPLE)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/orglist.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/orglist.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/orglist-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME orglist.xml)
endif()

set(CPACK_PACKAGE_NAME orglist)
set(CPACK_PACKAGE_VENDOR "orglist")
set(CPACK_PACKAGE_CONTACT "orglist developers <orglist@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ОРГЛИСТ: enterprise labour-protection profile")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop program in which an enterprise prepares its labour-protection profile ОРГЛИСТ, \
saves it as a .pf file and prints it as a PDF; with pftool for the authority that receives the files.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY orglist)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Liberation for the report (metric twins of the template's fonts); DejaVu so that the
# window's default sans-serif is one: with Liberation alone fontconfig picks Liberation Mono.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, shared-mime-info, desktop-file-utils")
# Russian buttons in the standard dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_SOURCE_DIR}/dist/debian/postinst;${CMAKE_SOURCE_DIR}/dist/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
