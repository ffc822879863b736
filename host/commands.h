// Typed registry of the host commands the page may call. Each command declares its arguments
// (name and type); a call whose arguments are missing or mistyped is refused before the
// command runs. Commands return a value or a French error string; no exception escapes.
// Not thread-safe for registration; calls are made from the window's event-loop thread.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talmeo {

enum class TypeArgument { Texte, Booleen, Port };

struct Argument {
  std::string nom;
  TypeArgument type;
};

// Outcome of a command: ok with an optional text value, or a French error.
struct Resultat {
  bool ok = true;
  std::optional<std::string> valeur;
  std::string erreur;

  static Resultat succes(std::string v) { return {true, std::move(v), {}}; }
  static Resultat rien() { return {true, std::nullopt, {}}; }
  static Resultat echec(std::string e) { return {false, std::nullopt, std::move(e)}; }
};

using Gestionnaire = std::function<Resultat(const nlohmann::json& arguments)>;

class RegistreCommandes {
 public:
  // Registers a command; a duplicate name is a programming error and throws.
  void enregistrer(std::string nom, std::vector<Argument> arguments, Gestionnaire gestionnaire);

  // Validates the arguments against the declaration, then runs the command.
  Resultat executer(std::string_view nom, const nlohmann::json& arguments) const;

  std::vector<std::string> noms() const;

 private:
  struct Commande {
    std::vector<Argument> arguments;
    Gestionnaire gestionnaire;
  };
  std::map<std::string, Commande, std::less<>> commandes_;
};

// JSON text of an answer given to the page. Text that is not valid UTF-8 is written with
// U+FFFD instead of failing; any other failure to encode gives an error answer. Never throws,
// so that no exception can leave the window's message callback.
std::string texte_reponse(const nlohmann::json& corps) noexcept;

// Checks a JSON argument object against a declaration. Returns an empty string when valid,
// else the French refusal.
std::string verifier_arguments(const std::vector<Argument>& declaration,
                               const nlohmann::json& arguments);

// JSON from outside (the page's messages, the phones' request bodies) is parsed with a bound
// on nesting: nlohmann's copy and dump() recurse once per level, so a value nested a hundred
// thousand deep would overflow the stack long after it was parsed.
inline constexpr int kProfondeurJsonMax = 64;

struct JsonLu {
  nlohmann::json valeur;  // discarded unless `valide`
  bool valide = false;
  bool trop_profond = false;  // arrays/objects nested deeper than the bound
  std::string erreur;         // the parser's message when the text is not JSON
};

// Parses `texte`, refusing arrays and objects nested more than `profondeur_max` levels.
JsonLu lire_json_borne(std::string_view texte, int profondeur_max = kProfondeurJsonMax);

// enregistrer_fichier_local and ouvrir_url_externe.
void enregistrer_commandes_fichiers(RegistreCommandes& registre);

}  // namespace talmeo
