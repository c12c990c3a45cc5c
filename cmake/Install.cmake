# Installation and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

foreach(exe orglist pftool)
  if(TARGET ${exe})
    install(TARGETS ${exe} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # A stripped install (the package, `cmake --install --strip`) also loses the
    # compiler's notes, as Debian's own packages do.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${exe}>\")
    endif()")
  endif()
endforeach()

# An installed program finds its template here (beside the executable is looked at first).
install(FILES ${PROJECT_SOURCE_DIR}/Template_rep/Template_rep.xltx
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orglist/Template_rep)

# Who answers for the package and where it lives; set these for a published build.
set(ORGLIST_MAINTAINER "orglist maintainers <maintainers@users.noreply.c-seed-cbb8aafa.example>"
    CACHE STRING "Maintainer of the Debian package and contact in its copyright file")
set(ORGLIST_HOMEPAGE "https://orglist.example.org" CACHE STRING "Home page; its img/ holds the screenshots")
set(ORGLIST_APPSTREAM_ID "org.example.orglist" CACHE STRING "AppStream component id (reverse domain name)")

if(UNIX AND NOT APPLE)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/orglist.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/orglist.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/orglist-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME orglist.xml)
  configure_file(${PROJECT_SOURCE_DIR}/dist/orglist.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/dist/${ORGLIST_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/dist/${ORGLIST_APPSTREAM_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/completion/pftool.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pftool)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/completion/_pftool DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

  # The licence and the changelog as Debian keeps them; the manual pages from their
  # scdoc sources, English in man1/, Russian in ru/man1/.
  configure_file(${PROJECT_SOURCE_DIR}/dist/debian/copyright ${PROJECT_BINARY_DIR}/dist/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/dist/debian/changelog.in ${PROJECT_BINARY_DIR}/dist/changelog @ONLY)
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/orglist)
  install(FILES ${PROJECT_BINARY_DIR}/dist/copyright DESTINATION ${docdir})
  set(packed ${PROJECT_BINARY_DIR}/dist/changelog.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_BINARY_DIR}/dist/changelog -DOUT=${packed} -P ${PROJECT_SOURCE_DIR}/cmake/PackDoc.cmake
    DEPENDS ${PROJECT_BINARY_DIR}/dist/changelog ${PROJECT_SOURCE_DIR}/cmake/PackDoc.cmake VERBATIM)
  install(FILES ${packed} DESTINATION ${docdir})
  find_program(ORGLIST_SCDOC scdoc)
  if(ORGLIST_SCDOC)
    foreach(lang "" ru)
      foreach(page orglist pftool)
        set(src ${PROJECT_SOURCE_DIR}/man/${lang}/${page}.1.scd)
        set(out ${PROJECT_BINARY_DIR}/man/${lang}/man1/${page}.1.gz)
        add_custom_command(OUTPUT ${out}
          COMMAND ${CMAKE_COMMAND} -DIN=${src} -DOUT=${out} -DSCDOC=${ORGLIST_SCDOC} -P ${PROJECT_SOURCE_DIR}/cmake/PackDoc.cmake
          DEPENDS ${src} ${PROJECT_SOURCE_DIR}/cmake/PackDoc.cmake VERBATIM)
        list(APPEND packed ${out})
        install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
      endforeach()
    endforeach()
  else()
    message(STATUS "scdoc not found: the manual pages are not built (apt install scdoc)")
  endif()
  add_custom_target(orglist_docs ALL DEPENDS ${packed})
endif()

set(CPACK_PACKAGE_NAME orglist)
set(CPACK_PACKAGE_VENDOR "orglist")
set(CPACK_PACKAGE_CONTACT "${ORGLIST_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ОРГЛИСТ: enterprise labour-protection profile")
# Debian shows the description as it is written: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "A desktop program in which an enterprise prepares its periodic
labour-protection report, the enterprise profile ОРГЛИСТ, on eight pages:
company details and contacts, the labour-protection service and its staff,
injuries and money spent, workplaces by class of working conditions and
physical-culture measures. Saving checks the entries and writes the profile
file (.pf) handed in to the supervising authority and a PDF for printing; a
saved profile opens again for corrections.
.
The package also holds pftool, the command-line companion for the authority
that receives the files: it shows, checks, summarises (CSV or XLSX) and prints
whole folders of profiles.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY orglist)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORGLIST_HOMEPAGE}")
# Debug symbols stay out of the package.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Liberation for the report (metric twins of the template's fonts); DejaVu so that the
# window's default sans-serif is one: with Liberation alone fontconfig picks Liberation Mono.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, shared-mime-info, desktop-file-utils")
# Russian buttons in the standard dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/dist/debian/postinst;${PROJECT_SOURCE_DIR}/dist/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
