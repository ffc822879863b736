// The WebView2 view of the Windows window: its settings (the browser's own keys, menus and
// autofill off, each newer interface asked for and its absence tolerated), the embedded files
// answered from memory, the page's messages handed to the command thread, the navigation rule,
// the engine's failures, and printing without the browser's headers and footers. On the
// window's thread only.
#include "window/fenetre_webview2_interne.h"

// Memory streams for the file answers.
#include <shlwapi.h>

#include <vector>

#include "window/fenetre.h"
#include "window/noyau_messages.h"

namespace talmeo::fenetre {
namespace {

// The page's answer once its work before closing is done (the closing backup).
constexpr const char16_t* kFermeturePrete = u"talmeo-fermeture-prete";

HRESULT sur_fichier(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
  ICoreWebView2WebResourceRequest* requete = nullptr;
  if (FAILED(args->get_Request(&requete)) || requete == nullptr) return S_OK;
  LPWSTR uri = nullptr;
  requete->get_Uri(&uri);
  requete->Release();
  const auto texte = prendre(uri);
  const auto chemin = texte ? chemin_de_uri(*texte, kOrigine) : std::nullopt;
  if (!chemin || etat.environnement == nullptr) return S_OK;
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

// Only reads the message: the command runs on the command thread once this has returned
// (a command may open a file, which can run a nested message loop, forbidden inside a WebView2
// event; a long one would freeze the window).
HRESULT sur_message(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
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
    if (autorisee && etat.fermeture_demandee && etat.fenetre)
      PostMessageW(etat.fenetre, WM_CLOSE, 0, 0);
    return S_OK;
  }
  // The id is ASCII digits; the rest may be text that is not valid Unicode.
  const auto separateur = u16.find(u':');
  if (separateur == std::u16string::npos || separateur > 16) return S_OK;
  const auto tete = utf8_depuis_utf16(std::u16string_view(u16).substr(0, separateur + 1));
  const auto appel = tete ? decouper_message(*tete) : std::nullopt;
  if (!appel) return S_OK;
  mettre_en_file(appel->first, autorisee,
                 utf8_depuis_utf16(std::u16string_view(u16).substr(separateur + 1)));
  return S_OK;
}

HRESULT sur_navigation_cadre(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR uri = nullptr;
  args->get_Uri(&uri);
  const auto texte = prendre(uri);
  const bool autorisee = texte && navigation_autorisee(*texte, kOrigine);
  if (!autorisee) args->put_Cancel(TRUE);
  return autorisee ? S_OK : S_FALSE;
}

// The top document: a new page replaces the one whose calls may still be answered.
HRESULT sur_navigation(ICoreWebView2* vue, ICoreWebView2NavigationStartingEventArgs* args) {
  if (sur_navigation_cadre(vue, args) == S_OK) ++etat.document;
  return S_OK;
}

// The render process ended: the page is loaded again (what it had saved is in its database).
// The browser process ended: the whole engine is started again, after this handler returns.
HRESULT sur_echec_processus(ICoreWebView2* vue, ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND genre = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  args->get_ProcessFailedKind(&genre);
  if (genre == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
      genre == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
    vue->Reload();
    signaler(
        "La page de TALMEO Verolan s'est arrêtée et a été rechargée ; ce qui était enregistré "
        "est conservé.");
  } else if (genre == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
    if (etat.fenetre) PostMessageW(etat.fenetre, kMessageRecreer, 0, 0);
    signaler(
        "Le moteur web de TALMEO Verolan s'est arrêté et a été relancé ; ce qui était "
        "enregistré est conservé.");
  }
  return S_OK;
}

// Only the editing entries of the context menu remain.
HRESULT sur_menu(ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) {
  ICoreWebView2ContextMenuItemCollection* entrees = nullptr;
  if (FAILED(args->get_MenuItems(&entrees)) || entrees == nullptr) return S_OK;
  UINT32 nombre = 0;
  entrees->get_Count(&nombre);
  std::vector<EntreeMenu> liste;
  for (UINT32 i = 0; i < nombre; ++i) {
    ICoreWebView2ContextMenuItem* entree = nullptr;
    EntreeMenu e;
    if (SUCCEEDED(entrees->GetValueAtIndex(i, &entree)) && entree) {
      LPWSTR nom = nullptr;
      if (SUCCEEDED(entree->get_Name(&nom))) e.nom = prendre(nom).value_or("");
      COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND genre = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
      entree->get_Kind(&genre);
      e.separateur = genre == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR;
      entree->Release();
    }
    liste.push_back(std::move(e));
  }
  for (std::size_t i : entrees_menu_a_retirer(liste))
    entrees->RemoveValueAtIndex(static_cast<UINT32>(i));
  entrees->Release();
  return S_OK;
}

// Only used when the runtime cannot turn the browser's keys off (ICoreWebView2Settings3).
HRESULT sur_touche(ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  COREWEBVIEW2_KEY_EVENT_KIND genre = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
  UINT touche = 0;
  args->get_KeyEventKind(&genre);
  args->get_VirtualKey(&touche);
  if (genre != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN &&
      genre != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
    return S_OK;
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  if (touche_navigateur_bloquee(touche, ctrl, alt)) args->put_Handled(TRUE);
  return S_OK;
}

template <typename Interface, typename Args, typename Source = ICoreWebView2>
Interface* evenement(const IID& iid, HRESULT (*f)(Source*, Args*)) {
  return gestionnaire<Interface>(iid, std::function<HRESULT(Source*, Args*)>(f));
}

void regler(ICoreWebView2* vue, bool& touches_coupees) {
  ICoreWebView2Settings* reglages = nullptr;
  if (FAILED(vue->get_Settings(&reglages)) || reglages == nullptr) return;
  reglages->put_AreDevToolsEnabled(FALSE);
  reglages->put_IsStatusBarEnabled(FALSE);
  reglages->put_AreHostObjectsAllowed(FALSE);
  reglages->put_IsWebMessageEnabled(TRUE);
  reglages->put_IsScriptEnabled(TRUE);
  reglages->put_IsZoomControlEnabled(FALSE);
  if (auto* r3 = interface_recente<ICoreWebView2Settings3>(reglages, IID_ICoreWebView2Settings3)) {
    touches_coupees = SUCCEEDED(r3->put_AreBrowserAcceleratorKeysEnabled(FALSE));
    r3->Release();
  }
  // What was typed in forms (patients' names) is never kept in the engine's profile.
  if (auto* r4 = interface_recente<ICoreWebView2Settings4>(reglages, IID_ICoreWebView2Settings4)) {
    r4->put_IsGeneralAutofillEnabled(FALSE);
    r4->put_IsPasswordAutosaveEnabled(FALSE);
    r4->Release();
  }
  reglages->Release();
}

}  // namespace

void configurer_vue(ICoreWebView2Controller* controleur) {
  etat.controleur = controleur;
  controleur->AddRef();
  controleur->get_CoreWebView2(&etat.vue);
  ICoreWebView2* vue = etat.vue;
  if (vue == nullptr) {
    echouer_async(EchecDemarrage::Autre, "vue WebView2 absente");
    return;
  }
  bool touches_coupees = false;
  regler(vue, touches_coupees);

  EventRegistrationToken jeton;
  const std::wstring filtre = large(std::string(kOrigine) + "/*");
  vue->AddWebResourceRequestedFilter(filtre.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  auto* fichiers = evenement<ICoreWebView2WebResourceRequestedEventHandler>(
      IID_ICoreWebView2WebResourceRequestedEventHandler, sur_fichier);
  vue->add_WebResourceRequested(fichiers, &jeton);
  fichiers->Release();
  auto* messages = evenement<ICoreWebView2WebMessageReceivedEventHandler>(
      IID_ICoreWebView2WebMessageReceivedEventHandler, sur_message);
  vue->add_WebMessageReceived(messages, &jeton);
  messages->Release();
  auto* navigation = evenement<ICoreWebView2NavigationStartingEventHandler>(
      IID_ICoreWebView2NavigationStartingEventHandler, sur_navigation);
  vue->add_NavigationStarting(navigation, &jeton);
  navigation->Release();
  auto* navigation_cadre = evenement<ICoreWebView2NavigationStartingEventHandler>(
      IID_ICoreWebView2NavigationStartingEventHandler, sur_navigation_cadre);
  vue->add_FrameNavigationStarting(navigation_cadre, &jeton);
  navigation_cadre->Release();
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
  // Once the page is shown, the keyboard goes to it (a hand scanner types at once).
  auto* affichee = gestionnaire<ICoreWebView2NavigationCompletedEventHandler>(
      IID_ICoreWebView2NavigationCompletedEventHandler,
      std::function<HRESULT(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*)>(
          [](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
            deplacer_focus();
            return S_OK;
          }));
  vue->add_NavigationCompleted(affichee, &jeton);
  affichee->Release();
  auto* echec = evenement<ICoreWebView2ProcessFailedEventHandler>(
      IID_ICoreWebView2ProcessFailedEventHandler, sur_echec_processus);
  vue->add_ProcessFailed(echec, &jeton);
  echec->Release();
  if (auto* vue11 = interface_recente<ICoreWebView2_11>(vue, IID_ICoreWebView2_11)) {
    auto* menu = evenement<ICoreWebView2ContextMenuRequestedEventHandler>(
        IID_ICoreWebView2ContextMenuRequestedEventHandler, sur_menu);
    vue11->add_ContextMenuRequested(menu, &jeton);
    menu->Release();
    vue11->Release();
  }
  if (!touches_coupees) {
    auto* touches = evenement<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        IID_ICoreWebView2AcceleratorKeyPressedEventHandler, sur_touche);
    controleur->add_AcceleratorKeyPressed(touches, &jeton);
    touches->Release();
  }
  RECT r;
  GetClientRect(etat.fenetre, &r);
  controleur->put_Bounds(r);

  // The entry point must be in place before the first page runs: navigate once it is.
  auto* script = gestionnaire<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
      std::function<HRESULT(HRESULT, LPCWSTR)>([](HRESULT code, LPCWSTR) {
        if (FAILED(code)) {
          echouer_async(EchecDemarrage::Autre, cause_hresult(static_cast<std::uint32_t>(code)));
          return S_OK;
        }
        if (etat.vue == nullptr) return S_OK;
        const HRESULT hr = etat.vue->Navigate(large(std::string(kOrigine) + "/index.html").c_str());
        if (FAILED(hr))
          echouer_async(EchecDemarrage::Autre,
                        "ouverture de la page : " + cause_hresult(static_cast<std::uint32_t>(hr)));
        return S_OK;
      }));
  const HRESULT hr =
      vue->AddScriptToExecuteOnDocumentCreated(large(script_entree_webview2()).c_str(), script);
  script->Release();
  if (FAILED(hr))
    echouer_async(EchecDemarrage::Autre, cause_hresult(static_cast<std::uint32_t>(hr)));
}

void regler_impression(Impression& impression, Resultat resultat) {
  if (etat.impression == &impression) etat.impression = nullptr;
  impression.resultat = std::move(resultat);
  SetEvent(impression.fini);
}

// The page has laid the document into itself (a print-only style hides the rest); the engine
// prints it to the default printer without the browser's headers and footers (the address,
// the date and the title). Without ICoreWebView2_16 the page prints by itself instead.
void commencer_impression(Impression& impression) {
  if (etat.impression) {
    regler_impression(impression,
                      Resultat::echec("Impression impossible : une impression est déjà en cours."));
    return;
  }
  auto* vue16 = interface_recente<ICoreWebView2_16>(etat.vue, IID_ICoreWebView2_16);
  auto* env6 = interface_recente<ICoreWebView2Environment6>(etat.environnement,
                                                            IID_ICoreWebView2Environment6);
  ICoreWebView2PrintSettings* reglages = nullptr;
  if (vue16 == nullptr || env6 == nullptr || FAILED(env6->CreatePrintSettings(&reglages)) ||
      reglages == nullptr) {
    liberer(vue16);
    liberer(env6);
    regler_impression(impression, Resultat::echec(kImpressionNonDisponible));
    return;
  }
  reglages->put_ShouldPrintHeaderAndFooter(FALSE);
  reglages->put_ShouldPrintBackgrounds(TRUE);
  reglages->put_Orientation(impression.paysage ? COREWEBVIEW2_PRINT_ORIENTATION_LANDSCAPE
                                               : COREWEBVIEW2_PRINT_ORIENTATION_PORTRAIT);
  etat.impression = &impression;
  auto* fin = gestionnaire<ICoreWebView2PrintCompletedHandler>(
      IID_ICoreWebView2PrintCompletedHandler,
      std::function<HRESULT(HRESULT, COREWEBVIEW2_PRINT_STATUS)>(
          [&impression](HRESULT code, COREWEBVIEW2_PRINT_STATUS statut) {
            if (etat.impression != &impression) return S_OK;  // settled when the window ended
            if (SUCCEEDED(code) && statut == COREWEBVIEW2_PRINT_STATUS_SUCCEEDED)
              regler_impression(impression, Resultat::rien());
            else if (statut == COREWEBVIEW2_PRINT_STATUS_PRINTER_UNAVAILABLE)
              regler_impression(impression,
                                Resultat::echec("Impression impossible : aucune imprimante "
                                                "disponible (vérifiez l'imprimante par défaut "
                                                "de Windows)."));
            else
              regler_impression(impression,
                                Resultat::echec("Impression impossible : " +
                                                cause_hresult(static_cast<std::uint32_t>(
                                                    FAILED(code) ? code : E_FAIL))));
            return S_OK;
          }));
  const HRESULT hr = vue16->Print(reglages, fin);
  fin->Release();
  reglages->Release();
  vue16->Release();
  env6->Release();
  if (FAILED(hr) && etat.impression == &impression)
    regler_impression(impression, Resultat::echec("Impression impossible : " +
                                                  cause_hresult(static_cast<std::uint32_t>(hr))));
}

}  // namespace talmeo::fenetre
