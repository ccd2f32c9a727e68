; The Windows installer of Ratemend, built by scripts/package-windows.sh with makensis:
;   makensis -DVERSION=1.0 -DPROGRAM=path\Ratemend.exe -DOUTFILE=Ratemend-1.0-setup.exe ratemend.nsi
; It installs the program for the current user (its own folder under %LOCALAPPDATA%\Programs) or
; for every user of the computer (Program Files), with a Start-menu shortcut and an uninstaller
; registered with Windows. Silent: /S, with /CurrentUser or /AllUsers.
; fbclient.dll is not installed: the workstation's Firebird client (the product's own) is used.

Unicode true
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "VERSION is not set"
!endif
!ifndef PROGRAM
  !error "PROGRAM is not set"
!endif
!ifndef OUTFILE
  !define OUTFILE "Ratemend-${VERSION}-setup.exe"
!endif

!define APPNAME "Ratemend"
!define CAPTION "Изменение ставки НДС для товаров"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ratemend"

Name "${CAPTION}"
OutFile "${OUTFILE}"
BrandingText "${APPNAME} ${VERSION}"

; Per user or per machine: the operator chooses on the first page, or /CurrentUser, /AllUsers.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${APPNAME}"
!define MULTIUSER_USE_PROGRAMFILES64
!include MultiUser.nsh
!include MUI2.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Ratemend.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "${CAPTION} — установка"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "© 2026 Ratemend"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Ratemend"
  SetOutPath "$INSTDIR"
  File "/oname=Ratemend.exe" "${PROGRAM}"
  !ifdef CONSOLE
    File "/oname=ratemend-cli.exe" "${CONSOLE}"
  !endif
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; The shortcut starts the program in its own folder; the settings file is looked for under the
  ; folder the program starts in (set "Start in" to the product's folder).
  CreateShortCut "$SMPROGRAMS\${CAPTION}.lnk" "$INSTDIR\Ratemend.exe" "" "$INSTDIR\Ratemend.exe" 0
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${CAPTION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Ratemend.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${CAPTION}.lnk"
  Delete "$INSTDIR\Ratemend.exe"
  Delete "$INSTDIR\ratemend-cli.exe"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
