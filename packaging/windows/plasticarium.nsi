; The Windows installer: Plasticarium in one folder of the user's own (no
; administrator rights needed), its Start-menu entries, and an uninstaller
; that removes exactly what was installed. scripts/windows runs
;   makensis -DVERSION=1.0 -DVERSION4=1.0.0.0 -DSTAGE=FOLDER -DICON=FILE.ico
;            -DUNINSTALL_LIST=FILE.nsh -DOUTFILE=SETUP.exe plasticarium.nsi
; where FOLDER holds the files of the zip and FILE.nsh deletes each of them
; (scripts/windows writes it from FOLDER).
;
; Silent: setup.exe /S [/D=FOLDER] installs without a question (/D last, the
; folder unquoted); Uninstall.exe /S removes it again.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define PRODUCT "Plasticarium"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Plasticarium"
!define MENU "$SMPROGRAMS\Plasticarium"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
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
VIAddVersionKey "CompanyName" "${PRODUCT}"
VIAddVersionKey "LegalCopyright" "MIT licence (see LICENSE)"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

LicenseData "${STAGE}\LICENSE"
LicenseText "Plasticarium is free software under the MIT licence:" "Next >"

Section "Plasticarium"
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
  CreateShortcut "${MENU}\Plasticarium documentation.lnk" "$INSTDIR\docs" "" "" 0 \
    SW_SHOWNORMAL "" "README and the manuals"
  CreateShortcut "${MENU}\Uninstall Plasticarium.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKCU "Software\Plasticarium" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\plasticarium.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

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
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Plasticarium"
SectionEnd
