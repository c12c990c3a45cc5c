; The Windows installer of ОРГЛИСТ (NSIS 3, 64-bit Unicode stub), made by scripts/windows:
;   makensis -DVERSION=4.1.0.1 -DICON=<.ico> -DFILES=<folder of files.nsh> -DOUTFILE=<setup.exe>
; Installed for the current user, without administrator rights: the program folder in
; %LOCALAPPDATA%\Programs, the Start-menu shortcut, the .pf file type and the uninstall
; entry in HKCU. The uninstaller removes the files it installed, one by one, and the
; folders left empty: files of the user's own in the folder are kept.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"

!define APP "ОРГЛИСТ"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\orglist"
!define PFTYPE "orglist.pf"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
; An ASCII folder name: fontconfig opens its files through the ANSI code page.
InstallDir "$LOCALAPPDATA\Programs\orglist"
InstallDirRegKey HKCU "${KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductName" "${APP}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка ${APP}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" ""

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\orglist.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section
  SetShellVarContext current
  !include "${FILES}\files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The program writes its files into the current folder: the shortcut starts it in Documents.
  SetOutPath "$DOCUMENTS"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\orglist.exe" "" "$INSTDIR\orglist.exe" 0
  SetOutPath "$INSTDIR"

  ; .pf files: named and marked as the program's; opening one starts the program.
  WriteRegStr HKCU "Software\Classes\.pf" "" "${PFTYPE}"
  WriteRegStr HKCU "Software\Classes\${PFTYPE}" "" "Профиль предприятия ${APP}"
  WriteRegStr HKCU "Software\Classes\${PFTYPE}\DefaultIcon" "" "$INSTDIR\orglist.exe,0"
  WriteRegStr HKCU "Software\Classes\${PFTYPE}\shell\open\command" "" '"$INSTDIR\orglist.exe" "%1"'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteRegStr HKCU "${KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\orglist.exe,0"
  WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${APP}.lnk"
  ; The file type only while it is still ours.
  ReadRegStr $0 HKCU "Software\Classes\.pf" ""
  StrCmp $0 "${PFTYPE}" 0 +2
    DeleteRegKey HKCU "Software\Classes\.pf"
  DeleteRegKey HKCU "Software\Classes\${PFTYPE}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  DeleteRegKey HKCU "${KEY}"
  ; fontconfig's cache of the fonts above (the program puts it there).
  RMDir /r "$INSTDIR\fontcache"
  !include "${FILES}\unfiles.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"
SectionEnd
