; The Brenlo installer, made with makensis by scripts/windows-package.sh, which defines
; VERSION, STAGE (the folder holding the files to install), OUTFILE, and writes
; install-files.nsh and uninstall-files.nsh listing them.
;
; Installs into Program Files\Brenlo, registers an uninstaller with Windows, and makes a
; Start-menu entry that starts brenlo.exe in the user's own settings folder (%APPDATA%\Brenlo),
; so that system.ini is writable and kept per user. The uninstaller removes the installed files,
; the entry and the registration, and leaves the settings folder as it is.

Unicode true
; A 64-bit installer: the programs are 64-bit, and a 32-bit installer would need a 32-bit
; Windows layer to run at all.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "x64.nsh"

Name "Brenlo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Brenlo"
InstallDirRegKey HKLM "Software\Brenlo" "InstallDir"
RequestExecutionLevel admin
ShowInstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brenlo"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Brenlo"
  SetOutPath "$INSTDIR"
  !include "install-files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "Software\Brenlo" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brenlo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brenlo.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; The entry is the installing user's: its working folder is that user's settings folder,
  ; made here so that the first start finds it.
  SetShellVarContext current
  CreateDirectory "$APPDATA\Brenlo"
  SetOutPath "$APPDATA\Brenlo"
  CreateShortCut "$SMPROGRAMS\Brenlo.lnk" "$INSTDIR\brenlo.exe"
  SetOutPath "$INSTDIR"
SectionEnd

Section "Uninstall"
  !include "uninstall-files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  SetShellVarContext current
  Delete "$SMPROGRAMS\Brenlo.lnk"
  ; $APPDATA\Brenlo holds the user's system.ini: it stays.

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Brenlo"
SectionEnd
