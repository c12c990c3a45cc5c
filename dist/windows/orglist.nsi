; The Windows installer of ОРГЛИСТ (NSIS 3, 64-bit Unicode stub), made by scripts/windows:
;   makensis -DVERSION=4.1.0.1 -DPUBLISHER=<name> -DICON=<.ico> -DFILES=<folder of files.nsh> -DOUTFILE=<setup.exe>
; Installed for the current user, without administrator rights: the program folder in
; %LOCALAPPDATA%\Programs, the Start-menu shortcut, the .pf file type and the uninstall
; entry in HKCU. The uninstaller removes the files it installed, one by one, and the
; folders left empty; files of the user's own in the folder (a profile saved there) are
; moved to Documents and the user is told, never deleted.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define APP "ОРГЛИСТ"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\orglist"
!define PFTYPE "orglist.pf"
!define KEPT "$DOCUMENTS\ОРГЛИСТ — файлы из папки программы"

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
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Started as the shortcut starts it: in Documents, where its files are then saved.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Запустить ${APP}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartInDocuments
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

LangString DESC_SecProgram 1049 "Программа, шаблон отчёта и шрифты; ярлык в меню «Пуск»."
LangString DESC_SecDesktop 1049 "Ярлык «${APP}» на рабочем столе."

Function StartInDocuments
  SetOutPath "$DOCUMENTS"
  Exec '"$INSTDIR\orglist.exe"'
  SetOutPath "$INSTDIR"
FunctionEnd

Section "${APP}" SecProgram
  SectionIn RO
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
  WriteRegStr HKCU "${KEY}" "Publisher" "${PUBLISHER}"
  WriteRegDWORD HKCU "${KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Ярлык на рабочем столе" SecDesktop
  SetShellVarContext current
  SetOutPath "$DOCUMENTS"
  CreateShortcut "$DESKTOP\${APP}.lnk" "$INSTDIR\orglist.exe" "" "$INSTDIR\orglist.exe" 0
  SetOutPath "$INSTDIR"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_SecProgram)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} $(DESC_SecDesktop)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; What stays in the program's folder once its own files are gone is the user's: moved
; to Documents (never over a file of the same name there), and the user is told.
Function un.KeepUsersFiles
  StrCpy $R1 0  ; moved
  StrCpy $R2 0  ; left where they are
  FindFirst $R0 $R3 "$INSTDIR\*"
  loop:
    StrCmp $R3 "" done
    StrCmp $R3 "." next
    StrCmp $R3 ".." next
    IfFileExists "$INSTDIR\$R3\*.*" left  ; a folder of the user's
    CreateDirectory "${KEPT}"
    IfFileExists "${KEPT}\$R3" left
    ClearErrors
    Rename "$INSTDIR\$R3" "${KEPT}\$R3"
    IfErrors 0 moved
    ClearErrors
    CopyFiles /SILENT "$INSTDIR\$R3" "${KEPT}"
    IfErrors left
    Delete "$INSTDIR\$R3"
  moved:
    IntOp $R1 $R1 + 1
    Goto next
  left:
    IntOp $R2 $R2 + 1
  next:
    FindNext $R0 $R3
    Goto loop
  done:
  FindClose $R0
  RMDir "${KEPT}"  ; only when nothing was moved
  StrCmp $R1 0 +2
    MessageBox MB_ICONINFORMATION|MB_OK "В папке программы были ваши файлы ($R1): они перенесены в папку$\r$\n${KEPT}" /SD IDOK
  StrCmp $R2 0 +2
    MessageBox MB_ICONINFORMATION|MB_OK "В папке программы остались ваши файлы и папки ($R2), они не удалены:$\r$\n$INSTDIR" /SD IDOK
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$DESKTOP\${APP}.lnk"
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
  Call un.KeepUsersFiles
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"
SectionEnd
