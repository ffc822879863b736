; Installer of TALMEO Verolan for Windows, built with makensis (NSIS 3, amd64-unicode):
;   makensis -DVERSION=1.0.1 -DSOURCE=<folder of talmeo-verolan.exe> -DICONE=<talmeo.ico>
;            -DSORTIE=<TALMEO-Verolan-1.0.1-installation.exe> installateur.nsi
; A per-user install without administrator rights into %LOCALAPPDATA%\Programs\TALMEO Verolan,
; with Start-menu and desktop shortcuts and an uninstaller registered under HKCU. The pharmacy's
; data (the webview storage under %LOCALAPPDATA%\com.talmeo.verolan and the files saved in
; Documents) is never touched, neither by the install nor by the uninstall.
Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define NOM "TALMEO Verolan"
!define EDITEUR "TALMEO"
!define PROGRAMME "talmeo-verolan.exe"
!define CLE_DESINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.talmeo.verolan"
; The Evergreen WebView2 runtime's client identifier (per-machine and per-user installs).
!define CLE_RUNTIME "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

Name "${NOM}"
OutFile "${SORTIE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${NOM}"
Icon "${ICONE}"
UninstallIcon "${ICONE}"
BrandingText "${NOM} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1036 "ProductName" "${NOM}"
VIAddVersionKey /LANG=1036 "CompanyName" "talmeo"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de ${NOM}"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "TALMEO"

!include "MUI2.nsh"
!define MUI_ICON "${ICONE}"
!define MUI_UNICON "${ICONE}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Cet assistant installe ${NOM} ${VERSION} pour votre session Windows, sans droits d'administrateur.$\r$\n$\r$\nLes données de la pharmacie déjà présentes sur cet ordinateur sont conservées."
!insertmacro MUI_PAGE_WELCOME
!define MUI_LICENSEPAGE_TEXT_TOP "${NOM} utilise le composant Microsoft WebView2 (WebView2Loader.dll), distribué sous la licence suivante."
!define MUI_LICENSEPAGE_BUTTON "Suivant >"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Cette notice est aussi copiée dans le dossier du programme."
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\WebView2Loader-LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAMME}"
!define MUI_FINISHPAGE_RUN_TEXT "Lancer ${NOM}"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${NOM} va être retiré de cet ordinateur. Les données de la pharmacie ne sont PAS supprimées : la base de données (dossier %LOCALAPPDATA%\com.talmeo.verolan) et les documents enregistrés dans Documents\TALMEO Verolan restent en place et seront retrouvés après une réinstallation."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "French"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; Warns, without stopping the install, when no WebView2 runtime is found.
Function VerifierRuntime
  SetRegView 64
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${CLE_RUNTIME}" "pv"
  StrCmp $0 "" 0 +2
  ReadRegStr $0 HKLM "SOFTWARE\${CLE_RUNTIME}" "pv"
  StrCmp $0 "" 0 +2
  ReadRegStr $0 HKCU "Software\${CLE_RUNTIME}" "pv"
  StrCmp $0 "0.0.0.0" 0 +2
  StrCpy $0 ""
  StrCmp $0 "" 0 present
    DetailPrint "Microsoft Edge WebView2 Runtime introuvable."
    MessageBox MB_OK|MB_ICONEXCLAMATION "Le composant « Microsoft Edge WebView2 Runtime » n'a pas été trouvé sur cet ordinateur. ${NOM} en a besoin pour s'ouvrir.$\r$\n$\r$\nInstallez-le (gratuit, sur le site de Microsoft) avant de lancer ${NOM}. Windows 11 l'inclut déjà." /SD IDOK
    Return
  present:
    DetailPrint "Microsoft Edge WebView2 Runtime $0 présent."
FunctionEnd

Section "${NOM}" SectionProgramme
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${SOURCE}\${PROGRAMME}"
  File "${SOURCE}\WebView2Loader.dll"
  File "${SOURCE}\WebView2Loader-LICENSE.txt"
  File "${SOURCE}\WebView2Loader-NOTICE.txt"
  WriteUninstaller "$INSTDIR\desinstaller.exe"

  CreateShortcut "$SMPROGRAMS\${NOM}.lnk" "$INSTDIR\${PROGRAMME}" "" "$INSTDIR\${PROGRAMME}" 0
  CreateShortcut "$DESKTOP\${NOM}.lnk" "$INSTDIR\${PROGRAMME}" "" "$INSTDIR\${PROGRAMME}" 0

  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayName" "${NOM}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "Publisher" "${EDITEUR}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\${PROGRAMME},0"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "QuietUninstallString" '"$INSTDIR\desinstaller.exe" /S'
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoModify" 1
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoRepair" 1

  Call VerifierRuntime
SectionEnd

; Removes only what the installer put in place: never the data folder nor Documents.
Section "Uninstall"
  Delete "$SMPROGRAMS\${NOM}.lnk"
  Delete "$DESKTOP\${NOM}.lnk"
  Delete "$INSTDIR\${PROGRAMME}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\WebView2Loader-LICENSE.txt"
  Delete "$INSTDIR\WebView2Loader-NOTICE.txt"
  Delete "$INSTDIR\desinstaller.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${CLE_DESINSTALLATION}"
SectionEnd
