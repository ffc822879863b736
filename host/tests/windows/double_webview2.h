// A stand-in for the WebView2 runtime, for the tests of the Windows window under Wine (where no
// runtime runs): WebView2Loader.dll exporting CreateCoreWebView2EnvironmentWithOptions, whose
// environment, controller, view, settings and event arguments follow the documented interfaces
// of the SDK. It writes each call the program makes to a log (TALMEO_DOUBLE_JOURNAL) and plays
// the events of a scenario (TALMEO_DOUBLE_SCENARIO) once the program has navigated to its page:
// file requests, page messages, navigations, keys, the context menu, engine failures, a close.
// Written against the SDK's C form of the interfaces (CINTERFACE): each object is a table of
// functions whose every entry the double does not implement logs "non implémenté" and fails.
// Everything runs on the program's window thread; a call from another thread is logged and
// refused as the runtime refuses it (RPC_E_WRONG_THREAD).
#pragma once

#define CINTERFACE
#define COBJMACROS
#include <WebView2.h>
#include <objidl.h>
#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <string>
#include <utility>
#include <vector>

namespace double_webview2 {

void journal(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
std::string utf8(const wchar_t* texte);
std::wstring large(const std::string& texte);
// A string the caller frees with CoTaskMemFree, as the runtime hands out.
HRESULT copie(const std::wstring& texte, LPWSTR* sortie);
// Whether the call comes from the window's thread; logs and refuses it otherwise.
bool bon_fil(const char* methode);

// Every object: its function table first, as COM wants.
struct Objet {
  const void* lpVtbl = nullptr;
  std::atomic<long> references{1};
  const char* nom = "";
  std::vector<IID> interfaces;  // answered by QueryInterface besides IUnknown
};

// The function table of interface `Vtbl`: QueryInterface, AddRef and Release of Objet, every
// other entry a stub that logs its object and slot and returns E_NOTIMPL.
void* table_brute(std::size_t entrees);
template <typename Vtbl>
Vtbl* table() {
  return static_cast<Vtbl*>(table_brute(sizeof(Vtbl) / sizeof(void*)));
}

// Events the program registered, and the counters a scenario waits for.
struct Etat {
  DWORD fil = 0;
  HWND parent = nullptr;
  HWND horloge = nullptr;  // the double's own message-only window: the scenario's ticks
  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* pret = nullptr;
  ICoreWebView2WebResourceRequestedEventHandler* ressources = nullptr;
  ICoreWebView2WebMessageReceivedEventHandler* messages = nullptr;
  ICoreWebView2NavigationStartingEventHandler* navigation = nullptr;
  ICoreWebView2NavigationCompletedEventHandler* navigation_finie = nullptr;
  ICoreWebView2NewWindowRequestedEventHandler* fenetres = nullptr;
  ICoreWebView2ProcessFailedEventHandler* echecs = nullptr;
  ICoreWebView2ContextMenuRequestedEventHandler* menu = nullptr;
  ICoreWebView2AcceleratorKeyPressedEventHandler* touches = nullptr;
  ICoreWebView2* vue = nullptr;
  ICoreWebView2Controller* controleur = nullptr;
  bool page_chargee = false;  // the view navigated to its page: the scenario may run
  int dans_gestionnaire = 0;  // depth of event handlers of the program running now
  int reponses = 0;           // PostWebMessageAsJson calls
  int creations_environnement = 0;
  int creations_controleur = 0;
  // Scenario options.
  int version_vue = 16, version_reglages = 4, version_environnement = 6;
  bool fermeture_pendant_creation = false;
  bool echec_controleur_une_fois = false;
};
extern Etat etat;

// Objects (double_webview2_objets.cpp).
ICoreWebView2Environment* nouvel_environnement();
void declencher_navigation(const std::wstring& uri, bool cadre);
// Runs one event handler of the program, counting the depth.
template <typename F>
void dans_gestionnaire(F f) {
  ++etat.dans_gestionnaire;
  f();
  --etat.dans_gestionnaire;
}
// Event argument objects the scenario hands to the program's handlers (one reference each).
ICoreWebView2WebResourceRequestedEventArgs* args_ressource(const std::wstring& uri);
void journaliser_reponse_ressource(ICoreWebView2WebResourceRequestedEventArgs* args,
                                   const std::string& uri);
ICoreWebView2WebMessageReceivedEventArgs* args_message(const std::wstring& source,
                                                       const std::wstring& texte);
ICoreWebView2NavigationStartingEventArgs* args_navigation(const std::wstring& uri, BOOL** annule);
ICoreWebView2NewWindowRequestedEventArgs* args_fenetre(const std::wstring& uri, BOOL** traitee);
ICoreWebView2ProcessFailedEventArgs* args_echec(COREWEBVIEW2_PROCESS_FAILED_KIND genre);
ICoreWebView2AcceleratorKeyPressedEventArgs* args_touche(UINT touche, BOOL** traitee);
// The menu of a page with an input field selected; `restants` gets the names left by the program.
ICoreWebView2ContextMenuRequestedEventArgs* args_menu(std::vector<std::string>** restants);

// Scenario (double_webview2.cpp): starts it once the page is loaded.
void page_chargee();

}  // namespace double_webview2
