; The Windows installer: Plasticarium in one folder of the user's own (no
; administrator rights needed), its Start-menu entries, a desktop shortcut
; if asked for, and an uninstaller that removes exactly what was installed.
; scripts/windows runs
;   makensis -DVERSION=1.0 -DVERSION4=1.0.0.0 -DSTAGE=FOLDER -DICON=FILE.ico
;            -DUNINSTALL_LIST=FILE.nsh -DPUBLISHER=NAME -DCOPYRIGHT=LINE
;            -DOUTFILE=SETUP.exe plasticarium.nsi
; where FOLDER holds the files of the zip, FILE.nsh deletes each of them
; (scripts/windows writes it from FOLDER), and NAME and LINE are LICENSE's
; copyright holders and line.
;
; Its pages: welcome (for this user only, no administrator), the licence,
; the folder, the desktop shortcut, the copying, and the finish with "Run
; Plasticarium".
;
; Silent: setup.exe /S [/DesktopShortcut] [/D=FOLDER] installs without a
; question (/D last, the folder unquoted) and returns once it is done;
; Uninstall.exe /S removes it again, from a copy of itself that runs on after
; it returns (NSIS's way, so that the folder can go too): with
; _?=FOLDER last it runs in place and returns once done, leaving itself and
; the folder.

Unicode true
Target amd64-unicode
ManifestDPIAware true
ManifestSupportedOS all
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Plasticarium"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Plasticarium"
!define MENU "$SMPROGRAMS\Plasticarium"
!define DESKTOP_LINK "$DESKTOP\Plasticarium.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Plasticarium"
InstallDirRegKey HKCU "Software\Plasticarium" "InstallDir"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TITLE "Plasticarium ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This installs Plasticarium, the viewer for shape deformation with its \
control panel, for you alone: into a folder of your own, with entries in your Start menu.$\r$\n$\r$\n\
No administrator rights are needed, and other users of this computer do not get it.$\r$\n$\r$\n\
Click Next to continue."
!insertmacro MUI_PAGE_WELCOME
!define MUI_LICENSEPAGE_TEXT_TOP "Plasticarium is free software under the MIT licence:"
!define MUI_LICENSEPAGE_BUTTON "Next >"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Click Next to go on."
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\plasticarium-panel.exe"
!define MUI_FINISHPAGE_RUN_PARAMETERS "--launch"
!define MUI_FINISHPAGE_RUN_TEXT "Run Plasticarium"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\docs\index.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the documentation"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Section "Plasticarium" SectionProgram
  SectionIn RO
  ; Shortcuts and the uninstall entry belong to this user alone.
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "${MENU}"
  CreateShortcut "${MENU}\Plasticarium.lnk" "$INSTDIR\plasticarium-panel.exe" "--launch" \
    "$INSTDIR\plasticarium-panel.exe" 0 SW_SHOWNORMAL "" "The viewer, the hub and the control panel"
  CreateShortcut "${MENU}\Plasticarium tour.lnk" "$INSTDIR\tour.cmd" "" \
    "$INSTDIR\plasticarium.exe" 0 SW_SHOWNORMAL "" "The viewer shows each deformation in turn"
  CreateShortcut "${MENU}\Plasticarium documentation.lnk" "$INSTDIR\docs\index.html" "" "" 0 \
    SW_SHOWNORMAL "" "The guide and the manuals"
  CreateShortcut "${MENU}\Uninstall Plasticarium.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKCU "Software\Plasticarium" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\plasticarium.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\docs\index.html"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In kilobytes, as Apps & Features shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Desktop shortcut" SectionDesktop
  SetShellVarContext current
  CreateShortcut "${DESKTOP_LINK}" "$INSTDIR\plasticarium-panel.exe" "--launch" \
    "$INSTDIR\plasticarium-panel.exe" 0 SW_SHOWNORMAL "" "The viewer, the hub and the control panel"
SectionEnd

; A silent install takes the desktop shortcut when asked for by
; /DesktopShortcut.
Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DesktopShortcut" $1
  ${IfNot} ${Errors}
    SectionGetFlags ${SectionDesktop} $1
    IntOp $1 $1 | ${SF_SELECTED}
    SectionSetFlags ${SectionDesktop} $1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  ; File by file, never the whole folder: it may be one the user chose that
  ; holds files of their own (their saved scripts, say); those stay, and so
  ; does the folder then.
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  Delete "${MENU}\Plasticarium.lnk"
  Delete "${MENU}\Plasticarium tour.lnk"
  Delete "${MENU}\Plasticarium documentation.lnk"
  Delete "${MENU}\Uninstall Plasticarium.lnk"
  RMDir "${MENU}"
  Delete "${DESKTOP_LINK}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Plasticarium"
SectionEnd
