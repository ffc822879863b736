// The Windows window: one WebView2 view showing the embedded front end from a private https
// origin answered from memory, with the command entry point injected at document creation.
// The loader (WebView2Loader.dll, beside the executable) is loaded at run time: linked by
// import, a missing DLL would end the process before any message could be shown. Everything
// here runs on the window's thread (a single-threaded COM apartment).
// <windows.h> comes first: the two headers below need its declarations.
#include <windows.h>
// Memory streams for the file answers.
#include <shlwapi.h>
// The system's folder picker.
#include <shobjidl.h>
// The WebView2 SDK.
#include <WebView2.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "window/fenetre.h"
#include "window/noyau_messages.h"
#include "window/webview2_commun.h"

namespace talmeo::fenetre {
namespace {

constexpr const wchar_t* kClasse = L"TalmeoVerolanFenetre";
constexpr const wchar_t* kNomChargeur = L"WebView2Loader.dll";
constexpr int kLargeur = 1200, kHauteur = 800, kLargeurMin = 360, kHauteurMin = 560;

using CreerEnvironnement =
    HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

std::wstring large(std::string_view texte) {
  auto u16 = utf16_depuis_utf8(texte);
  return u16 ? std::wstring(u16->begin(), u16->end()) : std::wstring();
}

// Takes a string allocated by WebView2 and frees it.
std::optional<std::string> prendre(LPWSTR texte) {
  if (texte == nullptr) return std::nullopt;
  std::u16string u16(reinterpret_cast<const char16_t*>(texte));
  CoTaskMemFree(texte);
  return utf8_depuis_utf16(u16);
}

// A COM handler around a function: the WebView2 callbacks and events, written by hand (no WRL
// in mingw-w64).
template <typename Interface, typename... Args>
class Gestionnaire final : public Interface {
 public:
  Gestionnaire(const IID& iid, std::function<HRESULT(Args...)> f) : iid_(iid), f_(std::move(f)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** objet) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *objet = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *objet = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --references_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return f_(args...); }

 private:
  ~Gestionnaire() = default;
  const IID& iid_;
  std::function<HRESULT(Args...)> f_;
  std::atomic<ULONG> references_{1};
};

// Creates a handler; the caller hands it to WebView2, then releases its own reference.
template <typename Interface, typename... Args>
Interface* gestionnaire(const IID& iid, std::function<HRESULT(Args...)> f) {
  return new Gestionnaire<Interface, Args...>(iid, std::move(f));
}

template <typename T>
void liberer(T*& objet) {
  if (objet) objet->Release();
  objet = nullptr;
}

struct Etat {
  HWND fenetre = nullptr;
  ICoreWebView2Environment* environnement = nullptr;
  ICoreWebView2Controller* controleur = nullptr;
  ICoreWebView2* vue = nullptr;
  std::optional<NoyauMessages> noyau;
  // A failure after the event loop started (the handlers report asynchronously).
  std::string erreur;
  EchecDemarrage echec = EchecDemarrage::Autre;
  // The page was asked to finish its work before the window closes (see WM_CLOSE).
  bool fermeture_demandee = false;
};
Etat etat;

// The page's answer once its work before closing is done (the closing backup).
constexpr const char16_t* kFermeturePrete = u"talmeo-fermeture-prete";
constexpr UINT_PTR kMinuterieFermeture = 1;
// Longest wait for the page before the window closes anyway.
constexpr UINT kDelaiFermetureMs = 120000;
constexpr const wchar_t* kScriptAvantFermeture =
    L"(async () => { try { const f = window.__talmeoAvantFermeture;"
    L" if (typeof f === 'function') await f(); } finally {"
    L" window.chrome.webview.postMessage('talmeo-fermeture-prete'); } })();";

UINT dpi_fenetre(HWND fenetre) {
  using DpiPourFenetre = UINT(WINAPI*)(HWND);
  static const auto fonction = reinterpret_cast<DpiPourFenetre>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  const UINT dpi = fonction && fenetre ? fonction(fenetre) : 0;
  if (dpi != 0) return dpi;
  HDC ecran = GetDC(nullptr);
  const int systeme = ecran ? GetDeviceCaps(ecran, LOGPIXELSX) : 96;
  if (ecran) ReleaseDC(nullptr, ecran);
  return systeme > 0 ? static_cast<UINT>(systeme) : 96;
}

// Outer size of a window whose client area is `largeur` × `hauteur` logical pixels.
SIZE taille_exterieure(int largeur, int hauteur, UINT dpi, DWORD style) {
  RECT r{0, 0, MulDiv(largeur, static_cast<int>(dpi), 96),
         MulDiv(hauteur, static_cast<int>(dpi), 96)};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  return {r.right - r.left, r.bottom - r.top};
}

void echouer_async(EchecDemarrage echec, std::string cause) {
  if (etat.erreur.empty()) {
    etat.erreur = std::move(cause);
    etat.echec = echec;
  }
  if (etat.fenetre) DestroyWindow(etat.fenetre);
}

void ajuster_vue() {
  if (etat.controleur == nullptr) return;
  RECT r;
  GetClientRect(etat.fenetre, &r);
  etat.controleur->put_Bounds(r);
}

LRESULT CALLBACK procedure(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_SIZE:
      ajuster_vue();
      return 0;
    case WM_SETFOCUS:
      if (etat.controleur) etat.controleur->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      return 0;
    case WM_GETMINMAXINFO: {
      const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(fenetre, GWL_STYLE));
      const SIZE min = taille_exterieure(kLargeurMin, kHauteurMin, dpi_fenetre(fenetre), style);
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {min.cx, min.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      const RECT* propose = reinterpret_cast<const RECT*>(l);
      SetWindowPos(fenetre, nullptr, propose->left, propose->top, propose->right - propose->left,
                   propose->bottom - propose->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      // The page may finish its work first; it answers kFermeturePrete, or the timer closes.
      if (etat.vue && !etat.fermeture_demandee) {
        etat.fermeture_demandee = true;
        auto* fait = gestionnaire<ICoreWebView2ExecuteScriptCompletedHandler>(
            IID_ICoreWebView2ExecuteScriptCompletedHandler,
            std::function<HRESULT(HRESULT, LPCWSTR)>([](HRESULT, LPCWSTR) { return S_OK; }));
        const HRESULT hr = etat.vue->ExecuteScript(kScriptAvantFermeture, fait);
        fait->Release();
        if (SUCCEEDED(hr)) {
          SetTimer(fenetre, kMinuterieFermeture, kDelaiFermetureMs, nullptr);
          return 0;
        }
      }
      DestroyWindow(fenetre);
      return 0;
    case WM_TIMER:
      if (w == kMinuterieFermeture) DestroyWindow(fenetre);
      return 0;
    case WM_DESTROY:
      KillTimer(fenetre, kMinuterieFermeture);
      if (etat.controleur) etat.controleur->Close();
      etat.fenetre = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(fenetre, message, w, l);
  }
}

HRESULT sur_fichier(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
  ICoreWebView2WebResourceRequest* requete = nullptr;
  if (FAILED(args->get_Request(&requete)) || requete == nullptr) return S_OK;
  LPWSTR uri = nullptr;
  requete->get_Uri(&uri);
  requete->Release();
  const auto texte = prendre(uri);
  const auto chemin = texte ? chemin_de_uri(*texte, kOrigine) : std::nullopt;
  if (!chemin) return S_OK;
  const ReponseFichier r = reponse_fichier(*chemin, kOrigine);
  IStream* flux = SHCreateMemStream(reinterpret_cast<const BYTE*>(r.corps.data()),
                                    static_cast<UINT>(r.corps.size()));
  if (flux == nullptr) return E_OUTOFMEMORY;
  std::string entetes;
  for (const auto& [nom, valeur] : r.entetes) entetes += nom + ": " + valeur + "\r\n";
  ICoreWebView2WebResourceResponse* reponse = nullptr;
  const HRESULT hr = etat.environnement->CreateWebResourceResponse(
      flux, r.statut, r.statut == 200 ? L"OK" : L"Not Found", large(entetes).c_str(), &reponse);
  flux->Release();
  if (SUCCEEDED(hr)) {
    args->put_Response(reponse);
    reponse->Release();
  }
  return S_OK;
}

HRESULT sur_message(ICoreWebView2* vue, ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  args->get_Source(&source);
  const auto origine = prendre(source);
  const bool autorisee = origine && page_de_origine(*origine, kOrigine);
  LPWSTR brut = nullptr;
  // Not a string: it did not come from the entry point, and has no id to answer.
  if (FAILED(args->TryGetWebMessageAsString(&brut)) || brut == nullptr) return S_OK;
  std::u16string u16(reinterpret_cast<const char16_t*>(brut));
  CoTaskMemFree(brut);
  if (u16 == kFermeturePrete) {
    if (autorisee && etat.fermeture_demandee && etat.fenetre) DestroyWindow(etat.fenetre);
    return S_OK;
  }
  // The id is ASCII digits; the rest may be text that is not valid Unicode.
  const auto separateur = u16.find(u':');
  if (separateur == std::u16string::npos || separateur > 16) return S_OK;
  const auto tete = utf8_depuis_utf16(std::u16string_view(u16).substr(0, separateur + 1));
  const auto appel = tete ? decouper_message(*tete) : std::nullopt;
  if (!appel) return S_OK;
  const auto message = utf8_depuis_utf16(std::u16string_view(u16).substr(separateur + 1));
  nlohmann::json corps = etat.noyau->traiter(
      autorisee, message ? std::optional<std::string_view>(*message) : std::nullopt);
  std::wstring reponse = large(texte_reponse_appel(appel->first, std::move(corps)));
  if (reponse.empty())
    reponse =
        large(texte_reponse_appel(appel->first, {{"ok", false}, {"erreur", kMessageInvalide}}));
  vue->PostWebMessageAsJson(reponse.c_str());
  return S_OK;
}

HRESULT sur_navigation(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR uri = nullptr;
  args->get_Uri(&uri);
  const auto texte = prendre(uri);
  if (!texte || !navigation_autorisee(*texte, kOrigine)) args->put_Cancel(TRUE);
  return S_OK;
}

HRESULT sur_controleur(HRESULT code, ICoreWebView2Controller* controleur) {
  if (FAILED(code) || controleur == nullptr) {
    echouer_async(echec_depuis_hresult(static_cast<std::uint32_t>(code)),
                  cause_hresult(static_cast<std::uint32_t>(code)));
    return S_OK;
  }
  if (etat.fenetre == nullptr) return S_OK;  // closed meanwhile
  etat.controleur = controleur;
  controleur->AddRef();
  controleur->get_CoreWebView2(&etat.vue);
  ICoreWebView2* vue = etat.vue;

  ICoreWebView2Settings* reglages = nullptr;
  if (SUCCEEDED(vue->get_Settings(&reglages)) && reglages) {
    reglages->put_AreDevToolsEnabled(FALSE);
    reglages->put_IsStatusBarEnabled(FALSE);
    reglages->put_AreHostObjectsAllowed(FALSE);
    reglages->put_IsWebMessageEnabled(TRUE);
    reglages->put_IsScriptEnabled(TRUE);
    reglages->Release();
  }
  EventRegistrationToken jeton;
  const std::wstring filtre = large(std::string(kOrigine) + "/*");
  vue->AddWebResourceRequestedFilter(filtre.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  auto* fichiers = gestionnaire<ICoreWebView2WebResourceRequestedEventHandler>(
      IID_ICoreWebView2WebResourceRequestedEventHandler,
      std::function<HRESULT(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*)>(
          sur_fichier));
  vue->add_WebResourceRequested(fichiers, &jeton);
  fichiers->Release();
  auto* messages = gestionnaire<ICoreWebView2WebMessageReceivedEventHandler>(
      IID_ICoreWebView2WebMessageReceivedEventHandler,
      std::function<HRESULT(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*)>(
          sur_message));
  vue->add_WebMessageReceived(messages, &jeton);
  messages->Release();
  auto* navigation = gestionnaire<ICoreWebView2NavigationStartingEventHandler>(
      IID_ICoreWebView2NavigationStartingEventHandler,
      std::function<HRESULT(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*)>(
          sur_navigation));
  vue->add_NavigationStarting(navigation, &jeton);
  vue->add_FrameNavigationStarting(navigation, &jeton);
  navigation->Release();
  // New windows are refused: external links go through the ouvrir_url_externe command.
  auto* fenetres = gestionnaire<ICoreWebView2NewWindowRequestedEventHandler>(
      IID_ICoreWebView2NewWindowRequestedEventHandler,
      std::function<HRESULT(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*)>(
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            args->put_Handled(TRUE);
            return S_OK;
          }));
  vue->add_NewWindowRequested(fenetres, &jeton);
  fenetres->Release();
  // window.close() from the page closes the window, as on Linux.
  auto* fermeture = gestionnaire<ICoreWebView2WindowCloseRequestedEventHandler>(
      IID_ICoreWebView2WindowCloseRequestedEventHandler,
      std::function<HRESULT(ICoreWebView2*, IUnknown*)>([](ICoreWebView2*, IUnknown*) {
        if (etat.fenetre) PostMessageW(etat.fenetre, WM_CLOSE, 0, 0);
        return S_OK;
      }));
  vue->add_WindowCloseRequested(fermeture, &jeton);
  fermeture->Release();
  ajuster_vue();

  // The entry point must be in place before the first page runs: navigate once it is.
  auto* script = gestionnaire<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
      std::function<HRESULT(HRESULT, LPCWSTR)>([](HRESULT code, LPCWSTR) {
        if (FAILED(code)) {
          echouer_async(EchecDemarrage::Autre, cause_hresult(static_cast<std::uint32_t>(code)));
        } else if (etat.vue) {
          etat.vue->Navigate(large(std::string(kOrigine) + "/index.html").c_str());
        }
        return S_OK;
      }));
  const HRESULT hr =
      vue->AddScriptToExecuteOnDocumentCreated(large(script_entree_webview2()).c_str(), script);
  script->Release();
  if (FAILED(hr))
    echouer_async(EchecDemarrage::Autre, cause_hresult(static_cast<std::uint32_t>(hr)));
  return S_OK;
}

HRESULT sur_environnement(HRESULT code, ICoreWebView2Environment* environnement) {
  if (FAILED(code) || environnement == nullptr) {
    echouer_async(echec_depuis_hresult(static_cast<std::uint32_t>(code)),
                  cause_hresult(static_cast<std::uint32_t>(code)));
    return S_OK;
  }
  if (etat.fenetre == nullptr) return S_OK;
  etat.environnement = environnement;
  environnement->AddRef();
  auto* suite = gestionnaire<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      std::function<HRESULT(HRESULT, ICoreWebView2Controller*)>(sur_controleur));
  const HRESULT hr = environnement->CreateCoreWebView2Controller(etat.fenetre, suite);
  suite->Release();
  if (FAILED(hr))
    echouer_async(echec_depuis_hresult(static_cast<std::uint32_t>(hr)),
                  cause_hresult(static_cast<std::uint32_t>(hr)));
  return S_OK;
}

// Nobody reads the standard error stream of a program started from the desktop: then the
// failure is also shown in a message box. A caller that redirected it (a script, a test) reads
// the message there and is never blocked by a box.
std::string echouer(EchecDemarrage echec, std::string cause) {
  const HANDLE erreur = GetStdHandle(STD_ERROR_HANDLE);
  const bool lue = erreur != nullptr && erreur != INVALID_HANDLE_VALUE &&
                   GetFileType(erreur) != FILE_TYPE_UNKNOWN;
  if (!lue) {
    MessageBoxW(nullptr, large(message_echec_demarrage(echec, cause)).c_str(),
                large(kTitre).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
  return cause;
}

std::filesystem::path dossier_programme() {
  std::wstring chemin(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, chemin.data(), static_cast<DWORD>(chemin.size()));
    if (n == 0) return {};
    if (n < chemin.size()) {
      chemin.resize(n);
      break;
    }
    chemin.resize(chemin.size() * 2);
  }
  return std::filesystem::path(chemin).parent_path();
}

void liberer_tout() {
  liberer(etat.vue);
  liberer(etat.controleur);
  liberer(etat.environnement);
}

}  // namespace

std::string executer(int, char**, const RegistreCommandes& registre) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com))
    return echouer(EchecDemarrage::Autre,
                   "COM : " + cause_hresult(static_cast<std::uint32_t>(com)));

  // The web storage holds every record, account and journal entry: without a known per-user
  // data folder the program refuses to start rather than keep them somewhere lost later.
  const auto local = platform::dossier_donnees_local();
  if (!local)
    return echouer(EchecDemarrage::DossierDonnees,
                   "dossier de données local introuvable (LOCALAPPDATA absent)");
  const std::filesystem::path stockage = dossier_stockage_webview2(*local);
  if (auto cause = preparer_dossier_ecriture(stockage); !cause.empty())
    return echouer(EchecDemarrage::DossierDonnees, cause);

  const std::filesystem::path chargeur = dossier_programme() / kNomChargeur;
  HMODULE module = LoadLibraryExW(chargeur.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    const DWORD code = GetLastError();
    return echouer(
        EchecDemarrage::ChargeurAbsent,
        "WebView2Loader.dll introuvable ou illisible : " + platform::texte_chemin(chargeur) + " (" +
            platform::texte_erreur(static_cast<int>(code)) + ")");
  }
  const auto creer = reinterpret_cast<CreerEnvironnement>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  if (creer == nullptr)
    return echouer(EchecDemarrage::ChargeurAbsent,
                   "WebView2Loader.dll sans CreateCoreWebView2EnvironmentWithOptions : " +
                       platform::texte_chemin(chargeur));

  etat.noyau.emplace(registre);
  // The environment first: without a runtime this fails at once (and never calls its handler),
  // before any window exists. Its handler runs from the message loop below, once the window
  // has been made.
  auto* pret = gestionnaire<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      std::function<HRESULT(HRESULT, ICoreWebView2Environment*)>(sur_environnement));
  const HRESULT hr = creer(nullptr, stockage.c_str(), nullptr, pret);
  pret->Release();
  if (FAILED(hr)) {
    return echouer(echec_depuis_hresult(static_cast<std::uint32_t>(hr)),
                   cause_hresult(static_cast<std::uint32_t>(hr)));
  }

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW classe{};
  classe.cbSize = sizeof classe;
  classe.style = CS_HREDRAW | CS_VREDRAW;
  classe.lpfnWndProc = procedure;
  classe.hInstance = instance;
  classe.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  classe.hIconSm = classe.hIcon;
  classe.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  classe.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  classe.lpszClassName = kClasse;
  if (RegisterClassExW(&classe) == 0)
    return echouer(
        EchecDemarrage::Autre,
        "classe de fenêtre : " + platform::texte_erreur(static_cast<int>(GetLastError())));

  const DWORD style = WS_OVERLAPPEDWINDOW;
  const SIZE taille = taille_exterieure(kLargeur, kHauteur, dpi_fenetre(nullptr), style);
  etat.fenetre =
      CreateWindowExW(0, kClasse, large(kTitre).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                      taille.cx, taille.cy, nullptr, nullptr, instance, nullptr);
  if (etat.fenetre == nullptr)
    return echouer(EchecDemarrage::Autre,
                   "fenêtre : " + platform::texte_erreur(static_cast<int>(GetLastError())));
  // Sized again for the screen the window opened on (per-monitor DPI).
  const UINT dpi = dpi_fenetre(etat.fenetre);
  const SIZE ajustee = taille_exterieure(kLargeur, kHauteur, dpi, style);
  SetWindowPos(etat.fenetre, nullptr, 0, 0, ajustee.cx, ajustee.cy, SWP_NOMOVE | SWP_NOZORDER);

  ShowWindow(etat.fenetre, SW_SHOWNORMAL);
  UpdateWindow(etat.fenetre);
  SetForegroundWindow(etat.fenetre);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  liberer_tout();
  etat.noyau.reset();
  if (!etat.erreur.empty()) return echouer(etat.echec, etat.erreur);
  return {};
}

std::optional<std::filesystem::path> choisir_dossier() {
  IFileOpenDialog* dialogue = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&dialogue)))) {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> choix;
  FILEOPENDIALOGOPTIONS options = 0;
  dialogue->GetOptions(&options);
  dialogue->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialogue->SetTitle(L"Dossier des sauvegardes automatiques");
  if (SUCCEEDED(dialogue->Show(etat.fenetre))) {
    IShellItem* element = nullptr;
    if (SUCCEEDED(dialogue->GetResult(&element))) {
      PWSTR chemin = nullptr;
      if (SUCCEEDED(element->GetDisplayName(SIGDN_FILESYSPATH, &chemin))) {
        choix = std::filesystem::path(chemin);
        CoTaskMemFree(chemin);
      }
      element->Release();
    }
  }
  dialogue->Release();
  return choix;
}

}  // namespace talmeo::fenetre
