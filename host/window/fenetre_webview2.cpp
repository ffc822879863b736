// The Windows window: one program per Windows session, one window fitted to its screen (or
// where the user left it), the WebView2 engine started with options of our own, and the page's
// commands run on a thread of their own, one at a time, their answers posted back to the window.
// The loader (WebView2Loader.dll, beside the executable) is loaded at run time: linked by import,
// a missing DLL would end the process before any message could be shown. Apart from the command
// thread, everything runs on the window's thread (a single-threaded COM apartment).
#include "window/fenetre_webview2_interne.h"

// The system's folder picker.
#include <shobjidl.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "window/fenetre.h"
#include "window/fenetre_webview2_options.h"
#include "window/fenetre_webview2_placement.h"
#include "window/noyau_messages.h"

namespace talmeo::fenetre {

Etat etat;

namespace {

constexpr const wchar_t* kClasse = L"TalmeoVerolanFenetre";
constexpr const wchar_t* kNomChargeur = L"WebView2Loader.dll";
// One program per Windows session: a second start shows the first window instead.
constexpr const wchar_t* kVerrouSession = L"Local\\com.talmeo.verolan";
constexpr UINT_PTR kMinuterieFermeture = 1;
// Longest wait for the page before the window closes anyway.
constexpr UINT kDelaiFermetureMs = 120000;
constexpr const wchar_t* kScriptAvantFermeture =
    L"(async () => { try { const f = window.__talmeoAvantFermeture;"
    L" if (typeof f === 'function') await f(); } finally {"
    L" window.chrome.webview.postMessage('talmeo-fermeture-prete'); } })();";

// The page's commands, one at a time and in order, off the window's thread: a 20 MB
// publication or a file written to a slow disk never freezes the window.
class FileCommandes {
 public:
  void demarrer(const RegistreCommandes& registre, HWND fenetre) {
    noyau_.emplace(registre);
    fenetre_ = fenetre;
    fil_ = std::thread([this] { boucle(); });
  }
  void ajouter(std::uint64_t id, bool autorisee, std::optional<std::string> message) {
    {
      std::lock_guard verrou(mutex_);
      taches_.push_back({id, autorisee, std::move(message), etat.document});
    }
    condition_.notify_one();
  }
  // Waits for the command under way (a file being written is finished); drops the others.
  void arreter() {
    {
      std::lock_guard verrou(mutex_);
      fin_ = true;
      taches_.clear();
    }
    condition_.notify_one();
    if (fil_.joinable()) fil_.join();
    noyau_.reset();
  }

 private:
  struct Tache {
    std::uint64_t id;
    bool autorisee;
    std::optional<std::string> message;
    std::uint64_t document;  // the page that asked (see Etat::document)
  };
  void boucle() {
    for (;;) {
      Tache tache;
      {
        std::unique_lock verrou(mutex_);
        condition_.wait(verrou, [this] { return fin_ || !taches_.empty(); });
        if (fin_) return;
        tache = std::move(taches_.front());
        taches_.pop_front();
      }
      nlohmann::json corps = noyau_->traiter(
          tache.autorisee,
          tache.message ? std::optional<std::string_view>(*tache.message) : std::nullopt);
      auto reponse =
          std::make_unique<std::wstring>(large(texte_reponse_appel(tache.id, std::move(corps))));
      if (reponse->empty())
        *reponse =
            large(texte_reponse_appel(tache.id, {{"ok", false}, {"erreur", kMessageInvalide}}));
      if (PostMessageW(fenetre_, kMessageReponse, static_cast<WPARAM>(tache.document),
                       reinterpret_cast<LPARAM>(reponse.get())))
        reponse.release();
    }
  }

  std::optional<NoyauMessages> noyau_;  // used by the command thread only
  HWND fenetre_ = nullptr;
  std::thread fil_;
  std::mutex mutex_;
  std::condition_variable condition_;
  std::deque<Tache> taches_;  // guarded by mutex_
  bool fin_ = false;          // guarded by mutex_
};
FileCommandes commandes;

// Nobody reads the standard error stream of a program started from the desktop: then the text
// is shown in a message box. A caller that redirected it (a script, a test) reads it there and
// is never blocked by a box.
bool erreur_standard_lue() {
  const HANDLE erreur = GetStdHandle(STD_ERROR_HANDLE);
  return erreur != nullptr && erreur != INVALID_HANDLE_VALUE &&
         GetFileType(erreur) != FILE_TYPE_UNKNOWN;
}

void liberer_moteur() {
  if (etat.controleur) etat.controleur->Close();
  liberer(etat.vue);
  liberer(etat.controleur);
  liberer(etat.environnement);
}

HRESULT sur_controleur(HRESULT code, ICoreWebView2Controller* controleur) {
  // Closed meanwhile: the creation was abandoned (E_ABORT) or finished too late. Not an error.
  if (etat.fenetre == nullptr) return S_OK;
  if (FAILED(code) || controleur == nullptr) {
    const auto hr = static_cast<std::uint32_t>(FAILED(code) ? code : E_POINTER);
    if (creation_abandonnee(hr)) return S_OK;
    if (creation_a_reessayer(hr) && !etat.nouvel_essai_fait) {
      // The runtime may have been updated since the environment was made: once more, anew.
      etat.nouvel_essai_fait = true;
      PostMessageW(etat.fenetre, kMessageRecreer, 0, 0);
      return S_OK;
    }
    echouer_async(echec_depuis_hresult(hr), cause_hresult(hr));
    return S_OK;
  }
  configurer_vue(controleur);
  return S_OK;
}

HRESULT sur_environnement(HRESULT code, ICoreWebView2Environment* environnement) {
  if (etat.fenetre == nullptr) return S_OK;
  if (FAILED(code) || environnement == nullptr) {
    const auto hr = static_cast<std::uint32_t>(FAILED(code) ? code : E_POINTER);
    if (!creation_abandonnee(hr)) echouer_async(echec_depuis_hresult(hr), cause_hresult(hr));
    return S_OK;
  }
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

void terminer_impression() {
  if (etat.impression)
    regler_impression(*etat.impression,
                      Resultat::echec("Impression impossible : la fenêtre a été fermée."));
}

LRESULT CALLBACK procedure(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_SIZE:
      if (etat.controleur) {
        RECT r;
        GetClientRect(fenetre, &r);
        etat.controleur->put_Bounds(r);
      }
      return 0;
    case WM_WINDOWPOSCHANGED:
      if (!IsZoomed(fenetre) && !IsIconic(fenetre)) etat.cadre_normal = cadre_fenetre(fenetre);
      return DefWindowProcW(fenetre, message, w, l);
    case WM_SETFOCUS:
      deplacer_focus();
      return 0;
    case WM_ACTIVATE:
      DefWindowProcW(fenetre, message, w, l);
      if (LOWORD(w) != WA_INACTIVE && HIWORD(w) == 0) deplacer_focus();
      return 0;
    case WM_GETMINMAXINFO:
      appliquer_taille_minimale(fenetre, *reinterpret_cast<MINMAXINFO*>(l));
      return 0;
    case WM_DPICHANGED: {
      const RECT* propose = reinterpret_cast<const RECT*>(l);
      SetWindowPos(fenetre, nullptr, propose->left, propose->top, propose->right - propose->left,
                   propose->bottom - propose->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      // The page may finish its work first; it answers "talmeo-fermeture-prete" (which posts
      // WM_CLOSE again), or the timer closes.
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
    case kMessageReponse: {
      std::unique_ptr<std::wstring> reponse(reinterpret_cast<std::wstring*>(l));
      // An answer for a page since reloaded would settle the new page's call of the same id.
      if (etat.vue && static_cast<std::uint64_t>(w) == etat.document)
        etat.vue->PostWebMessageAsJson(reponse->c_str());
      return 0;
    }
    case kMessageLigne: {
      std::unique_ptr<std::string> ligne(reinterpret_cast<std::string*>(l));
      if (erreur_standard_lue()) {
        std::fprintf(stderr, "%s\n", ligne->c_str());
        std::fflush(stderr);
      } else {
        MessageBoxW(fenetre, large(*ligne).c_str(), large(kTitre).c_str(),
                    MB_OK | MB_ICONINFORMATION);
      }
      return 0;
    }
    case kMessageRecreer:
      liberer_moteur();
      if (const HRESULT hr = creer_environnement(); FAILED(hr))
        echouer_async(echec_depuis_hresult(static_cast<std::uint32_t>(hr)),
                      cause_hresult(static_cast<std::uint32_t>(hr)));
      return 0;
    case kMessageImprimer:
      commencer_impression(*reinterpret_cast<Impression*>(l));
      return 1;
    case kMessageChoisirDossier:
      *reinterpret_cast<std::optional<std::filesystem::path>*>(l) = choisir_dossier();
      return 0;
    case WM_DESTROY:
      KillTimer(fenetre, kMinuterieFermeture);
      memoriser_placement(fenetre, etat.cadre_normal);
      terminer_impression();
      // The view goes now: a creation still under way completes with E_ABORT meanwhile.
      etat.fenetre = nullptr;
      liberer_moteur();
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(fenetre, message, w, l);
  }
}

std::string echouer(EchecDemarrage echec, std::string cause) {
  if (!erreur_standard_lue()) {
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

// The window of the program already running, brought to the front (restored if minimised).
// It may not exist yet when both were started by one double-click: waits a few seconds.
void montrer_premier_programme() {
  for (int essai = 0; essai < 100; ++essai) {
    if (HWND premiere = FindWindowW(kClasse, nullptr)) {
      if (IsIconic(premiere)) ShowWindow(premiere, SW_RESTORE);
      SetForegroundWindow(premiere);
      return;
    }
    Sleep(100);
  }
}

}  // namespace

void echouer_async(EchecDemarrage echec, std::string cause) {
  if (etat.erreur.empty()) {
    etat.erreur = std::move(cause);
    etat.echec = echec;
  }
  if (etat.fenetre) DestroyWindow(etat.fenetre);
}

void signaler(std::string ligne) {
  auto texte = std::make_unique<std::string>(std::move(ligne));
  if (etat.fenetre &&
      PostMessageW(etat.fenetre, kMessageLigne, 0, reinterpret_cast<LPARAM>(texte.get())))
    texte.release();
}

void mettre_en_file(std::uint64_t id, bool autorisee, std::optional<std::string> message) {
  commandes.ajouter(id, autorisee, std::move(message));
}

void deplacer_focus() {
  if (etat.controleur && etat.fenetre && !IsIconic(etat.fenetre))
    etat.controleur->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

HRESULT creer_environnement() {
  auto* pret = gestionnaire<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      std::function<HRESULT(HRESULT, ICoreWebView2Environment*)>(sur_environnement));
  const HRESULT hr = etat.creer(nullptr, etat.stockage.c_str(), etat.options, pret);
  pret->Release();
  return hr;
}

std::string executer(int, char**, const RegistreCommandes& registre) {
  // Only the system's folder and the program's own folder are searched for DLLs: a
  // WebView2Loader.dll (or any DLL it loads) dropped in Downloads or the current folder is
  // never picked up.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com))
    return echouer(EchecDemarrage::Autre,
                   "COM : " + cause_hresult(static_cast<std::uint32_t>(com)));

  // One program per session: two pages writing one database would undo each other's work,
  // and the second Wi-Fi server could not listen on its port.
  HANDLE verrou = CreateMutexW(nullptr, FALSE, kVerrouSession);
  if (verrou != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(verrou);
    montrer_premier_programme();
    return {};
  }

  // The web storage holds every record, account and journal entry: without a known per-user
  // data folder the program refuses to start rather than keep them somewhere lost later.
  const auto local = platform::dossier_donnees_local();
  if (!local)
    return echouer(EchecDemarrage::DossierDonnees,
                   "dossier de données local introuvable (LOCALAPPDATA absent)");
  const std::filesystem::path stockage = dossier_stockage_webview2(*local);
  if (auto cause = preparer_dossier_ecriture(stockage); !cause.empty())
    return echouer(EchecDemarrage::DossierDonnees, cause);
  etat.stockage = stockage.wstring();

  const std::filesystem::path chargeur = dossier_programme() / kNomChargeur;
  HMODULE module = LoadLibraryExW(chargeur.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    const DWORD code = GetLastError();
    return echouer(
        EchecDemarrage::ChargeurAbsent,
        "WebView2Loader.dll introuvable ou illisible : " + platform::texte_chemin(chargeur) + " (" +
            platform::texte_erreur(static_cast<int>(code)) + ")");
  }
  etat.creer = reinterpret_cast<CreerEnvironnement>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  if (etat.creer == nullptr)
    return echouer(EchecDemarrage::ChargeurAbsent,
                   "WebView2Loader.dll sans CreateCoreWebView2EnvironmentWithOptions : " +
                       platform::texte_chemin(chargeur));

  etat.options = creer_options_environnement();
  // The environment first: without a runtime this fails at once (and never calls its handler),
  // before any window exists. Its handler runs from the message loop below, once the window
  // has been made.
  if (const HRESULT hr = creer_environnement(); FAILED(hr)) {
    return echouer(echec_depuis_hresult(static_cast<std::uint32_t>(hr)),
                   cause_hresult(static_cast<std::uint32_t>(hr)));
  }

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW classe{};
  classe.cbSize = sizeof classe;
  classe.style = CS_HREDRAW | CS_VREDRAW;
  classe.lpfnWndProc = procedure;
  classe.hInstance = instance;
  classe.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXICON),
                                               GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  // The title bar and the taskbar take the 16 px image of the icon, not the large one shrunk.
  classe.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  classe.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  classe.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  classe.lpszClassName = kClasse;
  if (RegisterClassExW(&classe) == 0)
    return echouer(
        EchecDemarrage::Autre,
        "classe de fenêtre : " + platform::texte_erreur(static_cast<int>(GetLastError())));

  // Made hidden, then placed on the screen Windows chose before it is shown.
  etat.fenetre = CreateWindowExW(0, kClasse, large(kTitre).c_str(), WS_OVERLAPPEDWINDOW,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 nullptr, nullptr, instance, nullptr);
  if (etat.fenetre == nullptr)
    return echouer(EchecDemarrage::Autre,
                   "fenêtre : " + platform::texte_erreur(static_cast<int>(GetLastError())));
  etat.fil_fenetre = GetCurrentThreadId();
  commandes.demarrer(registre, etat.fenetre);
  const bool agrandie = placer_fenetre(etat.fenetre);
  ShowWindow(etat.fenetre, agrandie ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  UpdateWindow(etat.fenetre);
  SetForegroundWindow(etat.fenetre);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  commandes.arreter();
  liberer_moteur();
  liberer(etat.options);
  if (verrou) CloseHandle(verrou);
  if (!etat.erreur.empty()) return echouer(etat.echec, etat.erreur);
  return {};
}

std::optional<std::filesystem::path> choisir_dossier() {
  // Asked by the command thread: the dialog belongs to the window's thread, which runs it.
  if (GetCurrentThreadId() != etat.fil_fenetre) {
    std::optional<std::filesystem::path> choix;
    if (etat.fenetre)
      SendMessageW(etat.fenetre, kMessageChoisirDossier, 0, reinterpret_cast<LPARAM>(&choix));
    return choix;
  }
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

Resultat imprimer_page(bool paysage) {
  Impression impression;
  impression.paysage = paysage;
  impression.fini = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Sent (the window's thread starts the print while this thread waits); fails once the
  // window is gone.
  if (impression.fini == nullptr || etat.fenetre == nullptr ||
      !SendMessageW(etat.fenetre, kMessageImprimer, 0, reinterpret_cast<LPARAM>(&impression))) {
    if (impression.fini) CloseHandle(impression.fini);
    return Resultat::echec("Impression impossible : la fenêtre est fermée.");
  }
  // Settled by the print's completion, or by the window's end.
  WaitForSingleObject(impression.fini, INFINITE);
  CloseHandle(impression.fini);
  return impression.resultat;
}

}  // namespace talmeo::fenetre
