// Server state without HTTP: snapshot merge, queue overlay, active sessions, times, and the
// state file with its restore.
#include "collaboration/wifi_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "collaboration/test_support.h"
#include "collaboration/wifi_canal.h"
#include "collaboration/wifi_state_file.h"
#include "talmeo_identite.h"
#include "tests/environnement_essai.h"

namespace talmeo::collaboration {
namespace {

using essai::Banc;
using essai::requete;
using nlohmann::json;

TEST(Horodatage, FormatDuNavigateur) {
  EXPECT_EQ(horodatage_iso(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(horodatage_iso(1'700'000'000'123), "2023-11-14T22:13:20.123Z");
  EXPECT_EQ(horodatage_iso(951'782'400'007), "2000-02-29T00:00:00.007Z");
}

TEST(Snapshot, SeulesLesClesDuBonTypeChangent) {
  WifiState e;
  appliquer_snapshot(e, json{{"app_nom", 3},
                             {"structure", json::array()},
                             {"comptes", "x"},
                             {"tables", json::array()},
                             {"identifiant_paquet", "com.x"},
                             {"invitations", json::array({{{"code", "1"}}})}});
  EXPECT_EQ(e.app_nom, "TALMEO");
  EXPECT_EQ(e.identifiant_paquet, "com.x");
  EXPECT_EQ(e.structure, json::object());
  EXPECT_EQ(e.invitations.size(), 1u);
  EXPECT_EQ(e.revision, 2u);
  appliquer_snapshot(e, json("pas un objet"));
  EXPECT_EQ(e.revision, 3u);
  // A publication is taken even while the server's own changes wait to be pulled (an
  // invitation created or a revocation decided meanwhile must act); those changes are laid
  // over it again, by code.
  noter_invitation_modifiee(e, json{{"code", "1"}, {"statut", "reservee"}});
  appliquer_snapshot(e,
                     json{{"invitations", json::array({{{"code", "1"}, {"statut", "active"}},
                                                       {{"code", "2"}, {"statut", "active"}}})}});
  EXPECT_EQ(e.invitations, json::array({{{"code", "1"}, {"statut", "reservee"}},
                                        {{"code", "2"}, {"statut", "active"}}}));
}

TEST(Snapshot, ChangementsEnAttentePosesDessus) {
  json tables{{"a", json::array({{{"id", "1"}, {"v", 1}}, {{"id", "2"}}, {{"id", "1"}, {"v", 9}}})},
              {"b", "pas une liste"}};
  json file = json::array({
      {{"type", "upsert"},
       {"table", "a"},
       {"record", {{"id", "1"}, {"v", 2}}}},                            // first match only
      {{"type", "upsert"}, {"table", "n"}, {"record", {{"id", "3"}}}},  // table created
      {{"type", "delete"}, {"table", "a"}, {"id", "2"}},
      {{"type", "delete"}, {"table", "b"}, {"id", "2"}},  // not a list: unchanged
      {{"type", "autre"}, {"table", "z"}},                // table created, nothing else
      {{"type", "upsert"}, {"table", ""}, {"record", {{"id", "4"}}}},
  });
  poser_mutations(tables, file);
  EXPECT_EQ(tables, json({{"a", json::array({{{"id", "1"}, {"v", 2}}, {{"id", "1"}, {"v", 9}}})},
                          {"b", "pas une liste"},
                          {"n", json::array({{{"id", "3"}}})},
                          {"z", json::array()}}));
}

TEST(Sessions, ActivesSelonRevocationDureeEtInactivite) {
  WifiState e;
  const std::int64_t t = 10'000'000;
  auto s = [](std::string jeton, json expire, json derniere, bool revoquee) {
    json j{{"token", jeton}, {"expire_le_ms", expire}, {"revoquee", revoquee}};
    if (!derniere.is_null()) j["derniere_activite_ms"] = derniere;
    return j;
  };
  e.sessions = json::array({s("ok", t + 1, t - 300000, false),
                            s("inactive", t + 1, t - 300001, false), s("revoquee", t + 1, t, true),
                            s("expiree", t, t, false), s("sans-activite", t + 1, nullptr, false),
                            s("future", t + 1, t + 5000, false), s("texte", "x", t, false)});
  json actives = sessions_actives(e, t);
  std::vector<std::string> jetons;
  for (const auto& a : actives) jetons.push_back(a["token"]);
  EXPECT_EQ(jetons, (std::vector<std::string>{"ok", "future"}));
}

TEST(FichierEtat, DossierEtEcritureAtomique) {
  essai::DossierTemporaire d;
  EXPECT_EQ(dossier_fichier_etat(d.chemin, talmeo::kIdentifiantPaquet),
            d.chemin / "TALMEO" / talmeo::kIdentifiantPaquet);
  EXPECT_EQ(dossier_fichier_etat(d.chemin, "../.."),
            d.chemin / "TALMEO" / "_");  // never leaves the folder
  EXPECT_EQ(dossier_fichier_etat(d.chemin, "a..b"),
            d.chemin / "TALMEO" / talmeo::kIdentifiantPaquet);
  const auto dossier = dossier_fichier_etat(d.chemin, talmeo::kIdentifiantPaquet);
  ASSERT_TRUE(ecrire_fichier_etat(dossier, json{{"revision", 4}}));
  ASSERT_TRUE(ecrire_fichier_etat(dossier, json{{"revision", 5}}));
  EXPECT_EQ(lire_fichier_etat(dossier), json({{"revision", 5}}));
  int fichiers = 0;
  for (const auto& f : std::filesystem::directory_iterator(dossier))
    fichiers += f.is_regular_file();
  EXPECT_EQ(fichiers, 1);  // no temporary file left behind
  std::ofstream(dossier / "wifi_state.json", std::ios::binary) << "{tronqu";
  EXPECT_EQ(lire_fichier_etat(dossier), std::nullopt);
  EXPECT_EQ(lire_fichier_etat(d.chemin / "absent"), std::nullopt);
}

TEST(FichierEtat, LocalAppDataPuisDossierDeDonnees) {
  talmeo::essai::Environnement env;
  essai::DossierTemporaire d;
  const auto local = d.chemin / platform::chemin_utf8("Données é 漢");
  env.mettre("LOCALAPPDATA", local);
  EXPECT_EQ(base_donnees_par_defaut(), local);
  EXPECT_EQ(dossier_fichier_etat(local, "com.talmeo.verolan"),
            local / "TALMEO" / "com.talmeo.verolan");
  // The state file goes into a folder whose name is not ASCII, and reads back.
  const auto dossier = dossier_fichier_etat(*base_donnees_par_defaut(), "com.talmeo.verolan");
  ASSERT_TRUE(ecrire_fichier_etat(dossier, json{{"revision", 3}}));
  EXPECT_EQ(lire_fichier_etat(dossier), (json{{"revision", 3}}));
  env.retirer("LOCALAPPDATA");
  EXPECT_EQ(base_donnees_par_defaut(), platform::dossier_donnees_local());
}

json snapshot_essai() {
  return {{"comptes", json::array({{{"id", "c1"},
                                    {"identifiant", "g"},
                                    {"role", "gestionnaire"},
                                    {"actif", true},
                                    {"pin_hash_hex", "p"}}})},
          {"tables",
           {{"ventes_comptoir", json::array({{{"id", "v1"}, {"version_enregistrement", 2}}})}}}};
}

std::string connecter(const Banc& banc) {
  return requete(banc.port, "POST", "/api/wifi/login",
                 essai::corps_connexion(banc.port, "g", "p").dump())
      .json()
      .value("token", "");
}

TEST(FichierEtat, RedemarrageRestaureSessionsOperationsRevisionEtChangements) {
  Banc banc;
  banc.demarrer(snapshot_essai());
  const std::string garde = connecter(banc), partie = connecter(banc), expiree = connecter(banc);
  // (expired in memory before the logout writes the file: an accepted change itself only adds a
  // line to the journal)
  banc.runtime->avec_etat(
      [&](WifiState& e) { e.sessions[2]["expire_le_ms"] = banc.horloge->load(); });
  requete(banc.port, "POST", "/api/wifi/logout", "", partie);
  const json m{{"type", "upsert"},
               {"table", "ventes_comptoir"},
               {"op_uuid", "o1"},
               {"base_version", 2},
               {"record", {{"id", "v1"}, {"montant", 7}}}};
  auto accepte = requete(banc.port, "POST", "/api/wifi/mutate", m.dump(), garde);
  ASSERT_EQ(accepte.code, 200);
  const auto revision = accepte.json()["revision"].get<std::uint64_t>();
  banc.runtime->arreter();

  // The host restarts: a new runtime, the same folder, and the main device's old copy.
  banc.creer();
  auto doc = banc.demarrer(snapshot_essai());
  EXPECT_EQ(doc["revision"], revision);  // the stored revision is larger than 1 + 1
  ASSERT_EQ(doc["sessions"].size(), 1u);
  EXPECT_EQ(doc["sessions"][0]["token"], garde);
  // Its channel's keys were in memory only: the phone is told so, signs in again, and finds
  // its change.
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", garde).json()["erreur"],
            kCanalPerdu);
  const std::string reprise = connecter(banc);
  auto copie = requete(banc.port, "GET", "/api/wifi/snapshot", "", reprise).json();
  EXPECT_EQ(copie["tables"]["ventes_comptoir"][0]["montant"],
            7);  // the pending change is laid over
  EXPECT_EQ(requete(banc.port, "POST", "/api/wifi/mutate", m.dump(), reprise).json()["idempotent"],
            true);
  auto pull = json::parse(banc.runtime->tirer_mutations());
  ASSERT_EQ(pull["mutations"].size(), 1u);
  EXPECT_EQ(pull["mutations"][0]["record"]["montant"], 7);
  EXPECT_EQ(pull["mutations"][0]["utilisateur"], "g");

  // Once the main device confirmed it stored them, a further restart does not hand the
  // change over again.
  banc.runtime->tirer_mutations(pull["jeton_tirage"].get<std::string>());
  banc.runtime->arreter();
  banc.creer();
  banc.demarrer(snapshot_essai());
  EXPECT_EQ(json::parse(banc.runtime->tirer_mutations())["mutations"], json::array());
}

TEST(FichierEtat, EcritAuxEvenementsPrevus) {
  Banc banc;
  banc.demarrer(snapshot_essai());
  const auto fichier = dossier_fichier_etat(banc.dossier.chemin, talmeo::kIdentifiantPaquet);
  auto lu = [&] { return lire_fichier_etat(fichier).value_or(json()); };
  EXPECT_EQ(lu(), json());  // a start and a merge write nothing
  const std::string jeton = connecter(banc);
  EXPECT_EQ(lu()["sessions"].size(), 1u);
  banc.runtime->revoquer_session(jeton);
  EXPECT_EQ(lu()["sessions"][0]["revoquee"], true);
  EXPECT_EQ(lu()["applied_op_uuids"], json::array());
  EXPECT_EQ(lu()["mutations_en_attente"], json::array());
  // Without a folder nothing is written and nothing fails.
  OptionsWifi o;
  o.dossier_base = [] { return std::optional<std::filesystem::path>(); };
  o.sondes = {};
  WifiRuntime sans(std::move(o));
  EXPECT_TRUE(sans.demarrer(essai::port_libre(), "{}").ok);
  sans.revoquer_session("x");
}

// --- The server's account and invitation changes across a restart ----------------------------

// What the main device publishes until it has pulled: "neo" at its first access, invited by
// "111111"; "222222" reserved later, "333333" presented later.
json publication_equipe() {
  return {{"comptes", json::array({{{"id", "c1"},
                                    {"identifiant", "g"},
                                    {"role", "gestionnaire"},
                                    {"actif", true},
                                    {"pin_hash_hex", "p"}},
                                   {{"id", "c5"},
                                    {"identifiant", "neo"},
                                    {"role", "operateur"},
                                    {"actif", true},
                                    {"premier_acces", true},
                                    {"sel_hex", "sel-0"},
                                    {"pin_hash_hex", "p5"},
                                    {"mot_de_passe_hash_hex", "m5"}}})},
          {"invitations",
           json::array({{{"code", "111111"}, {"statut", "active"}, {"collaborateur_id", "c5"}},
                        {{"code", "222222"}, {"statut", "active"}, {"collaborateur_id", "c5"}},
                        {{"code", "333333"}, {"statut", "active"}, {"collaborateur_id", "c5"}}})}};
}

essai::ReponseBrute poster(const Banc& banc, const std::string& chemin, const json& corps) {
  return requete(banc.port, "POST", chemin, corps.dump());
}

// The new salt and digests of "neo"'s first access (hexadecimal, as a phone computes them).
const std::string kSel1(32, '1'), kP9(64, '9'), kM9(64, 'e');

// The first access of "neo", answering a fresh challenge.
json premier_acces(const Banc& banc) {
  json corps = essai::corps_connexion(banc.port, "neo", "p5", "m5");
  corps.update({{"code_invite", "111111"},
                {"nouveau_sel_hex", kSel1},
                {"nouveau_pin_hash_hex", kP9},
                {"nouveau_mdp_hash_hex", kM9}});
  return corps;
}

void redemarrer(Banc& banc, const json& publication) {
  banc.runtime->arreter();
  banc.creer();
  banc.demarrer(publication);
}

TEST(FichierEtat, ChangementsAcceptesRemisAuPremierTirageSansRedemarrerLePartage) {
  Banc banc;
  banc.demarrer(snapshot_essai());
  const std::string jeton = connecter(banc);
  const json m{{"type", "upsert"},
               {"table", "ventes_comptoir"},
               {"op_uuid", "o1"},
               {"record", {{"id", "n1"}, {"montant", 7}}}};
  ASSERT_EQ(requete(banc.port, "POST", "/api/wifi/mutate", m.dump(), jeton).code, 200);
  banc.runtime->arreter();
  // The main device restarts and pulls before (or without) starting the sharing again: the
  // phone was told "ok", the change is handed over once.
  banc.creer();
  auto pull = json::parse(banc.runtime->tirer_mutations());
  ASSERT_EQ(pull["mutations"].size(), 1u);
  EXPECT_EQ(pull["mutations"][0]["op_uuid"], "o1");
  const std::string accuse = pull["jeton_tirage"];
  EXPECT_EQ(json::parse(banc.runtime->tirer_mutations(accuse))["mutations"], json::array());
  banc.demarrer(snapshot_essai());
  EXPECT_EQ(json::parse(banc.runtime->tirer_mutations())["mutations"], json::array());
}

// An accepted change costs one line appended to the journal beside the state file, never the
// whole file rewritten; a restart reads both (a line cut short by a power cut is skipped), and
// the next whole write takes the journal's place.
TEST(FichierEtat, ChangementsAcceptesAjoutesAuJournal) {
  Banc banc;
  banc.demarrer(snapshot_essai());
  const std::string jeton = connecter(banc);
  const auto dossier = dossier_fichier_etat(banc.dossier.chemin, talmeo::kIdentifiantPaquet);
  auto lire = [](const std::filesystem::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string("(absent)");
  };
  const auto fichier = dossier / std::string(kNomFichierEtat);
  const auto journal = dossier / std::string(kNomJournalEtat);
  const std::string avant = lire(fichier);
  for (const char* op : {"o1", "o2"}) {
    const json m{{"type", "upsert"},
                 {"table", "ventes_comptoir"},
                 {"op_uuid", op},
                 {"record", {{"id", std::string("n-") + op}, {"montant", 7}}}};
    ASSERT_EQ(requete(banc.port, "POST", "/api/wifi/mutate", m.dump(), jeton).code, 200);
  }
  EXPECT_EQ(lire(fichier), avant);
  const std::string lignes = lire(journal);
  EXPECT_EQ(std::count(lignes.begin(), lignes.end(), '\n'), 2) << lignes;
  std::ofstream(journal, std::ios::binary | std::ios::app) << R"({"op_uuid":"o3","type":"ups)";

  auto ops = [](const json& tirage) {
    std::vector<std::string> r;
    for (const auto& m : tirage["mutations"]) r.push_back(m["op_uuid"]);
    return r;
  };
  const std::vector<std::string> attendus{"o1", "o2"};
  banc.runtime->arreter();
  banc.creer();
  EXPECT_EQ(ops(json::parse(banc.runtime->tirer_mutations())), attendus);
  EXPECT_EQ(lire(journal), "(absent)");  // written whole at the pull
  // Not confirmed before another restart: handed over again, each once.
  banc.runtime->arreter();
  banc.creer();
  EXPECT_EQ(ops(json::parse(banc.runtime->tirer_mutations())), attendus);
}

// The pull is two-phase: the host hands its changes over until the page says, at a later
// pull, that it stored them; a restart in between hands them over again, once.
TEST(FichierEtat, TirageRemisJusquaConfirmationMemeApresRedemarrage) {
  Banc banc;
  banc.demarrer(snapshot_essai());
  std::string jeton = connecter(banc);
  auto changer = [&](const std::string& op, const std::string& id) {
    const json m{{"type", "upsert"},
                 {"table", "ventes_comptoir"},
                 {"op_uuid", op},
                 {"record", {{"id", id}, {"montant", 7}}}};
    ASSERT_EQ(requete(banc.port, "POST", "/api/wifi/mutate", m.dump(), jeton).code, 200);
  };
  auto ops = [](const json& tirage) {
    std::vector<std::string> r;
    for (const auto& m : tirage["mutations"]) r.push_back(m["op_uuid"]);
    return r;
  };
  changer("o1", "n1");
  const json premier = json::parse(banc.runtime->tirer_mutations());
  ASSERT_EQ(ops(premier), std::vector<std::string>{"o1"});
  const std::string j1 = premier["jeton_tirage"];
  ASSERT_FALSE(j1.empty());

  // The page could not store it (storage full, or the program ended): no confirmation; the
  // host restarts; the batch comes back, followed by what was accepted since.
  changer("o2", "n2");
  banc.runtime->arreter();
  banc.creer();
  banc.demarrer(snapshot_essai());
  jeton = connecter(banc);  // the channel's keys do not survive the host
  changer("o3", "n3");
  const json repris = json::parse(banc.runtime->tirer_mutations("jeton-inconnu"));
  EXPECT_EQ(ops(repris), (std::vector<std::string>{"o1", "o2", "o3"}));
  const std::string j2 = repris["jeton_tirage"];
  EXPECT_NE(j2, j1);
  // Pulled again without a confirmation: the same batch under the same name.
  const json encore = json::parse(banc.runtime->tirer_mutations(j1));
  EXPECT_EQ(ops(encore), ops(repris));
  EXPECT_EQ(encore["jeton_tirage"], j2);

  // Confirmed: forgotten, and a restart hands nothing over again.
  const json vide = json::parse(banc.runtime->tirer_mutations(j2));
  EXPECT_EQ(vide["mutations"], json::array());
  EXPECT_EQ(vide["jeton_tirage"], "");
  banc.runtime->arreter();
  banc.creer();
  banc.demarrer(snapshot_essai());
  EXPECT_EQ(json::parse(banc.runtime->tirer_mutations())["mutations"], json::array());
}

TEST(FichierEtat, PremierAccesEtInvitationConsommeeSurviventAuRedemarrage) {
  Banc banc;
  banc.demarrer(publication_equipe());
  ASSERT_EQ(poster(banc, "/api/wifi/login", premier_acces(banc)).code, 200);

  // The host stops before the pull; the main device still publishes the old account.
  redemarrer(banc, publication_equipe());
  auto sel = requete(banc.port, "GET", "/api/wifi/salt?identifiant=neo").json();
  EXPECT_EQ(sel["sel_hex"], kSel1);
  EXPECT_EQ(sel["premier_acces"], false);
  EXPECT_EQ(poster(banc, "/api/wifi/login", essai::corps_connexion(banc.port, "neo", "p5", "m5"))
                .json()["erreur"],
            "Code PIN ou mot de passe incorrect.");
  EXPECT_EQ(
      poster(banc, "/api/wifi/login", essai::corps_connexion(banc.port, "neo", kP9, kM9)).code,
      200);
  EXPECT_EQ(poster(banc, "/api/wifi/rejoindre", {{"code", "111111"}}).json()["erreur"],
            "Cette invitation a déjà été utilisée.");
  // Neither a publication nor a start while running puts the old credentials back.
  banc.runtime->maj_snapshot(publication_equipe().dump());
  banc.demarrer(publication_equipe());
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=neo").json()["sel_hex"], kSel1);

  // The pull hands back only what the server changed: the credentials of that account and
  // the status of that invitation, to be merged field by field.
  auto pull = json::parse(banc.runtime->tirer_mutations());
  const json neo = publication_equipe()["comptes"][1];
  EXPECT_EQ(pull["comptes_maj"],
            json::array({{{"id", neo["id"]},
                          {"identifiant", "neo"},
                          {"premier_acces", false},
                          {"acces_modifie_le", horodatage_iso(banc.horloge->load())},
                          {"sel_hex", kSel1},
                          {"pin_hash_hex", kP9},
                          {"mot_de_passe_hash_hex", kM9}}}));
  EXPECT_EQ(pull["invitations_maj"], json::array({{{"code", "111111"}, {"statut", "consommee"}}}));

  // Once confirmed stored, a further restart hands nothing over again and the publication
  // rules.
  banc.runtime->tirer_mutations(pull["jeton_tirage"].get<std::string>());
  redemarrer(banc, publication_equipe());
  pull = json::parse(banc.runtime->tirer_mutations());
  EXPECT_EQ(pull["comptes_maj"], nullptr);
  EXPECT_EQ(pull["invitations_maj"], nullptr);
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=neo").json()["premier_acces"],
            true);
  EXPECT_EQ(poster(banc, "/api/wifi/rejoindre", {{"code", "111111"}}).code, 200);
}

TEST(FichierEtat, ChangementsDuServeurPosesSurLaPublicationSuivante) {
  Banc banc;
  banc.demarrer(publication_equipe());
  ASSERT_EQ(poster(banc, "/api/wifi/login", premier_acces(banc)).code, 200);
  // Presenting a code writes the file itself (no sign-in follows here).
  ASSERT_EQ(poster(banc, "/api/wifi/rejoindre", {{"code", "222222"}}).code, 200);
  ASSERT_EQ(poster(banc, "/api/wifi/rejoindre", {{"code", "333333"}}).code, 200);

  // Meanwhile the owner revoked "g", added an account and closed "222222" by hand.
  json publication = publication_equipe();
  publication["comptes"][0]["actif"] = false;
  publication["comptes"].push_back(
      {{"id", "c7"}, {"identifiant", "eva"}, {"actif", true}, {"pin_hash_hex", "p7"}});
  publication["invitations"][1]["statut"] = "consommee";
  redemarrer(banc, publication);

  // Only what the server changed is handed back: nothing of the owner's is undone.
  auto pull = json::parse(banc.runtime->tirer_mutations());
  ASSERT_EQ(pull["comptes_maj"].size(), 1u);
  EXPECT_EQ(pull["comptes_maj"][0]["identifiant"], "neo");
  EXPECT_EQ(pull["comptes_maj"][0]["pin_hash_hex"], kP9);
  EXPECT_FALSE(pull["comptes_maj"][0].contains("actif"));
  std::vector<std::string> statuts;
  for (const auto& i : pull["invitations_maj"]) statuts.push_back(i["statut"]);
  EXPECT_EQ(statuts, (std::vector<std::string>{"consommee", "reservee", "reservee"}));
  // The server's copy follows the owner too: "g" is revoked there at once.
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=g").code, 403);
}

TEST(FichierEtat, AncienFichierSansChangementsDuServeur) {
  Banc banc;
  ASSERT_TRUE(
      ecrire_fichier_etat(dossier_fichier_etat(banc.dossier.chemin, talmeo::kIdentifiantPaquet),
                          json{{"sessions", json::array()},
                               {"applied_op_uuids", {"o1"}},
                               {"revision", 9},
                               {"mutations_en_attente", json::array()}}));
  EXPECT_EQ(banc.demarrer(publication_equipe())["revision"], 9);
  auto pull = json::parse(banc.runtime->tirer_mutations());
  EXPECT_EQ(pull["comptes_maj"], nullptr);
  EXPECT_EQ(pull["invitations_maj"], nullptr);
  // And what the server now writes is still read by the older rules (same keys, same types).
  ASSERT_EQ(poster(banc, "/api/wifi/login", premier_acces(banc)).code, 200);
  auto fichier =
      lire_fichier_etat(dossier_fichier_etat(banc.dossier.chemin, talmeo::kIdentifiantPaquet))
          .value_or(json());
  EXPECT_TRUE(fichier["sessions"].is_array() && fichier["applied_op_uuids"] == json({"o1"}) &&
              fichier["revision"] == 9 && fichier["mutations_en_attente"] == json::array());
}

}  // namespace
}  // namespace talmeo::collaboration
