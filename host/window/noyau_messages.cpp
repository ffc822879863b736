/*
 * Toolkit-independent core of the page bridge: URL checks, the content security policy, answers
 * for embedded files, the entry script and message dispatch. traiter refuses foreign pages first,
 * parses with bounded nesting and extracts commande and args. It then lets the optional hook
 * change the args, runs the command through the registry and wraps its Resultat as {ok, valeur} or
 * {ok, erreur}. reponse_fichier sends the policy built for the same origin, so connect-src names
 * the origin the files came from.
 */
#include "window/noyau_messages.h"

#include "assets/asset_store.h"
#include "window/fenetre.h"

namespace talmeo::fenetre {
namespace {

bool commence_par(std::string_view texte, std::string_view debut) {
  // substr clamps, so text shorter than the prefix simply compares unequal.
  return texte.substr(0, debut.size()) == debut;
}

}  // namespace

bool page_de_origine(std::string_view uri, std::string_view origine) {
  // The '/' right after the origin rejects longer hosts such as "…localhostx"; the size test
  // rejects the bare origin.
  return !origine.empty() && uri.size() > origine.size() && commence_par(uri, origine) &&
         uri[origine.size()] == '/';
}

bool navigation_autorisee(std::string_view uri, std::string_view origine) {
  // blob: and data: pass whatever origin follows the scheme.
  return page_de_origine(uri, origine) || uri == "about:blank" || commence_par(uri, "blob:") ||
         commence_par(uri, "data:");
}

// connect-src adds the origin and any port on the loopback addresses.
std::string politique_securite(std::string_view origine) {
  // Scripts only from the embedded files: no inline script and no eval, so that text that
  // reaches the page (a record, an imported file) can never run as a program with the bridge
  // in reach. The PDF worker is a file of its own and needs neither.
  return std::string(
             "default-src 'self' data: blob:; script-src 'self'; worker-src 'self' blob:; "
             "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; "
             "object-src 'none'; base-uri 'self'; connect-src 'self' ") +
         std::string(origine) + " http://127.0.0.1:* http://localhost:*";
}

std::optional<std::string> chemin_de_uri(std::string_view uri, std::string_view origine) {
  if (!commence_par(uri, origine)) return std::nullopt;
  std::string_view reste = uri.substr(origine.size());
  // The origin must end at '/', '?', '#' or the end of the URL, so "…localhostx/a.js" gives
  // nullopt.
  if (!reste.empty() && reste.front() != '/' && reste.front() != '?' && reste.front() != '#')
    return std::nullopt;
  // "/assets/a.js?v=2" becomes "/assets/a.js", then "assets/a.js" once the slashes are dropped;
  // with no '?' or '#' the whole rest is kept.
  reste = reste.substr(0, reste.find_first_of("?#"));
  while (!reste.empty() && reste.front() == '/') reste.remove_prefix(1);
  return std::string(reste.empty() ? "index.html" : reste);
}

// The same policy for the application's own origin, kOrigine.
std::string politique_securite() { return politique_securite(kOrigine); }

ReponseFichier reponse_fichier(std::string_view chemin, std::string_view origine) {
  while (!chemin.empty() && chemin.front() == '/') chemin.remove_prefix(1);
  if (chemin.empty()) chemin = "index.html";
  ReponseFichier r;
  // corps views the embedded data directly; nothing is copied.
  if (const assets::Fichier* fichier = assets::trouver(chemin)) {
    r.statut = 200;
    r.corps = fichier->texte();
    r.type = std::string(assets::type_contenu(chemin));
  } else {
    r.statut = 404;
    r.corps = "Fichier introuvable";
    r.type = "text/plain; charset=utf-8";
  }
  // The order and set of headers are fixed; the tests check both.
  r.entetes = {{"Content-Type", r.type},
               {"Content-Security-Policy", politique_securite(origine)},
               {"X-Content-Type-Options", "nosniff"},
               {"Cache-Control", "no-cache"}};
  return r;
}

std::string script_entree(std::string_view transport) {
  // The transport runs inside the same function, so envoyer stays local to it, and a transport
  // that returns stops the entry point from being defined.
  return "(() => {\n" + std::string(transport) + R"JS(
  const invoke = (commande, args) => {
    let message;
    try {
      message = JSON.stringify({ commande: String(commande), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject('Arguments non transmissibles : ' + (e && e.message ? e.message : String(e)));
    }
    return envoyer(message).then((reponse) => {
      if (reponse.ok) return reponse.valeur === undefined ? null : reponse.valeur;
      throw reponse.erreur;
    });
  };
  const interne = Object.freeze({ invoke });
  Object.defineProperty(window, '__TALMEO_INTERNALS__', { value: interne });
  Object.defineProperty(window, '__TALMEO__', { value: Object.freeze({ core: interne }) });
})();)JS";
}

NoyauMessages::NoyauMessages(const RegistreCommandes& registre, Ajustement ajuster)
    : registre_(registre), ajuster_(std::move(ajuster)) {}

nlohmann::json NoyauMessages::traiter(bool page_autorisee, std::optional<std::string_view> texte) {
  const nlohmann::json invalide = {{"ok", false}, {"erreur", kMessageInvalide}};
  // The page check comes before any parsing, so a foreign page gets kRefusPage even for a message
  // that is not text.
  if (!page_autorisee) return {{"ok", false}, {"erreur", kRefusPage}};
  if (!texte) return invalide;

  // Bounded nesting: a deeply nested message would overflow the stack when copied.
  JsonLu lu = lire_json_borne(*texte);
  if (!lu.valide || !lu.valeur.is_object()) return invalide;
  nlohmann::json& message = lu.valeur;
  auto commande = message.find("commande");
  if (commande == message.end() || !commande->is_string()) return invalide;

  // The arguments are moved out of the message, never copied: a published copy of the data
  // is tens of megabytes of text.
  nlohmann::json args = nlohmann::json::object();
  // Without "args" the command gets an empty object; a present value of any JSON type is passed on
  // as it is.
  if (auto it = message.find("args"); it != message.end()) args = std::move(*it);
  const std::string nom = commande->get<std::string>();
  // The hook sees the command name and may rewrite its args in place before the command runs.
  if (ajuster_) ajuster_(nom, args);
  Resultat r = registre_.executer(nom, args);
  if (!r.ok) return {{"ok", false}, {"erreur", r.erreur}};
  // A command with no value answers with valeur null.
  return {{"ok", true}, {"valeur", r.valeur ? nlohmann::json(*r.valeur) : nlohmann::json(nullptr)}};
}

}  // namespace talmeo::fenetre
