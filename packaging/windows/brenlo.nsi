; The Brenlo installer, made with makensis by scripts/windows-package.sh, which defines
; VERSION, OUTFILE, ICON (the programs' icon file) and LICENSE (the licence text, CR LF lines),
; and writes install-files.nsh and uninstall-files.nsh listing the files to install. The script
; is UTF-8 (makensis -INPUTCHARSET UTF8).
;
; For the whole machine: the files go to Program Files\Brenlo, the registration and the
; Start-menu entry are every user's. The entry starts brenlo.exe --user-settings, which keeps
; system.ini in the settings folder of whoever starts it (%APPDATA%\Brenlo) and makes that
; folder at its first start, so every user of the machine gets one of their own. The pages:
; welcome, licence, folder, progress, and the last one offering to start Brenlo; in Chinese on
; a Chinese Windows, in English on any other. The uninstaller removes the files, the entry and
; the registration, and leaves every user's settings folder as it is.

Unicode true
; A 64-bit installer: the programs are 64-bit, and a 32-bit installer would need a 32-bit
; Windows layer to run at all.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"

Name "Brenlo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Brenlo"
InstallDirRegKey HKLM "Software\Brenlo" "InstallDir"
RequestExecutionLevel admin
ShowInstDetails show
BrandingText "Brenlo ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brenlo"
!define PUBLISHER "The Brenlo developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
; The MIT licence asks for no consent: the page says what it is and goes on with Next.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(LicenceNote)"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Started as the Start-menu entry starts it, in the settings folder of the user who installs.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartBrenlo
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the one for a Windows of any other language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString LicenceNote ${LANG_ENGLISH} "Brenlo is released under the MIT licence: you may use, copy, change and pass it on as it says. Qt, which Brenlo uses, comes under the LGPL; its licences are in the licenses folder. Press Next to go on."
LangString LicenceNote ${LANG_SIMPCHINESE} "Brenlo 以 MIT 许可证发布：您可以按其条款使用、复制、修改和分发。Brenlo 所用的 Qt 以 LGPL 许可证发布，其许可证文本位于 licenses 文件夹。请单击“下一步”继续。"
LangString EntryDescription ${LANG_ENGLISH} "Control and test a camera head and an infrared module on a serial line"
LangString EntryDescription ${LANG_SIMPCHINESE} "通过串口控制和调试云台摄像机与红外模块"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function StartBrenlo
  Exec '"$INSTDIR\brenlo.exe" --user-settings'
FunctionEnd

Section "Brenlo"
  SetOutPath "$INSTDIR"
  !include "install-files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Windows's list of installed programs.
  WriteRegStr HKLM "Software\Brenlo" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brenlo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brenlo.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as Windows shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; Every user's Start menu (the context is "all", set in .onInit).
  CreateShortCut "$SMPROGRAMS\Brenlo.lnk" "$INSTDIR\brenlo.exe" "--user-settings" \
                 "$INSTDIR\brenlo.exe" 0 SW_SHOWNORMAL "" "$(EntryDescription)"
SectionEnd

Section "Uninstall"
  !include "uninstall-files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Brenlo.lnk"
  ; Each user's %APPDATA%\Brenlo holds that user's system.ini: it stays.

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Brenlo"
SectionEnd
