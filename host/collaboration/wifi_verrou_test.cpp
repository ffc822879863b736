// The server's one lock under everything at once: publications (whole texts and changes only),
// copies read by phones, challenges asked and answered, sign-ins, changes and pulls, from
// several threads and devices. Each copy read must be one publication whole, each sign-in
// must succeed and each accepted change be pulled exactly once. `make test-tsan` runs this
// file under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "collaboration/test_support.h"

namespace talmeo::collaboration {
namespace {

using essai::requete;
using nlohmann::json;

// Publication number k: k sales, and the number k in the structure, so that a copy read
// half-way through a merge would show.
json publication(int k) {
  json ventes = json::array();
  for (int i = 0; i < k; ++i) ventes.push_back({{"id", "v" + std::to_string(i)}, {"op_uuid", "p"}});
  return {{"structure", {{"n", k}}},
          {"comptes", json::array({{{"id", "c1"},
                                    {"identifiant", "gerant"},
                                    {"role", "gestionnaire"},
                                    {"actif", true},
                                    {"pin_hash_hex", "p-c1"}}})},
          {"tables", {{"ventes_comptoir", ventes}, {"stock_medicaments", json::array()}}}};
}

TEST(VerrouServeur, PublicationsLecturesDefisEtConnexionsEnParallele) {
  essai::Banc banc;
  banc.demarrer(publication(1));
  const std::string jeton = essai::connecter(banc.port, "gerant", "p-c1");
  ASSERT_FALSE(jeton.empty());
  constexpr int kPublications = 20, kLectures = 40, kConnexions = 12, kChangements = 30;
  // The phones' threads still running: the main device publishes until they are all done.
  std::atomic<int> en_cours{2 + 2 + 1 + 1};
  std::atomic<bool> publie{false};
  std::atomic<int> derniere{0};

  std::vector<std::thread> fils;
  // The main device: a whole text, then one change on top of it, and again.
  fils.emplace_back([&] {
    for (int k = 1; k <= kPublications || en_cours > 0; ++k) {
      const int n = 1 + k % 30;  // sales in this publication
      auto r = banc.runtime->maj_snapshot(publication(n).dump());
      EXPECT_TRUE(r.ok) << r.erreur;
      const json rep = json::parse(r.valeur.value_or("{}"));
      json changement{
          {"structure", {{"n", n + 1}}},
          {"changements",
           {{"ventes_comptoir", {{"poser", json::array({{{"id", "v" + std::to_string(n)}}})}}}}}};
      auto c =
          banc.runtime->publier_changements(rep.value("jeton_publication", ""), changement.dump());
      EXPECT_EQ(json::parse(c.valeur.value_or("{}")).value("ok", false), true) << c.erreur;
      banc.runtime->etat();
      derniere = n + 1;
    }
    publie = true;
  });
  // Phones reading the copy: always one publication whole, revisions never going back.
  for (int f = 0; f < 2; ++f) {
    fils.emplace_back([&] {
      std::uint64_t revision = 0;
      for (int i = 0; i < kLectures; ++i) {
        auto r = requete(banc.port, "GET", "/api/wifi/snapshot", "", jeton);
        if (r.code != 200) {
          ADD_FAILURE() << r.code << " " << r.corps;
          continue;
        }
        const json copie = r.json();
        EXPECT_EQ(copie["tables"]["ventes_comptoir"].size(),
                  copie["structure"]["n"].get<std::size_t>());
        EXPECT_GE(copie["revision"].get<std::uint64_t>(), revision);
        revision = copie["revision"].get<std::uint64_t>();
      }
      --en_cours;
    });
  }
  // Devices signing in by challenge, each from its own address; every session opens the copy.
  const char* adresses[] = {"127.0.0.2", "127.0.0.3"};
  for (const char* adresse : adresses) {
    fils.emplace_back([&, adresse] {
      for (int i = 0; i < kConnexions; ++i) {
        const std::string session = essai::connecter(banc.port, "gerant", "p-c1", "", adresse);
        EXPECT_FALSE(session.empty());
        EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", session, adresse).code, 200);
      }
      --en_cours;
    });
  }
  // A device asking challenges without end: nothing is kept for them, nobody is pushed out.
  fils.emplace_back([&] {
    for (int i = 0; i < 3 * kConnexions; ++i) {
      auto r = requete(banc.port, "POST", "/api/wifi/defi",
                       essai::corps_defi("gerant", "p-c1", "").dump(), "", "127.0.0.4");
      EXPECT_EQ(r.code, 200) << r.corps;
    }
    --en_cours;
  });
  // Changes sent while the main device pulls and confirms: each handed over exactly once.
  std::multiset<std::string> recus;
  std::string accuse;
  fils.emplace_back([&] {
    for (int i = 0; i < kChangements; ++i) {
      json m{{"type", "upsert"},
             {"table", "stock_medicaments"},
             {"op_uuid", "s" + std::to_string(i)},
             {"record", {{"id", "s" + std::to_string(i)}}}};
      EXPECT_EQ(requete(banc.port, "POST", "/api/wifi/mutate", m.dump(), jeton).code, 200);
    }
    --en_cours;
  });
  auto tirer = [&] {
    const json tirage = json::parse(banc.runtime->tirer_mutations(accuse));
    accuse = tirage["jeton_tirage"];
    for (const auto& m : tirage["mutations"]) recus.insert(m["op_uuid"].get<std::string>());
  };
  while (!publie) {
    tirer();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& t : fils) t.join();
  tirer();

  EXPECT_EQ(recus.size(), static_cast<std::size_t>(kChangements));
  EXPECT_EQ(std::set<std::string>(recus.begin(), recus.end()).size(), recus.size());
  const json fin = requete(banc.port, "GET", "/api/wifi/snapshot", "", jeton).json();
  EXPECT_EQ(fin["structure"]["n"], derniere.load());
  EXPECT_EQ(fin["tables"]["ventes_comptoir"].size(), static_cast<std::size_t>(derniere.load()));
  banc.runtime->avec_etat([&](WifiState& e) {
    EXPECT_EQ(e.sessions.size(), 1u + 2 * kConnexions);
    EXPECT_EQ(e.defis.utilises(), static_cast<std::size_t>(1 + 2 * kConnexions));
  });
}

}  // namespace
}  // namespace talmeo::collaboration
