// The double's entry point, log, function tables and scenario.
//
// Scenario: one step per line, run in order once the program has navigated to its page, one
// step per tick of the message loop (10 ms). Empty lines and lines starting with "#" are skipped.
//   option version_vue N | version_reglages N | version_environnement N
//          (the highest ICoreWebView2_N, ICoreWebView2SettingsN, ICoreWebView2EnvironmentN
//          answered; 16, 4 and 6 by default)
//   option fermeture_pendant_creation   the user closes the window while the view is created
//   option echec_controleur_une_fois    the first creation of the view fails with E_FAIL
//   requete <uri>                       the page asks for a file
//   message <source> <texte>            the page posts a message (from a page at <source>)
//   recharger_pendant <source> <texte>  a message, then the page is loaded again before its
//                                       answer can arrive (that answer must not be delivered)
//   attendre_reponses <n>               until the program has answered n messages in all
//   navigation <uri> | cadre <uri>      the page (or a frame) starts a navigation
//   nouvelle_fenetre <uri>              the page opens a new window
//   touche <code> [ctrl]                a key press the browser would act on
//   menu                                a right click in a text field
//   echec_rendu | echec_navigateur      the render (or browser) process ends
//   fermer                              the user closes the window
#include "tests/windows/double_webview2.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace double_webview2 {

Etat etat;
LRESULT traiter_message_interne(UINT message, WPARAM w, LPARAM l);

namespace {

std::FILE* fichier_journal = nullptr;
ICoreWebView2Environment* environnement_courant = nullptr;
std::vector<std::string> etapes;
std::size_t prochaine = 0;
DWORD attente_depuis = 0;
constexpr DWORD kDelaiAttenteMs = 60000;
constexpr UINT_PTR kMinuterie = 1;
constexpr const wchar_t* kOrigine = L"https://app.talmeo-verolan.localhost";

template <std::size_t I>
HRESULT STDMETHODCALLTYPE non_implemente(Objet* objet) {
  journal("non implémenté : %s, entrée %zu", objet->nom, I);
  return E_NOTIMPL;
}

template <std::size_t... I>
void remplir(void** t, std::index_sequence<I...>) {
  ((t[I] = reinterpret_cast<void*>(&non_implemente<I>)), ...);
}

HRESULT STDMETHODCALLTYPE interroger(Objet* objet, REFIID iid, void** sortie) {
  if (sortie == nullptr) return E_POINTER;
  bool connue = IsEqualIID(iid, IID_IUnknown);
  for (const IID& i : objet->interfaces) connue = connue || IsEqualIID(iid, i);
  if (!connue) {
    *sortie = nullptr;
    return E_NOINTERFACE;
  }
  ++objet->references;
  *sortie = objet;
  return S_OK;
}
ULONG STDMETHODCALLTYPE ajouter_reference(Objet* objet) { return ++objet->references; }
// Objects are never freed: a test run is short, and a use after the program's last Release
// must not crash the double before it can be logged.
ULONG STDMETHODCALLTYPE liberer_reference(Objet* objet) {
  const long n = --objet->references;
  if (n < 0) journal("Release de trop : %s", objet->nom);
  return static_cast<ULONG>(n < 0 ? 0 : n);
}

std::wstring variable(const wchar_t* nom) {
  wchar_t tampon[4096];
  const DWORD n = GetEnvironmentVariableW(nom, tampon, 4096);
  return n > 0 && n < 4096 ? std::wstring(tampon, n) : std::wstring();
}

void ouvrir_journal() {
  if (fichier_journal) return;
  const std::wstring chemin = variable(L"TALMEO_DOUBLE_JOURNAL");
  if (!chemin.empty()) fichier_journal = _wfopen(chemin.c_str(), L"ab");
}

void lire_scenario() {
  const std::wstring chemin = variable(L"TALMEO_DOUBLE_SCENARIO");
  if (chemin.empty()) return;
  std::FILE* f = _wfopen(chemin.c_str(), L"rb");
  if (f == nullptr) {
    journal("scénario illisible");
    return;
  }
  std::string texte;
  char tampon[4096];
  for (std::size_t n; (n = std::fread(tampon, 1, sizeof tampon, f)) > 0;) texte.append(tampon, n);
  std::fclose(f);
  std::istringstream lignes(texte);
  for (std::string ligne; std::getline(lignes, ligne);) {
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    if (ligne.empty() || ligne[0] == '#') continue;
    std::istringstream mots(ligne);
    std::string mot, nom;
    mots >> mot;
    if (mot != "option") {
      etapes.push_back(ligne);
      continue;
    }
    int valeur = 0;
    mots >> nom >> valeur;
    if (nom == "version_vue") etat.version_vue = valeur;
    if (nom == "version_reglages") etat.version_reglages = valeur;
    if (nom == "version_environnement") etat.version_environnement = valeur;
    if (nom == "fermeture_pendant_creation") etat.fermeture_pendant_creation = true;
    if (nom == "echec_controleur_une_fois") etat.echec_controleur_une_fois = true;
  }
}

// The text after the first `n` words of a line.
std::string apres(const std::string& ligne, int n) {
  std::size_t i = 0;
  for (int k = 0; k < n; ++k) {
    i = ligne.find(' ', i);
    if (i == std::string::npos) return {};
    ++i;
  }
  return ligne.substr(i);
}

void echec_processus(COREWEBVIEW2_PROCESS_FAILED_KIND genre) {
  if (!etat.echecs) return journal("ÉCHEC : ProcessFailed sans gestionnaire");
  auto* args = args_echec(genre);
  auto* vue = etat.vue;
  // The browser process is gone: the view is lost with it.
  if (genre == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) etat.page_chargee = false;
  dans_gestionnaire([&] { etat.echecs->lpVtbl->Invoke(etat.echecs, vue, args); });
}

// Runs one step; false while it waits.
bool jouer(const std::string& ligne) {
  std::istringstream mots(ligne);
  std::string verbe, premier;
  mots >> verbe >> premier;
  if (verbe == "attendre_reponses") {
    if (etat.reponses >= std::stoi(premier)) return true;
    if (GetTickCount() - attente_depuis < kDelaiAttenteMs) return false;
    journal("ÉCHEC : délai dépassé pour %s (réponses : %d)", ligne.c_str(), etat.reponses);
    return true;
  }
  journal("étape %s", ligne.c_str());
  if (verbe == "requete") {
    auto* args = args_ressource(large(premier));
    dans_gestionnaire([&] { etat.ressources->lpVtbl->Invoke(etat.ressources, etat.vue, args); });
    journaliser_reponse_ressource(args, premier);
  } else if (verbe == "message") {
    auto* args = args_message(large(premier), large(apres(ligne, 2)));
    dans_gestionnaire([&] { etat.messages->lpVtbl->Invoke(etat.messages, etat.vue, args); });
    journal("message rendu");
  } else if (verbe == "recharger_pendant") {
    auto* args = args_message(large(premier), large(apres(ligne, 2)));
    dans_gestionnaire([&] { etat.messages->lpVtbl->Invoke(etat.messages, etat.vue, args); });
    declencher_navigation(std::wstring(kOrigine) + L"/index.html", false);
  } else if (verbe == "navigation" || verbe == "cadre") {
    declencher_navigation(large(premier), verbe == "cadre");
  } else if (verbe == "nouvelle_fenetre") {
    BOOL* traitee = nullptr;
    auto* args = args_fenetre(large(premier), &traitee);
    dans_gestionnaire([&] { etat.fenetres->lpVtbl->Invoke(etat.fenetres, etat.vue, args); });
    journal("nouvelle_fenetre %s traitee=%d", premier.c_str(), *traitee ? 1 : 0);
  } else if (verbe == "touche") {
    std::string modificateur;
    mots >> modificateur;
    if (!etat.touches) {
      journal("touche %s : aucun gestionnaire", premier.c_str());
      return true;
    }
    BYTE clavier[256];
    GetKeyboardState(clavier);
    BYTE avant = clavier[VK_CONTROL];
    if (modificateur == "ctrl") clavier[VK_CONTROL] = 0x80;
    SetKeyboardState(clavier);
    BOOL* traitee = nullptr;
    auto* args = args_touche(static_cast<UINT>(std::stoi(premier)), &traitee);
    dans_gestionnaire([&] { etat.touches->lpVtbl->Invoke(etat.touches, etat.controleur, args); });
    clavier[VK_CONTROL] = avant;
    SetKeyboardState(clavier);
    journal("touche %s %s traitee=%d", premier.c_str(), modificateur.c_str(), *traitee ? 1 : 0);
  } else if (verbe == "menu") {
    if (!etat.menu) {
      journal("menu : aucun gestionnaire (menu complet du navigateur)");
      return true;
    }
    std::vector<std::string>* restants = nullptr;
    auto* args = args_menu(&restants);
    dans_gestionnaire([&] { etat.menu->lpVtbl->Invoke(etat.menu, etat.vue, args); });
    std::string texte;
    for (const auto& nom : *restants) texte += (texte.empty() ? "" : " ") + nom;
    journal("menu restant : %s", texte.c_str());
  } else if (verbe == "echec_rendu") {
    echec_processus(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  } else if (verbe == "echec_navigateur") {
    echec_processus(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  } else if (verbe == "fermer") {
    PostMessageW(etat.parent, WM_CLOSE, 0, 0);
  } else {
    journal("ÉCHEC : étape inconnue %s", ligne.c_str());
  }
  return true;
}

void avancer() {
  // Steps that need the view wait until it is there (again, after a browser process failure).
  while (prochaine < etapes.size() && etat.page_chargee && etat.vue) {
    if (!jouer(etapes[prochaine])) return;
    ++prochaine;
    attente_depuis = GetTickCount();
    return;  // one step per tick: the program's posted messages run in between
  }
}

LRESULT CALLBACK horloge(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_TIMER && w == kMinuterie) {
    avancer();
    return 0;
  }
  if (message == WM_APP + 1) {
    // The page's closing work is done: it says so, as the program's script makes it.
    if (etat.messages && etat.vue) {
      auto* args = args_message(std::wstring(kOrigine) + L"/index.html", L"talmeo-fermeture-prete");
      dans_gestionnaire([&] { etat.messages->lpVtbl->Invoke(etat.messages, etat.vue, args); });
    }
    return 0;
  }
  if (message == WM_APP || message == WM_APP + 2) return traiter_message_interne(message, w, l);
  return DefWindowProcW(fenetre, message, w, l);
}

}  // namespace

void journal(const char* format, ...) {
  ouvrir_journal();
  if (fichier_journal == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(fichier_journal, format, args);
  va_end(args);
  std::fputc('\n', fichier_journal);
  std::fflush(fichier_journal);
}

std::string utf8(const wchar_t* texte) {
  if (texte == nullptr || *texte == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, texte, -1, nullptr, 0, nullptr, nullptr);
  std::string sortie(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, texte, -1, sortie.data(), n, nullptr, nullptr);
  return sortie;
}

std::wstring large(const std::string& texte) {
  if (texte.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0);
  std::wstring sortie(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), sortie.data(), n);
  return sortie;
}

HRESULT copie(const std::wstring& texte, LPWSTR* sortie) {
  if (sortie == nullptr) return E_POINTER;
  *sortie = static_cast<LPWSTR>(CoTaskMemAlloc((texte.size() + 1) * sizeof(wchar_t)));
  if (*sortie == nullptr) return E_OUTOFMEMORY;
  std::copy(texte.begin(), texte.end(), *sortie);
  (*sortie)[texte.size()] = 0;
  return S_OK;
}

bool bon_fil(const char* methode) {
  if (GetCurrentThreadId() == etat.fil) return true;
  journal("ÉCHEC : %s appelée hors du fil de la fenêtre", methode);
  return false;
}

void* table_brute(std::size_t entrees) {
  constexpr std::size_t kMax = 160;
  if (entrees > kMax) std::abort();
  void** t = new void*[kMax];
  remplir(t, std::make_index_sequence<kMax>{});
  t[0] = reinterpret_cast<void*>(&interroger);
  t[1] = reinterpret_cast<void*>(&ajouter_reference);
  t[2] = reinterpret_cast<void*>(&liberer_reference);
  return t;
}

void declencher_navigation(const std::wstring& uri, bool cadre) {
  if (!etat.navigation) return journal("ÉCHEC : navigation sans gestionnaire");
  BOOL* annule = nullptr;
  auto* args = args_navigation(uri, &annule);
  dans_gestionnaire([&] { etat.navigation->lpVtbl->Invoke(etat.navigation, etat.vue, args); });
  journal("%s %s annulee=%d", cadre ? "cadre" : "navigation", utf8(uri.c_str()).c_str(),
          *annule ? 1 : 0);
  if (*annule || cadre || !etat.navigation_finie) return;
  static auto* t = [] {
    auto* t = table<ICoreWebView2NavigationCompletedEventArgsVtbl>();
    t->get_IsSuccess = [](auto*, BOOL* v) -> HRESULT {
      *v = TRUE;
      return S_OK;
    };
    return t;
  }();
  auto* fini = new Objet();
  fini->lpVtbl = t;
  fini->nom = "NavigationCompletedEventArgs";
  fini->interfaces = {IID_ICoreWebView2NavigationCompletedEventArgs};
  dans_gestionnaire([&] {
    etat.navigation_finie->lpVtbl->Invoke(
        etat.navigation_finie, etat.vue,
        reinterpret_cast<ICoreWebView2NavigationCompletedEventArgs*>(fini));
  });
  if (uri.rfind(kOrigine, 0) == 0) {
    etat.page_chargee = true;
    attente_depuis = GetTickCount();
  }
}

}  // namespace double_webview2

using namespace double_webview2;

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR dossier_navigateur, PCWSTR dossier_donnees, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* pret) {
  if (etat.fil == 0) {
    etat.fil = GetCurrentThreadId();
    lire_scenario();
    WNDCLASSW classe{};
    classe.lpfnWndProc = horloge;
    classe.hInstance = GetModuleHandleW(nullptr);
    classe.lpszClassName = L"TalmeoDoubleWebView2";
    RegisterClassW(&classe);
    etat.horloge = CreateWindowW(classe.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 classe.hInstance, nullptr);
    SetTimer(etat.horloge, kMinuterie, 10, nullptr);
  }
  if (!bon_fil("CreateCoreWebView2EnvironmentWithOptions")) return RPC_E_WRONG_THREAD;
  ++etat.creations_environnement;
  LPWSTR langue = nullptr, version = nullptr, arguments = nullptr;
  if (options) {
    options->lpVtbl->get_Language(options, &langue);
    options->lpVtbl->get_TargetCompatibleBrowserVersion(options, &version);
    options->lpVtbl->get_AdditionalBrowserArguments(options, &arguments);
  }
  journal(
      "CreateCoreWebView2EnvironmentWithOptions n=%d navigateur=%s donnees=%s langue=%s "
      "version=%s arguments=%s",
      etat.creations_environnement, utf8(dossier_navigateur).c_str(), utf8(dossier_donnees).c_str(),
      utf8(langue).c_str(), utf8(version).c_str(), utf8(arguments).c_str());
  CoTaskMemFree(langue);
  CoTaskMemFree(version);
  CoTaskMemFree(arguments);
  if (pret == nullptr) return E_INVALIDARG;
  // Completed from the message loop, as the runtime does.
  pret->lpVtbl->AddRef(pret);
  etat.pret = pret;
  environnement_courant = nouvel_environnement();
  struct Fin {
    static void CALLBACK appeler(HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(etat.horloge, id);
      auto* p = etat.pret;
      etat.pret = nullptr;
      if (p == nullptr) return;
      dans_gestionnaire([&] { p->lpVtbl->Invoke(p, S_OK, environnement_courant); });
      p->lpVtbl->Release(p);
    }
  };
  SetTimer(etat.horloge, 2, 0, &Fin::appeler);
  return S_OK;
}
