// The module tables of the copy the server holds for the phones: each record is kept as its
// compact JSON text (keys in ascending order, as the snapshot route writes it), not as a parsed
// tree, which weighs several times its text (50 000 sales: about 100 MB as a tree, 20 MB as
// text). A record is parsed only when a change looks at it. Not thread-safe (WifiState's rules).
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talmeo::collaboration {

class TablesCopie {
 public:
  TablesCopie() = default;

  // From a JSON object (table name -> list of records; any other value is kept as it is). A
  // value that is not an object gives no table.
  static TablesCopie depuis_json(nlohmann::json tables);
  // The tables as one JSON object (tests, and callers that need the tree).
  nlohmann::json en_json() const;
  // Appends the tables as compact JSON, the same text as en_json() would give.
  void ecrire(std::string& sortie) const;

  // True when `table` holds a list.
  bool est_liste(const std::string& table) const;
  // The records of `table` whose "id" equals `id`, in order (none when it is not a list).
  std::vector<nlohmann::json> avec_id(const std::string& table, const nlohmann::json& id) const;
  // Makes `table` an empty list when it is missing (`forcer`: also when it holds something
  // else); true when it then holds a list.
  bool preparer_liste(const std::string& table, bool forcer = false);
  // Replaces the first record of list `table` whose "id" equals `id` by `record`, or appends
  // it (nothing when `table` is not a list: see preparer_liste).
  void poser(const std::string& table, const nlohmann::json& id, const nlohmann::json& record);
  // Removes every record of `table` whose "id" equals `id` (a table that is not a list is
  // left alone).
  void retirer(const std::string& table, const nlohmann::json& id);

 private:
  struct Ligne {
    bool a_id = false;  // an object with an "id" member
    nlohmann::json id;  // that member
    std::string texte;  // the whole record as compact JSON
  };
  struct Table {
    bool liste = true;
    nlohmann::json autre;  // the value when it is not a list
    std::vector<Ligne> lignes;
  };
  static Ligne ligne_de(const nlohmann::json& valeur);
  std::map<std::string, Table, std::less<>> tables_;
};

}  // namespace talmeo::collaboration
