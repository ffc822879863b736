// The double's environment, controller, view and settings, and the print settings.
#include <cstdio>
#include <cstring>

#include "tests/windows/double_webview2.h"

namespace double_webview2 {
namespace {

// Turns the raw `this` pointer that a vtable lambda receives back into the double's own struct. It
// only works because each such struct derives from Objet, whose lpVtbl is the table the caller
// dispatched through.
template <typename T>
T* soi(void* objet) {
  return reinterpret_cast<T*>(objet);
}

// IIDs of a chain of interfaces, answered up to `version` (1 = the first only).
std::vector<IID> chaine(std::initializer_list<const IID*> iids, int version) {
  std::vector<IID> sortie;
  int n = 0;
  for (const IID* iid : iids)
    if (++n <= version) sortie.push_back(*iid);
  return sortie;
}

struct Reglages : Objet {};
struct ReglagesImpression : Objet {};
// A view owns the settings object made for it in nouvelle_vue. get_Settings hands out that same
// object each time rather than a new one.
struct Vue : Objet {
  Reglages* reglages = nullptr;
};
// vue is set when the controller is made and cleared by Close. After that, get_CoreWebView2
// answers E_UNEXPECTED.
struct Controleur : Objet {
  Vue* vue = nullptr;
};
struct Environnement : Objet {};
// Keeps what CreateWebResourceResponse received, so journaliser_reponse_ressource can read the
// status, reason, headers and body back. contenu holds a reference taken at creation when it is
// non-null.
struct Reponse : Objet {
  int statut = 0;
  std::wstring raison, entetes;
  IStream* contenu = nullptr;
};

void journal_booleen(const char* objet, const char* propriete, BOOL valeur) {
  journal("%s.%s=%d", objet, propriete, valeur ? 1 : 0);
}

// `objet` is pasted in as a string literal and the property name is stringized, so the lambda
// captures nothing. That lets it convert to the slot's function pointer while still logging e.g.
// "Settings.IsScriptEnabled=1".
#define BOOLEEN(table, objet, propriete)                         \
  (table)->put_##propriete = [](auto*, BOOL valeur) -> HRESULT { \
    journal_booleen(objet, #propriete, valeur);                  \
    return S_OK;                                                 \
  }

Reglages* nouveaux_reglages() {
  // Function-local static: the table is filled once, on the first call, and every settings object
  // made afterwards shares it.
  static auto* t = [] {
    auto* t = table<ICoreWebView2Settings4Vtbl>();
    BOOLEEN(t, "Settings", IsScriptEnabled);
    BOOLEEN(t, "Settings", IsWebMessageEnabled);
    BOOLEEN(t, "Settings", AreDefaultScriptDialogsEnabled);
    BOOLEEN(t, "Settings", IsStatusBarEnabled);
    BOOLEEN(t, "Settings", AreDevToolsEnabled);
    BOOLEEN(t, "Settings", AreDefaultContextMenusEnabled);
    BOOLEEN(t, "Settings", AreHostObjectsAllowed);
    BOOLEEN(t, "Settings", IsZoomControlEnabled);
    BOOLEEN(t, "Settings", IsBuiltInErrorPageEnabled);
    BOOLEEN(t, "Settings3", AreBrowserAcceleratorKeysEnabled);
    BOOLEEN(t, "Settings4", IsPasswordAutosaveEnabled);
    BOOLEEN(t, "Settings4", IsGeneralAutofillEnabled);
    return t;
  }();
  auto* r = new Reglages();
  r->lpVtbl = t;
  r->nom = "Settings";
  // The IIDs listed depend on etat.version_reglages as it stands when the object is made. For
  // example, 3 lists Settings, Settings2 and Settings3 but not Settings4.
  r->interfaces = chaine({&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
                          &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4},
                         etat.version_reglages);
  return r;
}

ReglagesImpression* nouveaux_reglages_impression() {
  static auto* t = [] {
    auto* t = table<ICoreWebView2PrintSettingsVtbl>();
    BOOLEEN(t, "PrintSettings", ShouldPrintHeaderAndFooter);
    BOOLEEN(t, "PrintSettings", ShouldPrintBackgrounds);
    BOOLEEN(t, "PrintSettings", ShouldPrintSelectionOnly);
    t->put_Orientation = [](auto*, COREWEBVIEW2_PRINT_ORIENTATION o) -> HRESULT {
      journal("PrintSettings.Orientation=%s",
              o == COREWEBVIEW2_PRINT_ORIENTATION_LANDSCAPE ? "paysage" : "portrait");
      return S_OK;
    };
    return t;
  }();
  auto* r = new ReglagesImpression();
  r->lpVtbl = t;
  r->nom = "PrintSettings";
  // Print settings list a single interface, whatever version the test chose.
  r->interfaces = {IID_ICoreWebView2PrintSettings};
  return r;
}

// Logs the registration even when it fails and refuses a null handler with E_INVALIDARG. Otherwise
// it keeps a reference to the handler in `place`, so the test can raise the event later. The
// handler's address becomes the token value, so distinct handlers get distinct tokens.
template <typename Gestionnaire>
HRESULT retenir(const char* evenement, Gestionnaire*& place, Gestionnaire* g,
                EventRegistrationToken* jeton) {
  journal("%s", evenement);
  if (g == nullptr) return E_INVALIDARG;
  g->lpVtbl->AddRef(g);
  place = g;
  if (jeton) jeton->value = reinterpret_cast<std::intptr_t>(g);
  return S_OK;
}

Vue* nouvelle_vue() {
  static auto* t = [] {
    auto* t = table<ICoreWebView2_16Vtbl>();
    t->get_Settings = [](auto* s, ICoreWebView2Settings** sortie) -> HRESULT {
      auto* v = soi<Vue>(s);
      // The view keeps its own pointer, and the caller gets a new reference, counted here directly
      // on the references field.
      ++v->reglages->references;
      *sortie = reinterpret_cast<ICoreWebView2Settings*>(v->reglages);
      return S_OK;
    };
    t->AddWebResourceRequestedFilter = [](auto*, LPCWSTR uri,
                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT contexte) -> HRESULT {
      journal("AddWebResourceRequestedFilter %s contexte=%d", utf8(uri).c_str(),
              static_cast<int>(contexte));
      return S_OK;
    };
    t->add_WebResourceRequested = [](auto*, auto* g, EventRegistrationToken* j) -> HRESULT {
      return retenir("add_WebResourceRequested", etat.ressources, g, j);
    };
    t->add_WebMessageReceived = [](auto*, auto* g, EventRegistrationToken* j) -> HRESULT {
      return retenir("add_WebMessageReceived", etat.messages, g, j);
    };
    t->add_NavigationStarting = [](auto*, auto* g, EventRegistrationToken* j) -> HRESULT {
      return retenir("add_NavigationStarting", etat.navigation, g, j);
    };
    // Unlike the events stored through retenir, this handler is not kept: the token is always 1,
    // and a null handler still fails with E_INVALIDARG.
    t->add_FrameNavigationStarting = [](auto*, auto* g, EventRegistrationToken* j) -> HRESULT {
      journal("add_FrameNavigationStarting");
      if (j) j->value = 1;
      return g ? S_OK : E_INVALIDARG;
    };
    t->add_NavigationCompleted = [](auto*, auto* g, EventRegistrationToken* j) -> HRESULT {
      return retenir("add_NavigationCompleted", etat.navigation_finie, g, j);
    };
    t->add_NewWindowRequested = [](auto*, auto* g, EventRegistrationToken* j) -> HRESULT {
      return retenir("add_NewWindowRequested", etat.fenetres, g, j);
    };
    // Same as FrameNavigationStarting: logged and accepted, but never stored, so the double cannot
    // raise this event.
    t->add_WindowCloseRequested = [](auto*, auto* g, EventRegistrationToken* j) -> HRESULT {
      journal("add_WindowCloseRequested");
      if (j) j->value = 1;
      return g ? S_OK : E_INVALIDARG;
    };
    t->add_ProcessFailed = [](auto*, auto* g, EventRegistrationToken* j) -> HRESULT {
      return retenir("add_ProcessFailed", etat.echecs, g, j);
    };
    t->add_ContextMenuRequested = [](auto*, auto* g, EventRegistrationToken* j) -> HRESULT {
      return retenir("add_ContextMenuRequested", etat.menu, g, j);
    };
    t->AddScriptToExecuteOnDocumentCreated = [](auto* s, LPCWSTR script, auto* g) -> HRESULT {
      // Only the script's size in UTF-8 bytes and whether it names the entry point are logged, not
      // its text.
      const std::string texte = utf8(script);
      journal("AddScriptToExecuteOnDocumentCreated octets=%zu point_entree=%d", texte.size(),
              texte.find("__TALMEO_INTERNALS__") != std::string::npos ? 1 : 0);
      auto* vue = reinterpret_cast<ICoreWebView2*>(s);
      // This reference keeps the handler alive until traiter_message_interne handles WM_APP. It
      // releases it there, after Invoke.
      g->lpVtbl->AddRef(g);
      // Completed later, from the message loop, as the runtime does.
      PostMessageW(etat.horloge, WM_APP, reinterpret_cast<WPARAM>(g),
                   reinterpret_cast<LPARAM>(vue));
      return S_OK;
    };
    t->Navigate = [](auto*, LPCWSTR uri) -> HRESULT {
      // Every call checked by bon_fil returns RPC_E_WRONG_THREAD before logging or acting when
      // bon_fil refuses the calling thread.
      if (!bon_fil("Navigate")) return RPC_E_WRONG_THREAD;
      journal("Navigate %s", utf8(uri).c_str());
      declencher_navigation(uri, false);
      return S_OK;
    };
    t->Reload = [](auto*) -> HRESULT {
      if (!bon_fil("Reload")) return RPC_E_WRONG_THREAD;
      journal("Reload");
      // A reload navigates again to the app's fixed index page, whatever was shown before.
      declencher_navigation(L"https://app.talmeo-verolan.localhost/index.html", false);
      return S_OK;
    };
    t->ExecuteScript = [](auto*, LPCWSTR script, auto* g) -> HRESULT {
      if (!bon_fil("ExecuteScript")) return RPC_E_WRONG_THREAD;
      const std::string texte = utf8(script);
      // Only a script containing the closing marker posts WM_APP + 1 to the clock window. Every
      // script's completion handler then gets "null" at once, before this returns.
      const bool fermeture = texte.find("talmeo-fermeture-prete") != std::string::npos;
      journal("ExecuteScript fermeture=%d", fermeture ? 1 : 0);
      // The page's closing work is done at once: it answers as the script makes it.
      if (fermeture) PostMessageW(etat.horloge, WM_APP + 1, 0, 0);
      if (g) g->lpVtbl->Invoke(g, S_OK, L"null");
      return S_OK;
    };
    t->PostWebMessageAsJson = [](auto*, LPCWSTR json) -> HRESULT {
      if (!bon_fil("PostWebMessageAsJson")) return RPC_E_WRONG_THREAD;
      // Counts the messages sent to the page and logs whether they were sent while a handler was
      // running, as recorded in etat.dans_gestionnaire.
      ++etat.reponses;
      journal("PostWebMessageAsJson dans_gestionnaire=%d %s", etat.dans_gestionnaire,
              utf8(json).c_str());
      return S_OK;
    };
    t->Print = [](auto*, ICoreWebView2PrintSettings* r, auto* g) -> HRESULT {
      if (!bon_fil("Print")) return RPC_E_WRONG_THREAD;
      journal("Print reglages=%s", r ? soi<Objet>(r)->nom : "aucun");
      // Printing reports success to the handler synchronously; nothing is printed.
      if (g) g->lpVtbl->Invoke(g, S_OK, COREWEBVIEW2_PRINT_STATUS_SUCCEEDED);
      return S_OK;
    };
    t->ShowPrintUI = [](auto*, COREWEBVIEW2_PRINT_DIALOG_KIND genre) -> HRESULT {
      journal("ShowPrintUI genre=%d", static_cast<int>(genre));
      return S_OK;
    };
    return t;
  }();
  auto* v = new Vue();
  v->lpVtbl = t;
  v->nom = "CoreWebView2";
  v->reglages = nouveaux_reglages();
  v->interfaces = chaine(
      {&IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3, &IID_ICoreWebView2_4,
       &IID_ICoreWebView2_5, &IID_ICoreWebView2_6, &IID_ICoreWebView2_7, &IID_ICoreWebView2_8,
       &IID_ICoreWebView2_9, &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
       &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15, &IID_ICoreWebView2_16},
      etat.version_vue);
  return v;
}

Controleur* nouveau_controleur() {
  static auto* t = [] {
    auto* t = table<ICoreWebView2ControllerVtbl>();
    t->get_CoreWebView2 = [](auto* s, ICoreWebView2** sortie) -> HRESULT {
      auto* c = soi<Controleur>(s);
      // Close has run on this controller, so there is no view to hand out.
      if (c->vue == nullptr) return E_UNEXPECTED;  // closed
      ++c->vue->references;
      *sortie = reinterpret_cast<ICoreWebView2*>(c->vue);
      return S_OK;
    };
    t->put_Bounds = [](auto*, RECT r) -> HRESULT {
      journal("put_Bounds %ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
      return S_OK;
    };
    t->put_IsVisible = [](auto*, BOOL visible) -> HRESULT {
      journal_booleen("Controller", "IsVisible", visible);
      return S_OK;
    };
    t->MoveFocus = [](auto*, COREWEBVIEW2_MOVE_FOCUS_REASON raison) -> HRESULT {
      if (!bon_fil("MoveFocus")) return RPC_E_WRONG_THREAD;
      journal("MoveFocus raison=%d", static_cast<int>(raison));
      return S_OK;
    };
    t->add_AcceleratorKeyPressed = [](auto*, auto* g, EventRegistrationToken* j) -> HRESULT {
      return retenir("add_AcceleratorKeyPressed", etat.touches, g, j);
    };
    t->Close = [](auto* s) -> HRESULT {
      journal("Controller.Close");
      auto* c = soi<Controleur>(s);
      // Shared state is cleared only when this is the current controller, so closing an older
      // controller leaves a newer one in place. The controller's own view pointer is cleared in
      // every case.
      if (etat.controleur == reinterpret_cast<ICoreWebView2Controller*>(c)) {
        etat.controleur = nullptr;
        etat.vue = nullptr;
        etat.page_chargee = false;
      }
      c->vue = nullptr;
      return S_OK;
    };
    return t;
  }();
  auto* c = new Controleur();
  c->lpVtbl = t;
  c->nom = "Controller";
  c->interfaces = {IID_ICoreWebView2Controller};
  c->vue = nouvelle_vue();
  return c;
}

LRESULT completer_controleur(HWND parent,
                             ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* g) {
  // The checks run in a fixed order. A destroyed parent wins even when a one-shot failure is
  // pending, and that failure stays armed for the next creation. The failure flag is consumed the
  // first time it applies, so the next creation succeeds.
  if (!IsWindow(parent)) {
    journal("controleur : E_ABORT (fenêtre détruite)");
    dans_gestionnaire([&] { g->lpVtbl->Invoke(g, E_ABORT, nullptr); });
  } else if (etat.echec_controleur_une_fois) {
    etat.echec_controleur_une_fois = false;
    journal("controleur : E_FAIL");
    dans_gestionnaire([&] { g->lpVtbl->Invoke(g, E_FAIL, nullptr); });
  } else {
    auto* c = nouveau_controleur();
    etat.controleur = reinterpret_cast<ICoreWebView2Controller*>(c);
    etat.vue = reinterpret_cast<ICoreWebView2*>(c->vue);
    journal("controleur : créé");
    dans_gestionnaire([&] { g->lpVtbl->Invoke(g, S_OK, etat.controleur); });
  }
  // Balances the AddRef taken in CreateCoreWebView2Controller, in each of the three branches,
  // after Invoke has returned.
  g->lpVtbl->Release(g);
  return 0;
}

}  // namespace

ICoreWebView2Environment* nouvel_environnement() {
  static auto* t = [] {
    auto* t = table<ICoreWebView2Environment6Vtbl>();
    // Creation is asynchronous, as in the runtime. The handler is kept with AddRef and posted with
    // the parent as WM_APP + 2, and completer_controleur finishes the job later from
    // traiter_message_interne.
    t->CreateCoreWebView2Controller = [](auto*, HWND parent, auto* g) -> HRESULT {
      if (!bon_fil("CreateCoreWebView2Controller")) return RPC_E_WRONG_THREAD;
      ++etat.creations_controleur;
      journal("CreateCoreWebView2Controller fenetre_visible=%d", IsWindowVisible(parent) ? 1 : 0);
      g->lpVtbl->AddRef(g);
      etat.parent = parent;
      // The user closes the window while the engine starts: the creation ends with E_ABORT.
      if (etat.fermeture_pendant_creation) PostMessageW(parent, WM_CLOSE, 0, 0);
      PostMessageW(etat.horloge, WM_APP + 2, reinterpret_cast<WPARAM>(g),
                   reinterpret_cast<LPARAM>(parent));
      return S_OK;
    };
    t->CreateWebResourceResponse = [](auto*, IStream* contenu, int statut, LPCWSTR raison,
                                      LPCWSTR entetes,
                                      ICoreWebView2WebResourceResponse** sortie) -> HRESULT {
      // The response table is built once and shared; this code fills none of its slots.
      static auto* tr = [] { return table<ICoreWebView2WebResourceResponseVtbl>(); }();
      auto* r = new Reponse();
      r->lpVtbl = tr;
      r->nom = "WebResourceResponse";
      r->interfaces = {IID_ICoreWebView2WebResourceResponse};
      r->statut = statut;
      // A null reason or header string is stored as an empty string, so later logging never reads
      // a null pointer.
      r->raison = raison ? raison : L"";
      r->entetes = entetes ? entetes : L"";
      r->contenu = contenu;
      if (contenu) contenu->lpVtbl->AddRef(contenu);
      *sortie = reinterpret_cast<ICoreWebView2WebResourceResponse*>(r);
      return S_OK;
    };
    t->get_BrowserVersionString = [](auto*, LPWSTR* sortie) -> HRESULT {
      return copie(L"131.0.2903.40 (double de test)", sortie);
    };
    t->CreatePrintSettings = [](auto*, ICoreWebView2PrintSettings** sortie) -> HRESULT {
      journal("CreatePrintSettings");
      *sortie = reinterpret_cast<ICoreWebView2PrintSettings*>(nouveaux_reglages_impression());
      return S_OK;
    };
    return t;
  }();
  auto* e = new Environnement();
  e->lpVtbl = t;
  e->nom = "Environment";
  e->interfaces = chaine({&IID_ICoreWebView2Environment, &IID_ICoreWebView2Environment2,
                          &IID_ICoreWebView2Environment3, &IID_ICoreWebView2Environment4,
                          &IID_ICoreWebView2Environment5, &IID_ICoreWebView2Environment6},
                         etat.version_environnement);
  return reinterpret_cast<ICoreWebView2Environment*>(e);
}

// WM_APP completes a script addition with the id "script-1" and then releases the handler. WM_APP
// + 2 completes a controller creation. Any other message is ignored and 0 is returned.
LRESULT traiter_message_interne(UINT message, WPARAM w, LPARAM l) {
  if (message == WM_APP) {
    auto* g =
        reinterpret_cast<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*>(w);
    dans_gestionnaire([&] { g->lpVtbl->Invoke(g, S_OK, L"script-1"); });
    g->lpVtbl->Release(g);
  } else if (message == WM_APP + 2) {
    completer_controleur(
        reinterpret_cast<HWND>(l),
        reinterpret_cast<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*>(w));
  }
  return 0;
}

void journaliser_reponse_ressource(ICoreWebView2WebResourceRequestedEventArgs* args,
                                   const std::string& uri) {
  ICoreWebView2WebResourceResponse* reponse = nullptr;
  // The HRESULT of get_Response is not checked; only a null response is treated, as "aucune
  // réponse".
  args->lpVtbl->get_Response(args, &reponse);
  if (reponse == nullptr) {
    journal("ressource %s : aucune réponse", uri.c_str());
    return;
  }
  auto* r = soi<Reponse>(reponse);
  std::string corps;
  if (r->contenu) {
    char tampon[65536];
    ULONG lus = 0;
    // Reads in 64 KiB chunks from the stream's current position until Read fails or returns zero
    // bytes, appending each chunk to corps.
    while (SUCCEEDED(r->contenu->lpVtbl->Read(r->contenu, tampon, sizeof tampon, &lus)) && lus > 0)
      corps.append(tampon, lus);
  }
  // One line per response: the header lines joined by "|".
  std::string entetes;
  // CR characters are dropped and LF characters become "|". For example, "A: 1\r\nB: 2" is logged
  // as "A: 1|B: 2".
  for (char c : utf8(r->entetes.c_str())) {
    if (c == '\n')
      entetes += '|';
    else if (c != '\r')
      entetes += c;
  }
  // One counter for the whole process, so successive responses are logged as ressource-1.bin,
  // ressource-2.bin and so on, even when no file is written.
  static int numero = 0;
  const std::string fichier = "ressource-" + std::to_string(++numero) + ".bin";
  journal("ressource %s statut=%d raison=%s octets=%zu fichier=%s entetes=%s", uri.c_str(),
          r->statut, utf8(r->raison.c_str()).c_str(), corps.size(), fichier.c_str(),
          entetes.c_str());
  wchar_t chemin[MAX_PATH];
  // The body is written only when TALMEO_DOUBLE_DOSSIER is set. If the file cannot be opened,
  // nothing is written and no error is reported.
  if (GetEnvironmentVariableW(L"TALMEO_DOUBLE_DOSSIER", chemin, MAX_PATH) > 0) {
    const std::wstring complet = std::wstring(chemin) + L"\\" + large(fichier);
    if (FILE* f = _wfopen(complet.c_str(), L"wb")) {
      std::fwrite(corps.data(), 1, corps.size(), f);
      std::fclose(f);
    }
  }
  // Gives back the reference that get_Response handed out.
  reponse->lpVtbl->Release(reponse);
}

}  // namespace double_webview2
