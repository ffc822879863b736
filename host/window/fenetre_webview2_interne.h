// State shared by the two halves of the Windows window: fenetre_webview2.cpp (the Win32 window,
// start-up, placement, one program per session, the command thread) and vue_webview2.cpp (the
// WebView2 view: settings, events, files, messages, printing). Everything here is touched on the
// window's thread only, except where a field says otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands.h"
#include "window/regles_fenetre.h"
#include "window/webview2_com.h"

namespace talmeo::fenetre {

using CreerEnvironnement =
    HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// Messages of the window to itself. Posted: an answer for the page (lParam: std::wstring*), a
// line for the person (lParam: std::string*), a new start of the web engine. Sent by the
// command thread, which waits: start a print (lParam: Impression*), open the folder picker
// (lParam: std::optional<std::filesystem::path>*).
inline constexpr UINT kMessageReponse = WM_APP + 1;
inline constexpr UINT kMessageLigne = WM_APP + 2;
inline constexpr UINT kMessageRecreer = WM_APP + 3;
inline constexpr UINT kMessageImprimer = WM_APP + 4;
inline constexpr UINT kMessageChoisirDossier = WM_APP + 5;

// A print asked by the command thread, settled on the window's thread by the print's
// completion (or by the window's end).
struct Impression {
  bool paysage = false;
  HANDLE fini = nullptr;  // event set once `resultat` is written
  Resultat resultat;
};

struct Etat {
  HWND fenetre = nullptr;
  DWORD fil_fenetre = 0;
  CreerEnvironnement creer = nullptr;
  std::wstring stockage;
  ICoreWebView2EnvironmentOptions* options = nullptr;
  ICoreWebView2Environment* environnement = nullptr;
  ICoreWebView2Controller* controleur = nullptr;
  ICoreWebView2* vue = nullptr;
  // A failure after the event loop started (the handlers report asynchronously).
  std::string erreur;
  EchecDemarrage echec = EchecDemarrage::Autre;
  // The page was asked to finish its work before the window closes (see WM_CLOSE).
  bool fermeture_demandee = false;
  // The creation of the view is retried once from a new environment.
  bool nouvel_essai_fait = false;
  // The window's frame when last neither maximised nor minimised, to be remembered.
  std::optional<Cadre> cadre_normal;
  // The print under way, settled by its completion.
  Impression* impression = nullptr;
  // Counts the pages loaded in the view (each numbers its calls from 1 again): an answer is
  // delivered only to the page that asked.
  std::uint64_t document = 0;
};
extern Etat etat;

// fenetre_webview2.cpp
void echouer_async(EchecDemarrage echec, std::string cause);
// One French line for the person, shown once the current handler has returned.
void signaler(std::string ligne);
// Hands a message of the page to the command thread; its answer is posted back.
void mettre_en_file(std::uint64_t id, bool autorisee, std::optional<std::string> message);
// Starts (again) the creation of the environment and then of the view.
HRESULT creer_environnement();
void deplacer_focus();

// vue_webview2.cpp
// Settings, event handlers, the entry point and the first navigation of a new view.
void configurer_vue(ICoreWebView2Controller* controleur);
// Starts the print asked by the command thread; settles it at once when it cannot start.
void commencer_impression(Impression& impression);
void regler_impression(Impression& impression, Resultat resultat);

}  // namespace talmeo::fenetre
