/*
 * Validates command arguments against their declarations, reads JSON with a bound on nesting
 * depth, and dispatches named commands. RegistreCommandes maps each name to its declared arguments
 * and handler. `executer` looks up the name, checks the arguments with `verifier_arguments`, then
 * calls the handler, turning any thrown exception into a failed Resultat. `texte_reponse`
 * serializes a reply without throwing, and `enregistrer_commandes_fichiers` registers the two file
 * commands.
 */
#include "commands.h"

#include <algorithm>
#include <stdexcept>

#include "files.h"

namespace talmeo {

std::string verifier_arguments(const std::vector<Argument>& declaration,
                               const nlohmann::json& arguments) {
  if (!arguments.is_object()) return "Arguments invalides : un objet est attendu";
  for (const auto& arg : declaration) {
    auto it = arguments.find(arg.nom);
    // A null value counts as missing, so an optional-looking null is refused like an absent key.
    if (it == arguments.end() || it->is_null()) {
      return "Argument manquant : " + arg.nom;
    }
    bool bon = false;
    switch (arg.type) {
      case TypeArgument::Texte:
        bon = it->is_string();
        break;
      case TypeArgument::Booleen:
        bon = it->is_boolean();
        break;
      // Any JSON number form is accepted if it is a whole value in 0..65535: 8080.0 passes, while
      // 8080.5, -1 and 70000 fail.
      case TypeArgument::Port:
        if (it->is_number_unsigned()) {
          bon = it->get<std::uint64_t>() <= 65535;
        } else if (it->is_number_integer()) {
          auto v = it->get<std::int64_t>();
          bon = v >= 0 && v <= 65535;
        } else if (it->is_number_float()) {
          double d = it->get<double>();
          bon = d >= 0 && d <= 65535 && static_cast<double>(static_cast<int>(d)) == d;
        }
        break;
    }
    if (!bon) return "Argument invalide : " + arg.nom;
  }
  return {};
}

namespace {

// Nesting depth of arrays and objects in JSON text, strings skipped; exact for valid JSON.
// Stops counting once past `plafond`.
int profondeur_texte(std::string_view t, int plafond) {
  int profondeur = 0;
  int plus_grande = 0;
  bool chaine = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (chaine) {
      // The character after a backslash is skipped, so an escaped quote such as \" does not end
      // the string.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        chaine = false;
      }
      continue;
    }
    if (c == '"') {
      chaine = true;
    } else if (c == '[' || c == '{') {
      plus_grande = std::max(plus_grande, ++profondeur);
      // The caller only compares against the bound, so stopping here returns plafond + 1 without
      // scanning the rest of a huge text.
      if (plus_grande > plafond) break;
    } else if (c == ']' || c == '}') {
      // Valid JSON never drives this below zero; for invalid text the count may be off, but the
      // parser then reports the syntax error.
      --profondeur;
    }
  }
  return plus_grande;
}

}  // namespace

JsonLu lire_json_borne(std::string_view texte, int profondeur_max) {
  using nlohmann::json;
  JsonLu lu;
  // The parser with a callback is many times slower than without (over 4 s instead of
  // 0.3 s for the 11 MB copy of a big pharmacy): a text within the bound, which is every
  // text but hostile ones, is parsed without it.
  if (profondeur_texte(texte, profondeur_max) <= profondeur_max) {
    try {
      lu.valeur = json::parse(texte.begin(), texte.end());
    } catch (const json::exception& e) {
      lu.erreur = e.what();
    }
    // A parse error can leave `valeur` unset, so both the error and the discarded state mark the
    // result invalid.
    lu.valide = lu.erreur.empty() && !lu.valeur.is_discarded();
    if (!lu.valide) lu.valeur = json(json::value_t::discarded);
    return lu;
  }
  // The parser itself is iterative; the callback stops it from building the deep value.
  // `profondeur` is the number of enclosing arrays/objects of the one being opened.
  auto rappel = [&lu, profondeur_max](int profondeur, json::parse_event_t evenement, json&) {
    if ((evenement == json::parse_event_t::object_start ||
         evenement == json::parse_event_t::array_start) &&
        profondeur >= profondeur_max) {
      lu.trop_profond = true;
    }
    // Once the flag is set, every later event returns false and is dropped, so no part of the deep
    // value is built.
    return !lu.trop_profond;
  };
  try {
    // The final `true` makes syntax errors throw instead of only yielding a discarded value.
    lu.valeur = json::parse(texte.begin(), texte.end(), rappel, true);
  } catch (const json::exception& e) {
    // parse_error for a syntax error, out_of_range for a number too large for a double.
    lu.erreur = e.what();
  }
  lu.valide = !lu.trop_profond && lu.erreur.empty() && !lu.valeur.is_discarded();
  if (!lu.valide) lu.valeur = json(json::value_t::discarded);
  return lu;
}

void RegistreCommandes::enregistrer(std::string nom, std::vector<Argument> arguments,
                                    Gestionnaire gestionnaire) {
  auto [it, nouveau] =
      commandes_.emplace(std::move(nom), Commande{std::move(arguments), std::move(gestionnaire)});
  // `emplace` does not replace an existing entry, so on a duplicate the first handler stays and
  // registration throws.
  if (!nouveau) throw std::logic_error("commande enregistrée deux fois : " + it->first);
}

Resultat RegistreCommandes::executer(std::string_view nom, const nlohmann::json& arguments) const {
  auto it = commandes_.find(nom);
  if (it == commandes_.end()) return Resultat::echec("Commande inconnue : " + std::string(nom));
  if (auto refus = verifier_arguments(it->second.arguments, arguments); !refus.empty()) {
    return Resultat::echec(refus);
  }
  try {
    // Handler exceptions never escape: a std::exception keeps its message, anything else gives a
    // generic failure.
    return it->second.gestionnaire(arguments);
  } catch (const std::exception& e) {
    return Resultat::echec(std::string("Erreur interne : ") + e.what());
  } catch (...) {
    return Resultat::echec("Erreur interne");
  }
}

std::string texte_reponse(const nlohmann::json& corps) noexcept {
  try {
    // Invalid UTF-8 in strings is replaced rather than throwing; the constant fallback covers any
    // other serialization failure.
    return corps.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (...) {
    return R"({"erreur":"Réponse impossible à encoder","ok":false})";
  }
}

std::vector<std::string> RegistreCommandes::noms() const {
  std::vector<std::string> v;
  for (const auto& [nom, _] : commandes_) v.push_back(nom);
  return v;
}

void enregistrer_commandes_fichiers(RegistreCommandes& registre) {
  registre.enregistrer("enregistrer_fichier_local",
                       {{"dossierApp", TypeArgument::Texte},
                        {"nomFichier", TypeArgument::Texte},
                        {"contenuBase64", TypeArgument::Texte},
                        {"ouvrirApres", TypeArgument::Booleen}},
                       [](const nlohmann::json& a) {
                         // These `at` and `get` calls match the declared types, which `executer`
                         // has already checked.
                         return enregistrer_fichier_local(a.at("dossierApp").get<std::string>(),
                                                          a.at("nomFichier").get<std::string>(),
                                                          a.at("contenuBase64").get<std::string>(),
                                                          a.at("ouvrirApres").get<bool>());
                       });
  registre.enregistrer(
      "ouvrir_url_externe", {{"url", TypeArgument::Texte}},
      [](const nlohmann::json& a) { return ouvrir_url_externe(a.at("url").get<std::string>()); });
}

}  // namespace talmeo
