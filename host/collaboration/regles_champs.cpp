/*
 * Checks a phone's record against one table's field rules. Each record key that has an object rule
 * is judged by that rule's `type`, and the number types go through vide, texte_numerique and
 * nombre. refus_regles stops at the first refused value, with a message built from the rule's
 * `libelle`. Keys without a rule, and types other than the number types and "booleen", always
 * pass.
 */
#include "collaboration/regles_champs.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace talmeo::collaboration {
namespace {

using json = nlohmann::json;

std::string_view sans_blancs(std::string_view t) {
  constexpr std::string_view kBlancs = " \t\n\r\f\v";
  const auto debut = t.find_first_not_of(kBlancs);
  if (debut == std::string_view::npos) return {};
  return t.substr(debut, t.find_last_not_of(kBlancs) - debut + 1);
}

// Only null and blank strings count as empty, while 0, false and an empty array do not.
bool vide(const json& v) {
  return v.is_null() || (v.is_string() && sans_blancs(v.get_ref<const std::string&>()).empty());
}

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// "-"? then digits with an optional point and decimals, or a point and decimals: the plain
// numeric texts the front end reads as numbers (no exponent, no comma, no sign "+").
bool texte_numerique(std::string_view t) {
  // "-.5" and "5." pass, but ".", "-", "+1", "1e3" and "2,5" fail: a digit is needed on one side
  // of the point, and every character must be used.
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  std::size_t i = 0;
  while (i < t.size() && chiffre(t[i])) ++i;
  const std::size_t entiers = i;
  if (i < t.size() && t[i] == '.') {
    ++i;
    const std::size_t debut = i;
    while (i < t.size() && chiffre(t[i])) ++i;
    if (entiers == 0 && i == debut) return false;
  } else if (entiers == 0) {
    return false;
  }
  return i == t.size();
}

// The number a value stands for, when it is one the front end reads.
std::optional<double> nombre(const json& v) {
  if (v.is_number()) {
    const double d = v.get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
  }
  if (!v.is_string()) return std::nullopt;
  // The text is copied so that strtod gets a null-terminated string.
  const std::string t(sans_blancs(v.get_ref<const std::string&>()));
  if (!texte_numerique(t)) return std::nullopt;
  const double d = std::strtod(t.c_str(), nullptr);
  // A digit string too long for a double becomes infinite and is refused here as not a number.
  return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

}  // namespace

std::optional<std::string> refus_regles(const json& regles_table, const json& record) {
  if (!regles_table.is_object() || !record.is_object()) return std::nullopt;
  for (auto it = record.begin(); it != record.end(); ++it) {
    const auto regle = regles_table.find(it.key());
    if (regle == regles_table.end() || !regle->is_object()) continue;
    const std::string type = regle->value("type", std::string());
    const json& v = it.value();
    const std::string nom = "Le champ « " + regle->value("libelle", it.key()) + " »";
    if (type == "entier" || type == "decimal" || type == "montant") {
      if (vide(v)) continue;
      const auto n = nombre(v);
      if (!n) return nom + " doit être un nombre.";
      // "3.0" and 3.0 pass as whole numbers, while 2.5 is refused.
      if (type == "entier" && std::trunc(*n) != *n) return nom + " doit être un nombre entier.";
    } else if (type == "booleen") {
      if (v.is_boolean() || vide(v) || v == "true" || v == "false") continue;
      return nom + " doit valoir oui ou non.";
    }
  }
  return std::nullopt;
}

}  // namespace talmeo::collaboration
