# The cases of tools/test_windows_fenetre.sh (sourced under xvfb-run, with `build` and `essai`
# set). Each case starts talmeo-verolan.exe beside the double's WebView2Loader.dll with a
# scenario, then checks the double's log, the exit status, standard error and the window.
echecs=0
origine=https://app.talmeo-verolan.localhost
echec() { echo "ÉCHEC (fenêtre Windows, $cas_courant) : $*"; echecs=$((echecs + 1)); }
verifier() { local texte=$1; shift; if "$@"; then :; else echec "$texte"; fi; }
dans_journal() { verifier "journal : « $1 »" grep -Fq -- "$1" "$journal"; }
pas_dans_journal() { if grep -Fq -- "$1" "$journal"; then echec "journal : « $1 » inattendu"; fi; }
# Line number of the first log line containing the text (0 when none).
ligne() { grep -Fn -- "$1" "$journal" | head -1 | cut -d: -f1 || true; }
sonde() { timeout 60 wine "$essai/sonde_fenetre.exe" "$@" 2>/dev/null | tr -d '\r'; }
valeur() { sed -n "s/^$1=//p" <<<"$2"; }
dossier_w=$(winepath -w "$essai" 2>/dev/null | tr -d '\r')

# Starts the program with a scenario (one step per line) in the background: sets `pid`,
# `journal` and the files <cas>.out / <cas>.err.
lancer() {
  local programme=${3:-$essai/talmeo-verolan.exe}
  cas_courant=$1
  journal="$essai/$1.journal"
  : >"$journal"
  printf '%s\n' "$2" >"$essai/$1.scenario"
  TALMEO_DOUBLE_JOURNAL="$dossier_w\\$1.journal" TALMEO_DOUBLE_SCENARIO="$dossier_w\\$1.scenario" \
    TALMEO_DOUBLE_DOSSIER="$dossier_w" \
    timeout --kill-after=10 120 wine "$programme" >"$essai/$1.out" 2>"$essai/$1.err" &
  pid=$!
}
# Waits for the program's end; checks its status and that nothing the double cannot answer was
# called.
finir() {
  local attendu=${1:-0} code=0
  wait "$pid" || code=$?
  verifier "statut de sortie $attendu (obtenu $code)" test "$code" -eq "$attendu"
  pas_dans_journal "non implémenté"
  pas_dans_journal "ÉCHEC"
}
# Waits until the log has a line matching the pattern (grep -E).
attendre_journal() {
  local fin=$((SECONDS + ${2:-60}))
  until grep -Eq -- "$1" "$journal"; do
    if [ "$SECONDS" -ge "$fin" ]; then echec "journal : « $1 » jamais écrit"; return 1; fi
    sleep 0.1
  done
}
# Waits until the probe's measure has key=value.
attendre_mesure() {
  local fin=$((SECONDS + 60))
  until [ "$(valeur "$1" "$(sonde mesure)")" = "$2" ]; do
    if [ "$SECONDS" -ge "$fin" ]; then echec "fenêtre : $1=$2 attendu"; return 1; fi
    sleep 0.1
  done
}
oublier_placement() { wine reg delete 'HKCU\Software\com.talmeo.verolan' /f >/dev/null 2>&1 || true; }
placement_memorise() { wine reg query 'HKCU\Software\com.talmeo.verolan' /v Fenetre 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p'; }
# The whole frame inside the work area (left top right bottom, four numbers each).
dans_zone() {
  local c t
  read -ra c <<<"$1"
  read -ra t <<<"$2"
  [ "${c[0]}" -ge "${t[0]}" ] && [ "${c[1]}" -ge "${t[1]}" ] && [ "${c[2]}" -le "${t[2]}" ] && [ "${c[3]}" -le "${t[3]}" ]
}

# The page (client area) no larger than the work area: nothing under the taskbar.
page_dans_zone() {
  local client travail
  read -ra client <<<"$(valeur client "$1")"
  read -ra travail <<<"$(valeur travail "$1")"
  [ "${client[0]}" -le $((travail[2] - travail[0])) ] && [ "${client[1]}" -le $((travail[3] - travail[1])) ]
}
# One line of figures per screen, for the log.
rapporter() {
  echo "Fenêtre sur $1 : cadre $(valeur cadre "$2"), page $(valeur client "$2"), zone de travail $(valeur travail "$2"), agrandie $(valeur agrandie "$2"), ppp $(valeur dpi "$2")"
}

cas_session() {
  lancer session "requete $origine/
requete $origine/absent.js
message $origine/index.html 1:{\"commande\":\"etat_serveur_wifi\",\"args\":{}}
message https://ailleurs.example/page.html 2:{\"commande\":\"etat_serveur_wifi\",\"args\":{}}
message $origine/index.html 3:pas du json
message $origine/index.html 4:{\"commande\":\"imprimer_page\",\"args\":{\"paysage\":true}}
attendre_reponses 4
navigation https://ailleurs.example/
cadre https://ailleurs.example/
navigation about:blank
nouvelle_fenetre https://wa.me/123
menu
echec_rendu
echec_navigateur
message $origine/index.html 5:{\"commande\":\"etat_serveur_wifi\",\"args\":{}}
attendre_reponses 5
recharger_pendant $origine/index.html 6:{\"commande\":\"etat_serveur_wifi\",\"args\":{}}
message $origine/index.html 7:{\"commande\":\"etat_serveur_wifi\",\"args\":{}}
attendre_reponses 6
fermer"
  finir 0
  dans_journal "langue=fr-FR version=131.0.2903.40 arguments="
  verifier "dossier de données du moteur" grep -Eq 'donnees=.*\\com\.talmeo\.verolan\\WebView2 ' "$journal"
  for reglage in Settings.AreDevToolsEnabled=0 Settings.AreHostObjectsAllowed=0 \
    Settings.IsZoomControlEnabled=0 Settings3.AreBrowserAcceleratorKeysEnabled=0 \
    Settings4.IsGeneralAutofillEnabled=0 Settings4.IsPasswordAutosaveEnabled=0; do
    dans_journal "$reglage"
  done
  pas_dans_journal "add_AcceleratorKeyPressed"
  dans_journal "AddWebResourceRequestedFilter $origine/* contexte=0"
  local script navigation focus
  script=$(ligne "AddScriptToExecuteOnDocumentCreated octets=")
  navigation=$(ligne "Navigate $origine/index.html")
  focus=$(grep -n "MoveFocus raison=0" "$journal" | tail -1 | cut -d: -f1)
  verifier "point d'entrée injecté avant la navigation" test "${script:-0}" -gt 0 -a "${navigation:-0}" -gt "${script:-0}"
  dans_journal "point_entree=1"
  verifier "focus dans la page après la navigation" test "${focus:-0}" -gt "${navigation:-0}"
  # The embedded page, byte for byte, with its headers; a missing file is a 404.
  local page
  page=$(grep -F "ressource $origine/ statut=" "$journal" || true)
  verifier "index.html : 200 OK ($page)" grep -q "statut=200 raison=OK" <<<"$page"
  for entete in "Content-Type: text/html" "Content-Security-Policy: default-src 'self'" \
    "X-Content-Type-Options: nosniff" "Cache-Control: no-cache"; do
    verifier "index.html : en-tête $entete" grep -Fq "$entete" <<<"$page"
  done
  verifier "index.html : octets servis = dist/index.html" cmp -s "$essai/ressource-1.bin" "${TALMEO_DIST:-dist}/index.html"
  dans_journal "ressource $origine/absent.js statut=404 raison=Not Found"
  # One answer per call id, outside the handler that received the message.
  for id in 1 2 3 4 5 7; do
    verifier "réponse unique à l'appel $id" test "$(grep -c "PostWebMessageAsJson .*{\"id\":$id," "$journal")" -eq 1
  done
  # Asked by a page since loaded again: its answer would settle the new page's call 6.
  verifier "pas de réponse pour une page rechargée" test "$(grep -c '{"id":6,' "$journal")" -eq 0
  pas_dans_journal "dans_gestionnaire=1"
  verifier "réponse postée après le retour du gestionnaire" test \
    "$(ligne '{"id":1,')" -gt "$(ligne 'message rendu')"
  verifier "appel accepté" grep -Eq '\{"id":1,"reponse":\{"ok":true,"valeur":"\{' "$journal"
  dans_journal '{"id":2,"reponse":{"erreur":"Commande refusée : page non autorisée","ok":false}}'
  dans_journal '{"id":3,"reponse":{"erreur":"Message invalide","ok":false}}'
  dans_journal '{"id":4,"reponse":{"ok":true,"valeur":null}}'
  for ligne_attendue in "navigation https://ailleurs.example/ annulee=1" \
    "cadre https://ailleurs.example/ annulee=1" "navigation about:blank annulee=0" \
    "nouvelle_fenetre https://wa.me/123 traitee=1" "menu restant : undo redo | cut copy paste selectAll" \
    "CreatePrintSettings" "PrintSettings.ShouldPrintHeaderAndFooter=0" \
    "PrintSettings.Orientation=paysage" "Print reglages=PrintSettings" \
    "CreateCoreWebView2EnvironmentWithOptions n=2" "ExecuteScript fermeture=1"; do
    dans_journal "$ligne_attendue"
  done
  verifier "rechargement après l'arrêt du rendu" test "$(ligne Reload)" -gt "$(ligne 'étape echec_rendu')"
  verifier "page rouverte après l'arrêt du navigateur" test "$(grep -c "Navigate $origine/index.html" "$journal")" -eq 2
  verifier "une ligne pour l'arrêt de la page" grep -q "La page de TALMEO Verolan s'est arrêtée et a été rechargée" "$essai/session.err"
  verifier "une ligne pour l'arrêt du moteur" grep -q "Le moteur web de TALMEO Verolan s'est arrêté et a été relancé" "$essai/session.err"
}

cas_ancien_runtime() {
  lancer ancien_runtime "option version_vue 10
option version_reglages 2
option version_environnement 1
option echec_controleur_une_fois
touche 116
touche 82 ctrl
touche 80 ctrl
touche 67 ctrl
touche 82
menu
message $origine/index.html 1:{\"commande\":\"imprimer_page\",\"args\":{\"paysage\":false}}
attendre_reponses 1
fermer"
  finir 0
  # The first creation of the view failed: tried once more from a new environment.
  dans_journal "controleur : E_FAIL"
  dans_journal "CreateCoreWebView2EnvironmentWithOptions n=2"
  pas_dans_journal "Settings3."
  dans_journal "add_AcceleratorKeyPressed"
  for touche in "116  traitee=1" "82 ctrl traitee=1" "80 ctrl traitee=1" "67 ctrl traitee=0" "82  traitee=0"; do
    dans_journal "touche $touche"
  done
  dans_journal "menu : aucun gestionnaire"
  dans_journal '"erreur":"Impression directe non disponible avec cette version du moteur web."'
  pas_dans_journal "Print reglages"
  verifier "rien sur la sortie d'erreur" test ! -s "$essai/ancien_runtime.err"
}

cas_fermeture_au_demarrage() {
  lancer fermeture_au_demarrage "option fermeture_pendant_creation"
  finir 0
  dans_journal "controleur : E_ABORT"
  verifier "rien sur la sortie d'erreur ($(cat "$essai/fermeture_au_demarrage.err"))" test ! -s "$essai/fermeture_au_demarrage.err"
}

# 1216 × 839 do not fit a 1366 × 768 screen: maximised. Then a second start.
cas_petit_ecran() {
  oublier_placement
  lancer petit_ecran ""
  verifier "fenêtre visible" sonde attendre 60000
  attendre_journal "MoveFocus raison=0"
  local mesure
  mesure=$(sonde mesure)
  verifier "agrandie sur 1366 × 768 ($mesure)" test "$(valeur agrandie "$mesure")" = 1
  verifier "page dans la zone de travail ($mesure)" page_dans_zone "$mesure"
  rapporter "1366 × 768 à 100 %" "$mesure"
  sonde reduire
  attendre_mesure reduite 1
  local code=0
  : >"$essai/second.journal"
  TALMEO_DOUBLE_JOURNAL="$dossier_w\\second.journal" timeout --kill-after=10 60 \
    wine "$essai/talmeo-verolan.exe" >"$essai/second.out" 2>"$essai/second.err" || code=$?
  verifier "second démarrage : statut 0 (obtenu $code)" test "$code" -eq 0
  verifier "second démarrage : aucun moteur démarré" test ! -s "$essai/second.journal"
  attendre_mesure reduite 0
  mesure=$(sonde mesure)
  verifier "une seule fenêtre ($mesure)" test "$(valeur fenetres "$mesure")" = 1
  verifier "première fenêtre au premier plan ($mesure)" test "$(valeur premier_plan "$mesure")" = 1
  sonde fermer
  finir 0
  verifier "place retenue : agrandie ($(placement_memorise))" grep -Eq '^-?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ 1$' <<<"$(placement_memorise)"
}

# 1216 × 839 fit a 1920 × 1080 screen at 100 %: a 1200 × 800 page inside the work area; the
# place is remembered for the next start.
cas_grand_ecran_100() {
  oublier_placement
  lancer grand_ecran_100 ""
  verifier "fenêtre visible" sonde attendre 60000
  local mesure
  mesure=$(sonde mesure)
  verifier "non agrandie ($mesure)" test "$(valeur agrandie "$mesure")" = 0
  verifier "page de 1200 × 800 ($mesure)" test "$(valeur client "$mesure")" = "1200 800"
  verifier "dans la zone de travail ($mesure)" dans_zone "$(valeur cadre "$mesure")" "$(valeur travail "$mesure")"
  rapporter "1920 × 1080 à 100 %" "$mesure"
  sonde fermer
  finir 0
  verifier "place retenue ($(placement_memorise))" test "$(placement_memorise)" = "$(valeur cadre "$mesure") 0"
  lancer grand_ecran_100_retour ""
  verifier "fenêtre visible" sonde attendre 60000
  local retour
  retour=$(sonde mesure)
  verifier "rouverte à la même place ($retour)" test "$(valeur cadre "$retour")" = "$(valeur cadre "$mesure")"
  sonde fermer
  finir 0
}

# At 150 % the page is 1800 × 1200 pixels: it does not fit, the window opens maximised.
cas_grand_ecran_150() {
  oublier_placement
  lancer grand_ecran_150 ""
  verifier "fenêtre visible" sonde attendre 60000
  local mesure
  mesure=$(sonde mesure)
  verifier "150 % ($mesure)" test "$(valeur dpi "$mesure")" = 144
  verifier "agrandie ($mesure)" test "$(valeur agrandie "$mesure")" = 1
  verifier "page dans la zone de travail ($mesure)" page_dans_zone "$mesure"
  rapporter "1920 × 1080 à 150 %" "$mesure"
  sonde fermer
  finir 0
}

# The installer and the uninstaller while the program runs (from its installed folder, beside
# the double's loader): closed first, its files replaced, then removed.
cas_installation_programme_ouvert() {
  local local_app dossier code=0
  local_app=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null | tr -d '\r')
  dossier="$local_app/Programs/TALMEO Verolan"
  mkdir -p "$dossier"
  cp "$essai/talmeo-verolan.exe" "$essai/WebView2Loader.dll" "$dossier/"
  lancer installation_programme_ouvert "" "$dossier/talmeo-verolan.exe"
  verifier "fenêtre visible" sonde attendre 60000
  timeout --kill-after=10 300 wine "$installateur" /S >"$essai/installation-ouvert.log" 2>&1 || code=$?
  verifier "installation pendant l'utilisation : statut 0 (obtenu $code)" test "$code" -eq 0
  finir 0
  dans_journal "ExecuteScript fermeture=1"
  verifier "programme remplacé" cmp -s "$build/talmeo-verolan.exe" "$dossier/talmeo-verolan.exe"
  verifier "chargeur remplacé" cmp -s "$build/WebView2Loader.dll" "$dossier/WebView2Loader.dll"
  cp "$essai/WebView2Loader.dll" "$dossier/"
  lancer desinstallation_programme_ouvert "" "$dossier/talmeo-verolan.exe"
  verifier "fenêtre visible" sonde attendre 60000
  code=0
  timeout --kill-after=10 300 wine "$dossier/desinstaller.exe" /S >"$essai/desinstallation-ouvert.log" 2>&1 || code=$?
  verifier "désinstallation pendant l'utilisation : statut 0 (obtenu $code)" test "$code" -eq 0
  finir 0
  # The uninstaller runs from a copy of itself: wait until it has ended.
  timeout 120 wineserver -w || true
  verifier "programme retiré" test ! -e "$dossier/talmeo-verolan.exe"
}
