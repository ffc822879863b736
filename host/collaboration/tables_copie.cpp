/*
 * Keeps each named table either as a list of Ligne, holding the record's compact text and its
 * extracted id, or as any other JSON value held in autre. depuis_json splits a tree into these
 * tables. en_json rebuilds the tree by parsing every text, while ecrire only concatenates the
 * stored texts. avec_id, poser and retirer compare ids as JSON values and act only on list tables.
 * poser can write to a missing or non-list table only after preparer_liste has made it a list.
 */
#include "collaboration/tables_copie.h"

#include <algorithm>
#include <utility>

#include "collaboration/http_response.h"

namespace talmeo::collaboration {

using json = nlohmann::json;

// Records that are not objects, such as 7 or null, and objects without "id" keep a_id false. They
// are still written out but never match an id.
TablesCopie::Ligne TablesCopie::ligne_de(const json& valeur) {
  Ligne l;
  if (valeur.is_object()) {
    if (auto it = valeur.find("id"); it != valeur.end()) {
      l.a_id = true;
      l.id = *it;
    }
  }
  l.texte = json_compact(valeur);
  return l;
}

// The tree is taken by value so that values which are not lists can be moved into autre.
TablesCopie TablesCopie::depuis_json(json tables) {
  TablesCopie t;
  if (!tables.is_object()) return t;
  for (auto& [nom, valeur] : tables.items()) {
    Table table;
    if (valeur.is_array()) {
      table.lignes.reserve(valeur.size());
      // The tree is let go whole afterwards, not record by record: the texts are then made
      // in memory of their own, and the tree's pages can go back to the system in one piece.
      for (const auto& element : valeur) table.lignes.push_back(ligne_de(element));
    } else {
      table.liste = false;
      table.autre = std::move(valeur);
    }
    t.tables_.insert_or_assign(nom, std::move(table));
  }
  return t;
}

json TablesCopie::en_json() const {
  json sortie = json::object();
  for (const auto& [nom, table] : tables_) {
    if (!table.liste) {
      sortie[nom] = table.autre;
      continue;
    }
    json lignes = json::array();
    // Each record text is parsed back, which is the tree cost that ecrire avoids.
    for (const auto& l : table.lignes) lignes.push_back(json::parse(l.texte));
    sortie[nom] = std::move(lignes);
  }
  return sortie;
}

void TablesCopie::ecrire(std::string& sortie) const {
  sortie += '{';
  bool premiere = true;
  for (const auto& [nom, table] : tables_) {
    if (!premiere) sortie += ',';
    premiere = false;
    // The name is passed through json_compact so that it gets JSON escaping. The map's ascending
    // name order is the order nlohmann gives object keys, which makes the text match en_json.
    sortie += json_compact(json(nom));
    sortie += ':';
    if (!table.liste) {
      sortie += json_compact(table.autre);
      continue;
    }
    sortie += '[';
    for (std::size_t i = 0; i < table.lignes.size(); ++i) {
      if (i > 0) sortie += ',';
      sortie += table.lignes[i].texte;
    }
    sortie += ']';
  }
  sortie += '}';
}

bool TablesCopie::est_liste(const std::string& table) const {
  auto it = tables_.find(table);
  return it != tables_.end() && it->second.liste;
}

std::vector<json> TablesCopie::avec_id(const std::string& table, const json& id) const {
  std::vector<json> trouvees;
  auto it = tables_.find(table);
  if (it == tables_.end() || !it->second.liste) return trouvees;
  for (const auto& l : it->second.lignes) {
    // Ids are compared with json equality, so 3 matches 3.0 but not "3", and only the matching
    // records are parsed.
    if (l.a_id && l.id == id) trouvees.push_back(json::parse(l.texte));
  }
  return trouvees;
}

bool TablesCopie::preparer_liste(const std::string& table, bool forcer) {
  // try_emplace inserts a default Table, whose liste is true, so a missing name becomes an empty
  // list. An existing table is untouched unless forcer clears a non-list one.
  Table& t = tables_.try_emplace(table).first->second;
  if (!t.liste && forcer) t = Table{};
  return t.liste;
}

void TablesCopie::poser(const std::string& table, const json& id, const json& record) {
  auto it = tables_.find(table);
  if (it == tables_.end() || !it->second.liste) return;
  for (auto& l : it->second.lignes) {
    // Only the first match is replaced; later duplicates with the same id stay as they were.
    if (l.a_id && l.id == id) {
      l = ligne_de(record);
      return;
    }
  }
  it->second.lignes.push_back(ligne_de(record));
}

void TablesCopie::retirer(const std::string& table, const json& id) {
  auto it = tables_.find(table);
  if (it == tables_.end() || !it->second.liste) return;
  auto& lignes = it->second.lignes;
  // Erase-remove drops every matching record and keeps the order of the others.
  lignes.erase(std::remove_if(lignes.begin(), lignes.end(),
                              [&](const Ligne& l) { return l.a_id && l.id == id; }),
               lignes.end());
}

}  // namespace talmeo::collaboration
