#include "collaboration/tables_copie.h"

#include <gtest/gtest.h>

#include <string>

#include "collaboration/http_response.h"

namespace talmeo::collaboration {
namespace {

using json = nlohmann::json;

json tables_variees() {
  json t = json::parse(R"({
    "ventes_comptoir": [{"id": "v1", "montant": 1500, "lignes": [{"p": "Paracétamol", "q": 2}]},
                        {"id": "v2"}, 7, null, {"sans_id": true}, {"id": "v1", "double": true}],
    "stock_medicaments": [],
    "autre": {"id": "x"},
    "nombres": [{"id": 3}, {"id": 3.0}, {"id": "3"}]
  })");
  // Bytes that are not UTF-8 are written replaced, as the whole copy's text always wrote them.
  t["ventes_comptoir"][1]["note"] = std::string("caf\xe9 \xff");
  return t;
}

TEST(TablesCopie, EcritLeMemeTexteQueLArbreEntier) {
  const json source = tables_variees();
  const TablesCopie t = TablesCopie::depuis_json(source);
  std::string texte;
  t.ecrire(texte);
  EXPECT_EQ(texte, json_compact(source));
  EXPECT_EQ(json_compact(t.en_json()), json_compact(source));
  std::string vide;
  TablesCopie::depuis_json(json::array({1})).ecrire(vide);
  EXPECT_EQ(vide, "{}");
}

// Laying and removing by id as the tree did: the first record with the id replaced, every one
// removed, ids compared as JSON values, tables that are not lists left alone unless forced.
TEST(TablesCopie, PoseEtRetireParIdentifiant) {
  TablesCopie t = TablesCopie::depuis_json(tables_variees());
  t.poser("ventes_comptoir", "v1", json{{"id", "v1"}, {"montant", 99}});
  EXPECT_EQ(t.avec_id("ventes_comptoir", "v1"),
            (std::vector<json>{json{{"id", "v1"}, {"montant", 99}},
                               json{{"id", "v1"}, {"double", true}}}));
  t.retirer("ventes_comptoir", "v1");
  EXPECT_TRUE(t.avec_id("ventes_comptoir", "v1").empty());
  EXPECT_EQ(t.avec_id("nombres", 3).size(), 2u);
  t.retirer("nombres", 3);
  EXPECT_EQ(t.en_json()["nombres"], json::parse(R"([{"id":"3"}])"));

  EXPECT_FALSE(t.preparer_liste("autre"));
  t.poser("autre", "x", json{{"id", "x"}});
  EXPECT_EQ(t.en_json()["autre"], json({{"id", "x"}}));
  EXPECT_TRUE(t.preparer_liste("autre", true));
  EXPECT_TRUE(t.preparer_liste("nouvelle"));
  t.poser("nouvelle", "n", json{{"id", "n"}});
  const json apres = t.en_json();
  EXPECT_EQ(apres["autre"], json::array());
  EXPECT_EQ(apres["nouvelle"], json::parse(R"([{"id":"n"}])"));
  EXPECT_EQ(apres["ventes_comptoir"].size(), 4u);
}

}  // namespace
}  // namespace talmeo::collaboration
