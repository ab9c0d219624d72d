; Pelmora's Windows installer: a per-user installation that needs no administrator rights.
; makensis is run by packaging/windows/make-release, which defines
;   VERSION    the project's version (2.1.0)
;   PUBLISHER  the name shown in "Apps & features"
;   COPYRIGHT  the licence's copyright line
;   STAGE      the folder holding the release's files, exactly as the zip carries them
;   FILES      an .nsh file defining the macro PELMORA_RELEASE_FILES ACTION, which inserts
;              ACTION "name" once for each file of STAGE
;   ICON       the program's icon
;   OUTFILE    the setup program to write
;
; What it writes, and all that the uninstaller removes again:
; - the release's files and uninstall.exe in $LOCALAPPDATA\Programs\Pelmora (or /D=...);
; - the Start menu entry $SMPROGRAMS\Pelmora.lnk;
; - under HKCU\Software\Classes: the ProgID Pelmora.ThemePack, the application entry
;   Applications\pelmora.exe (its name in "Open with"), and the value Pelmora.ThemePack in
;   .themepack\OpenWithProgids and .deskthemepack\OpenWithProgids;
; - the "Apps & features" entry HKCU\...\Uninstall\Pelmora.
; The extensions' default program is never touched: Pelmora is offered in "Open with", and
; whatever opened theme packs before still does.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true

!include MUI2.nsh

!define PROGID "Pelmora.ThemePack"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmora"
!define CLASSES "Software\Classes"
!define SHORTCUT "$SMPROGRAMS\Pelmora.lnk"

Name "Pelmora ${VERSION}"
OutFile "${OUTFILE}"
; A per-user program folder, as Windows keeps for programs installed without elevation; an
; upgrade goes where the earlier version was put.
InstallDir "$LOCALAPPDATA\Programs\Pelmora"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Pelmora ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Pelmora"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "Pelmora ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\pelmora.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Pelmora"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!include "${FILES}"

!macro InstallFile NAME
  File "${STAGE}\${NAME}"
!macroend

; Only the files the installer wrote, by name: the folder may be one the user chose, holding
; files of their own (pictures extracted there, say), which must stay.
!macro RemoveFile NAME
  Delete "$INSTDIR\${NAME}"
!macroend

; Tells Explorer that file associations changed, so that "Open with" shows the change at once.
!macro AssociationsChanged
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

; "Open with Pelmora" for one extension, beside whatever other programs are offered.
!macro OfferForExtension EXTENSION
  WriteRegNone HKCU "${CLASSES}\${EXTENSION}\OpenWithProgids" "${PROGID}"
  WriteRegStr HKCU "${CLASSES}\Applications\pelmora.exe\SupportedTypes" "${EXTENSION}" ""
!macroend

; Takes Pelmora out of the extension's "Open with" list and leaves every other program's
; entry, and the extension's default program, as they are. The keys go only when nothing is
; left in them, which is when the installer created them.
!macro WithdrawFromExtension EXTENSION
  DeleteRegValue HKCU "${CLASSES}\${EXTENSION}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\${EXTENSION}\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\${EXTENSION}"
!macroend

Section "Pelmora" SectionProgram
  SetOutPath "$INSTDIR"
  !insertmacro PELMORA_RELEASE_FILES InstallFile
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\pelmora.exe" "" "$INSTDIR\pelmora.exe" 0 \
    SW_SHOWNORMAL "" "Extract the wallpapers of Windows theme packs"

  ; The ProgID that "Open with" starts: one window, each pack handed to it.
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "Windows theme pack"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\pelmora.exe,0"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\pelmora.exe" "%1"'
  ; The name "Open with" shows for the program, rather than its file description.
  WriteRegStr HKCU "${CLASSES}\Applications\pelmora.exe" "FriendlyAppName" "Pelmora"
  WriteRegStr HKCU "${CLASSES}\Applications\pelmora.exe\shell\open\command" "" \
    '"$INSTDIR\pelmora.exe" "%1"'
  !insertmacro OfferForExtension ".themepack"
  !insertmacro OfferForExtension ".deskthemepack"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Pelmora"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pelmora.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SectionProgram} $0  ; in KB, as "Apps & features" wants it
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  !insertmacro AssociationsChanged
SectionEnd

Section "Uninstall"
  !insertmacro PELMORA_RELEASE_FILES RemoveFile
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"  ; only when empty
  Delete "${SHORTCUT}"

  !insertmacro WithdrawFromExtension ".themepack"
  !insertmacro WithdrawFromExtension ".deskthemepack"
  DeleteRegKey HKCU "${CLASSES}\Applications\pelmora.exe"
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Keys that every program shares go only when nothing is left in them.
  DeleteRegKey /ifempty HKCU "${CLASSES}\Applications"
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"

  !insertmacro AssociationsChanged
SectionEnd
