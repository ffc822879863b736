// The part of the window that does not depend on the webview toolkit, shared by the WebKitGTK
// and the WebView2 backends: the answer to one message of the page (checks, dispatch through
// the command registry, reply), the embedded files' answers with their headers, the navigation
// rule and the content security policy. A backend only moves bytes between these functions and
// its toolkit. NoyauMessages is used from the window's thread only; the free functions are
// thread-safe.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"

namespace talmeo::fenetre {

inline constexpr const char* kRefusPage = "Commande refusée : page non autorisée";
inline constexpr const char* kMessageInvalide = "Message invalide";

// True when `uri` is a page of `origine` ("<origine>/…"); the origin alone, or a longer host
// name that only starts with it, is not.
bool page_de_origine(std::string_view uri, std::string_view origine);

// The view only navigates to pages of its origin, about:blank, blob: and data:.
bool navigation_autorisee(std::string_view uri, std::string_view origine);

// Content security policy sent with every embedded file served from `origine`.
std::string politique_securite(std::string_view origine);

// The relative path of an embedded file named by a URL of `origine` (query and fragment
// removed, leading slashes dropped, "index.html" for the root); nullopt for another origin.
std::optional<std::string> chemin_de_uri(std::string_view uri, std::string_view origine);

// Answer to a request for an embedded file: 200 with the file, or 404 "Fichier introuvable".
// `corps` points into the executable's data (valid for the life of the process). `entetes`
// is the complete header set: the toolkit must send these and no others.
struct ReponseFichier {
  int statut = 404;
  std::string_view corps;
  std::string type;
  std::vector<std::pair<std::string, std::string>> entetes;
};
// `chemin`: the URL path, with or without leading slashes ("" or "/" is index.html).
ReponseFichier reponse_fichier(std::string_view chemin, std::string_view origine);

// The script run in the page before its own scripts: defines the command entry point
// window.__TALMEO_INTERNALS__.invoke(commande, args) and window.__TALMEO__.core.invoke, frozen,
// returning a promise. Arguments travel as JSON text {commande, args}; a value that cannot be
// serialised rejects with "Arguments non transmissibles : …"; the answer {ok, valeur} or
// {ok:false, erreur} resolves with the value or rejects with the French error text.
// `transport`: the backend's JavaScript, run first, that defines `envoyer(texte)` → promise of
// the answer object, or returns when there is no channel (or the entry point exists already).
std::string script_entree(std::string_view transport);

// Turns the page's messages into commands and their answers.
class NoyauMessages {
 public:
  // Lets a test build change the arguments of a command before it runs.
  using Ajustement = std::function<void(const std::string& commande, nlohmann::json& args)>;

  explicit NoyauMessages(const RegistreCommandes& registre, Ajustement ajuster = {});

  // The answer to one message: {ok:true, valeur} or {ok:false, erreur}. `page_autorisee`: the
  // page that sent it is one of ours. `texte`: the message as JSON text {commande, args};
  // nullopt when the page sent something that is not text.
  nlohmann::json traiter(bool page_autorisee, std::optional<std::string_view> texte);

 private:
  const RegistreCommandes& registre_;
  Ajustement ajuster_;
};

}  // namespace talmeo::fenetre
