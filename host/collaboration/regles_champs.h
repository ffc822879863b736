// The value rules of the module fields, as the main device publishes them with its copy
// (`regles_champs`: per table, per field key, `type` and `libelle`), checked on a phone's
// record before the server accepts it: the main device's write command applies the same rules
// when it stores the change, so that a change accepted here is never refused there. Plain
// functions on JSON values; no state.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace talmeo::collaboration {

// The first value of `record` that its field's rule refuses, as the main device words it
// ("Le champ « Quantité boîtes » doit être un nombre entier."); nothing when every value
// passes or the table has no rules. Number fields ("entier", "decimal", "montant") take
// empty values, numbers and plain numeric texts ("2.5", not "2,5"); "entier" only whole
// numbers; "booleen" takes booleans, "true"/"false" and empty values.
std::optional<std::string> refus_regles(const nlohmann::json& regles_table,
                                        const nlohmann::json& record);

}  // namespace talmeo::collaboration
