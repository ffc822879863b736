; Installer of TALMEO Verolan for Windows, built with makensis (NSIS 3, amd64-unicode):
;   makensis -DVERSION=1.0.1 -DSOURCE=<folder of talmeo-verolan.exe> -DICONE=<talmeo.ico>
;            -DSORTIE=<TALMEO-Verolan-1.0.1-installation.exe> [-DSIGNER=<signer_windows.sh>]
;            installateur.nsi
; A per-user install without administrator rights into %LOCALAPPDATA%\Programs\TALMEO Verolan,
; with Start-menu and desktop shortcuts and an uninstaller registered under HKCU. The pharmacy's
; data (the webview storage under %LOCALAPPDATA%\com.talmeo.verolan and the files saved in
; Documents) is never touched, neither by the install nor by the uninstall.
; A running TALMEO Verolan is closed first (asked in French; closed for the user in silent mode),
; and a file that cannot be replaced ends the install in failure: never a success reported over
; an old program left in place.
; 64-bit Windows only: the installer itself is a 64-bit program, so a 32-bit Windows refuses to
; start it (its own message) before anything is copied.
Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
; No "Ignorer" when a file cannot be written: retry or abort, never a half-updated program.
AllowSkipFiles off

!define NOM "TALMEO Verolan"
!define EDITEUR "TALMEO"
!define PROGRAMME "talmeo-verolan.exe"
!define CLE_DESINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.talmeo.verolan"
; The Evergreen WebView2 runtime's client identifier (per-machine and per-user installs).
!define CLE_RUNTIME "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
; The program's window class and its one-per-session lock (host/window/fenetre_webview2.cpp).
!define CLASSE_FENETRE "TalmeoVerolanFenetre"
!define VERROU_SESSION "Local\com.talmeo.verolan"
!define RUNTIME_HORS_LIGNE "Sans Internet sur cet ordinateur : depuis un autre ordinateur, ouvrez la page https://developer.microsoft.com/microsoft-edge/webview2/ , téléchargez le programme « Evergreen Standalone Installer » (x64 pour un Windows 64 bits), copiez-le sur une clé USB puis lancez-le sur cet ordinateur."

Name "${NOM}"
OutFile "${SORTIE}"
; The uninstaller, then the installer, signed as they are written (tools/signer_windows.sh: only
; when the build is given a certificate). The program itself is signed when it is built.
!ifdef SIGNER
!uninstfinalize 'bash "${SIGNER}" "%1"' = 0
!finalize 'bash "${SIGNER}" "%1"' = 0
!endif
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

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${NOM} va être retiré de cet ordinateur. Les données de la pharmacie ne sont PAS supprimées : la base de données (dossier %LOCALAPPDATA%\com.talmeo.verolan), l'état du partage Wi-Fi (fichier %LOCALAPPDATA%\TALMEO\com.talmeo.verolan\wifi_state.json : sessions des téléphones et modifications pas encore reprises) et les documents enregistrés dans Documents\TALMEO Verolan restent en place et seront retrouvés après une réinstallation."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "French"

; Closes a running TALMEO Verolan before its files are replaced or removed: its window is asked
; to close (it first finishes its closing backup, 120 s at most), then the process's end is
; awaited through its session lock. Interactive: asked first, "Annuler" stops with status 2. A
; program that does not end stops with status 3. Silent (/S): closed without asking.
!macro FERMER_PROGRAMME PREFIXE
Function ${PREFIXE}FermerProgramme
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${VERROU_SESSION}") p .r1'
  FindWindow $0 "${CLASSE_FENETRE}"
  StrCmp $1 0 0 ouvert
  StrCmp $0 0 0 ouvert
  Return
  ouvert:
  StrCmp $1 0 +2
  System::Call 'kernel32::CloseHandle(p r1)'
  MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "${NOM} est ouvert sur cet ordinateur et doit être fermé pour continuer.$\r$\n$\r$\nCliquez sur OK pour le fermer maintenant (ce qui est enregistré est conservé ; il termine d'abord sa sauvegarde de fermeture), ou sur Annuler pour arrêter." /SD IDOK IDOK fermer
  SetErrorLevel 2
  Quit
  fermer:
  DetailPrint "Fermeture de ${NOM}…"
  FindWindow $0 "${CLASSE_FENETRE}"
  StrCmp $0 0 +2
  SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  StrCpy $2 0
  attente:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${VERROU_SESSION}") p .r1'
    StrCmp $1 0 ferme
    System::Call 'kernel32::CloseHandle(p r1)'
    Sleep 250
    IntOp $2 $2 + 1
    IntCmp $2 600 0 attente
  MessageBox MB_OK|MB_ICONSTOP "${NOM} ne s'est pas fermé. Fermez-le vous-même (ou redémarrez l'ordinateur), puis recommencez." /SD IDOK
  SetErrorLevel 3
  Quit
  ferme:
FunctionEnd
!macroend
!insertmacro FERMER_PROGRAMME ""
!insertmacro FERMER_PROGRAMME "un."

Function .onInit
  SetShellVarContext current
  Call FermerProgramme
FunctionEnd

Function un.onInit
  SetShellVarContext current
  Call un.FermerProgramme
FunctionEnd

; One place where the runtime may be registered: present when its version "pv" is set and not
; "0.0.0.0" (what a removed runtime leaves). Each place is tested on its own: a stale value in
; one never hides a valid runtime in another.
!macro RUNTIME_A RACINE CLE
  StrCmp $0 "" 0 +5
  ReadRegStr $1 ${RACINE} "${CLE}" "pv"
  StrCmp $1 "" +3
  StrCmp $1 "0.0.0.0" +2
  StrCpy $0 $1
!macroend

; Warns, without stopping the install, when no WebView2 runtime is found: what to install, and
; what to bring on a USB key to a PC without Internet.
Function VerifierRuntime
  SetRegView 64
  StrCpy $0 ""
  !insertmacro RUNTIME_A HKLM "SOFTWARE\WOW6432Node\${CLE_RUNTIME}"
  !insertmacro RUNTIME_A HKLM "SOFTWARE\${CLE_RUNTIME}"
  !insertmacro RUNTIME_A HKCU "Software\${CLE_RUNTIME}"
  SetRegView lastused
  StrCmp $0 "" 0 present
    DetailPrint "Microsoft Edge WebView2 Runtime introuvable."
    MessageBox MB_OK|MB_ICONEXCLAMATION "Le composant « Microsoft Edge WebView2 Runtime » n'a pas été trouvé sur cet ordinateur. ${NOM} en a besoin pour s'ouvrir.$\r$\n$\r$\nInstallez-le (gratuit, sur le site de Microsoft) avant de lancer ${NOM}. Windows 11 l'inclut déjà.$\r$\n$\r$\n${RUNTIME_HORS_LIGNE}" /SD IDOK
    Return
  present:
    DetailPrint "Microsoft Edge WebView2 Runtime $0 présent."
FunctionEnd

Section "${NOM}" SectionProgramme
  SectionIn RO
  ; Started again since the installer opened: closed too.
  Call FermerProgramme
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
  ; Still there (in use, or access refused): the uninstall fails and its registration stays, so
  ; that the program can still be found and removed.
  IfFileExists "$INSTDIR\${PROGRAMME}" 0 retire
    MessageBox MB_OK|MB_ICONSTOP "${NOM} n'a pas pu être retiré : le fichier $INSTDIR\${PROGRAMME} est utilisé ou protégé. Fermez ${NOM}, puis recommencez." /SD IDOK
    SetErrorLevel 4
    Abort
  retire:
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\WebView2Loader-LICENSE.txt"
  Delete "$INSTDIR\WebView2Loader-NOTICE.txt"
  Delete "$INSTDIR\desinstaller.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${CLE_DESINSTALLATION}"
  ; Where the window was left: not the pharmacy's data.
  DeleteRegKey HKCU "Software\com.talmeo.verolan"
SectionEnd
