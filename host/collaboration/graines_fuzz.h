// Seed inputs of the API fuzzing harnesses, written from the table of steps (scenario_fuzz.h):
// a harness started with TALMEO_FUZZ_GRAINES=<folder> writes its seeds there and stops
// (tools/fuzz_court.sh does so before each run). Every route has seeds for its success and for
// each refusal worth reaching; the scenarios sign in and change PINs with the proofs the player
// computes, and send several changes that meet each other's identities.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collaboration/scenario_fuzz.h"

namespace talmeo::collaboration::fuzz {

using Graines = std::vector<std::pair<std::string, std::string>>;  // file name, bytes

// One step of a scenario: the step's number from the table, its settings, its body.
inline std::string etape(std::string_view nom, std::uint8_t reglage, std::string_view corps = "") {
  // Byte 0 is numero_etape's result cast to char and byte 1 is the settings; the body follows
  // verbatim with no length, so the step ends only at the next separator.
  std::string e(1, static_cast<char>(numero_etape(nom)));
  e += static_cast<char>(reglage);
  e.append(corps);
  return e;
}

// Puts kSeparateur only between steps, never before the first or after the last; an empty list
// gives an empty string. connexion and changement_acces already contain a separator, so they can
// be used like single steps here.
inline std::string scenario(std::initializer_list<std::string> etapes) {
  std::string s;
  for (const auto& e : etapes) {
    if (!s.empty()) s += kSeparateur;
    s += e;
  }
  return s;
}

// Builds the JSON by concatenation, so op, id, base and table go in unescaped and must not hold
// quotes or backslashes. The record always carries montant 12 and a non-ASCII note. For example,
// upsert("m1", "v1", "op-v1") gives
// {"type":"upsert","table":"ventes_comptoir","op_uuid":"m1","record":{"id":"v1","montant":12,"note":"é"},"base_op_uuid":"op-v1"}.
inline std::string upsert(std::string_view op, std::string_view id, std::string_view base = "",
                          std::string_view extra = "", std::string_view table = "ventes_comptoir") {
  std::string m = R"({"type":"upsert","table":")" + std::string(table) + R"(","op_uuid":")" +
                  std::string(op) + R"(","record":{"id":")" + std::string(id) +
                  R"(","montant":12,"note":"é"})";
  // When base is empty, the key is left out entirely rather than sent as an empty string.
  if (!base.empty()) m += R"(,"base_op_uuid":")" + std::string(base) + '"';
  // extra is inserted raw just before the last brace, so it must start with a comma, as
  // R"(,"base_version":4)" does.
  return m + std::string(extra) + "}";
}

// Same rules as upsert, for a delete that is always on ventes_comptoir; the id sits at the top
// level, with no record.
inline std::string effacer(std::string_view op, std::string_view id, std::string_view base = "",
                           std::string_view extra = "") {
  std::string m = R"({"type":"delete","table":"ventes_comptoir","op_uuid":")" + std::string(op) +
                  R"(","id":")" + std::string(id) + '"';
  if (!base.empty()) m += R"(,"base_op_uuid":")" + std::string(base) + '"';
  return m + std::string(extra) + "}";
}

// Sign-in of an account by key exchange, filled in by the player: the share (spoilt by the same
// settings) with the challenge, then the sealed sign-in.
inline std::string connexion(std::string_view identifiant, std::uint8_t reglage = 0,
                             std::string_view extra = "") {
  // The challenge step gets only the bits of reglage inside kPart; the login step gets all of
  // them. With reglage 0, both get 0.
  constexpr std::uint8_t kPart =
      reglage::kAutreAdresse | reglage::kPreuvePinFausse | reglage::kPreuveMdpFausse;
  // The login body's closing brace comes after extra, so extra must begin with a comma, like
  // premier_acces or the code_invite text in the invitations scenario.
  return etape("defi", reglage & kPart,
               R"({"identifiant":")" + std::string(identifiant) + R"("})") +
         kSeparateur +
         etape("login", reglage,
               R"({"identifiant":")" + std::string(identifiant) +
                   R"(","device_label":"Téléphone")" + std::string(extra) + "}");
}

// New access data; the player adds the current digests.
inline std::string nouveaux_acces(bool avec_mdp) {
  // The salt field takes the first 32 characters of empreinte_modele's result, while the PIN
  // digest is used whole. The player adds the current digests; they are not built here.
  std::string c = R"({"nouveau_sel_hex":")" + empreinte_modele("nouveau-sel").substr(0, 32) +
                  R"(","nouveau_pin_hash_hex":")" + empreinte_modele("nouveau-pin") + '"';
  // Only avec_mdp adds a new password digest, so changement_acces(…, false) sends a new salt and
  // PIN digest alone.
  if (avec_mdp) c += R"(,"nouveau_mdp_hash_hex":")" + empreinte_modele("nouveau-mdp") + '"';
  return c + "}";
}

inline std::string changement_acces(std::string_view identifiant, bool avec_mdp,
                                    std::uint8_t reglage = 0) {
  // The challenge here keeps only kAutreAdresse from reglage, while changer-acces receives every
  // setting.
  return etape("defi", reglage & reglage::kAutreAdresse,
               R"({"identifiant":")" + std::string(identifiant) + R"("})") +
         kSeparateur + etape("changer-acces", reglage, nouveaux_acces(avec_mdp));
}

// Each pair is a file name and its bytes. ecrire_graines_si_demande uses the names as plain file
// names in one folder, so they must stay unique and contain no path separators.
inline Graines graines_scenarios() {
  using namespace reglage;
  // Starts with a comma because it is passed as connexion's extra. It gives a first sign-in new
  // access data and an invitation code in one body.
  const std::string premier_acces =
      R"(,"nouveau_sel_hex":"00112233445566778899aabbccddeeff","nouveau_pin_hash_hex":")" +
      empreinte_modele("premier-pin") + R"(","nouveau_mdp_hash_hex":")" +
      empreinte_modele("premier-mdp") + R"(","code_invite":"111111")";
  // Bodies of salt steps are query strings, not JSON. kBrut steps carry text such as "[1,2" or "{"
  // that is not complete JSON. Identifiers appear with surrounding spaces, in different cases and
  // with accents, and op_uuid values are repeated across steps.
  return {
      {"lecture-sans-session",
       scenario({etape("info", 0), etape("salt", 0, "identifiant=+GERANT+"),
                 etape("salt", 0, "identifiant=%C3%89LISE"), etape("salt", 0, "identifiant=ancien"),
                 etape("salt", 0, "identifiant=patron"), etape("salt", 0, "identifiant=personne"),
                 etape("snapshot", kSansJeton), etape("logout", kSansJeton)})},
      // Sign-in, then changes that meet: on a row with an identity, on the change just made,
      // on a row from before identities, a creation, a replay.
      {"connexion-puis-changements",
       scenario({connexion(" Gerant "), etape("mutate", 0, upsert("m1", "v1", "op-v1")),
                 etape("mutate", 0, upsert("m2", "v1", "op-v1")),
                 etape("mutate", 0, upsert("m3", "v1", "m1", R"(,"base_version":4)")),
                 etape("mutate", 0, effacer("m4", "v1", "m1")),
                 etape("mutate", 0, effacer("m5", "v1", "m3")),
                 // the row from before identities: judged by its version, never by an identity
                 etape("mutate", 0, upsert("m6a", "v2", "x")),
                 etape("mutate", 0, upsert("m6b", "v2")),
                 etape("mutate", 0, upsert("m6c", "v2", "", R"(,"base_version":1)")),
                 etape("mutate", 0, upsert("m6", "v2", "", R"(,"base_version":2)")),
                 etape("mutate", 0, upsert("m7", "v2", "", R"(,"base_version":2)")),
                 etape("mutate", 0, effacer("m8", "v2", "m6")),
                 etape("mutate", 0, upsert("m9", "n1")), etape("mutate", 0, upsert("m9", "n1")),
                 etape("mutate", 0, upsert("m10", "n1")), etape("snapshot", 0),
                 etape("snapshot", kGzip, "gzip, br"), etape("snapshot", kEtiquette),
                 // pulled, not stored by the main device, pulled again, then confirmed
                 etape("tirage", 0), etape("tirage", 1), etape("mutate", 0, upsert("m11", "n2")),
                 etape("tirage", 1), etape("tirage", 0), etape("tirage", 0),
                 etape("snapshot", kEtiquette)})},
      {"changements-refuses",
       scenario(
           {etape("mutate", kJetonLecteur, upsert("r1", "v1", "op-v1")),
            etape("mutate", kJetonOperateur, effacer("r2", "v1", "op-v1")),
            etape("mutate", kJetonOperateur, upsert("r3", "v1", "op-v1")),
            etape("mutate", 0, R"({"type":"upsert","op_uuid":"r4"})"),
            etape("mutate", 0, upsert("r5", "c1", "", "", "comptes_locaux")),
            etape("mutate", 0, R"({"type":"vider","table":"ventes_comptoir","op_uuid":"r6"})"),
            etape("mutate", 0, R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"r7"})"),
            etape("mutate", 0,
                  R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"r8","record":{}})"),
            etape("mutate", 0,
                  R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"r9",)"
                  R"("record":{"id":"x","l":[1]}})"),
            etape("mutate", 0, R"({"type":"delete","table":"ventes_comptoir","op_uuid":"r10"})"),
            etape("mutate", 0, upsert("op-deja", "v1")),
            etape("mutate", 0, upsert("r11", "v9", "op-v9")),
            etape("mutate", 0, upsert("r12", "v9", "op-v9", R"(,"force":true)")),
            etape("mutate", 0, upsert("r13", "gone", "", R"(,"base_version":1)")),
            etape("mutate", 0, effacer("r14", "v3", "op-v3a")),
            etape("mutate", 0, upsert("r15", "v3", "op-v3a")),
            etape("mutate", 0, upsert("r16", "p1", "", "", "suivi_patients")),
            etape("mutate", 0, effacer("r17", "absent")), etape("mutate", kBrut, "[1,2")})},
      // Refusals spread over two devices, so that neither is made to wait.
      {"connexions-refusees",
       scenario({connexion("gerant", kPreuvePinFausse), connexion("gerant", kPreuveMdpFausse),
                 connexion("gerant", kDefiDuCorps), connexion("personne", kAutreAdresse),
                 connexion("sanspin", kAutreAdresse),
                 etape("login", kBrut, R"({"identifiant":"gerant","pin_hash_hex":"ab"})"),
                 etape("defi", 0, R"({"identifiant":"ancien"})"),
                 etape("defi", 0, R"({"identifiant":"patron"})"),
                 etape("login", kBrut, R"({"identifiant":"ancien"})"),
                 etape("login", kBrut, R"({"identifiant":"patron"})"),
                 // a challenge answered from another device, for another account, too late
                 etape("defi", 0, R"({"identifiant":"opera"})"),
                 etape("login", kAutreAdresse, R"({"identifiant":"opera"})"),
                 etape("login", 0, R"({"identifiant":"gerant"})"),
                 etape("defi", kAutreAdresse, R"({"identifiant":"opera"})"),
                 etape("attente", 0, "61000"),
                 etape("login", kAutreAdresse, R"({"identifiant":"opera"})"), connexion("opera"),
                 etape("mutate", 0, upsert("o1", "s1", "op-s1", "", "stock_medicaments"))})},
      {"tentatives-bornees",
       scenario({connexion("opera", kPreuvePinFausse), connexion("opera", kPreuvePinFausse),
                 connexion("opera", kPreuvePinFausse), connexion("opera", kPreuvePinFausse),
                 connexion("opera", kPreuvePinFausse), connexion("opera", kPreuvePinFausse),
                 etape("salt", 0, "identifiant=x"), etape("rejoindre", 0, R"({"code":"0"})"),
                 etape("attente", 0, "900000"), connexion("opera")})},
      {"premier-acces",
       scenario({connexion("nouveau"), connexion("nouveau", 0, premier_acces),
                 etape("mutate", 0, upsert("p1", "v1", "op-v1")), etape("tirage", 0),
                 changement_acces("nouveau", true), connexion("nouveau")})},
      // The PIN changes, then the old proofs no longer open and the new ones do.
      {"changement-acces",
       scenario({connexion("gerant"), changement_acces("gerant", true), connexion("gerant"),
                 etape("mutate", 0, upsert("a1", "v1", "op-v1")), etape("tirage", 0),
                 connexion("Élise"), changement_acces("élise", true),
                 etape("mutate", 0, upsert("a2", "v1", "a1")), connexion("opera"),
                 changement_acces("opera", false), changement_acces("opera", true)})},
      {"changement-acces-refuse",
       scenario({changement_acces("gerant", true, kSansJeton),
                 changement_acces("gerant", true, kPreuvePinFausse),
                 changement_acces("gerant", true, kPreuveMdpFausse),
                 changement_acces("gerant", true, kDefiDuCorps), changement_acces("gerant", false),
                 changement_acces("gerant", true, kNonMasque), changement_acces("opera", true),
                 etape("defi", 0, R"({"identifiant":"gerant"})"),
                 etape("changer-acces", 0,
                       R"({"nouveau_sel_hex":"XYZ","nouveau_pin_hash_hex":")" +
                           empreinte_modele("x") + R"("})"),
                 changement_acces("gerant", true, kAutreAdresse),
                 changement_acces("opera", false, kJetonOperateur),
                 etape("defi", 0, R"({"identifiant":"opera"})"),
                 etape("changer-acces", kJetonOperateur | kPreuvePinFausse, nouveaux_acces(false)),
                 etape("snapshot", 0)})},
      // Values the main device's rules refuse, and values they take.
      {"regles-des-champs",
       scenario(
           {etape(
                "mutate", 0,
                R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"g1","record":{"id":"r-g1","quantite":2.5}})"),
            etape(
                "mutate", 0,
                R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"g2","record":{"id":"r-g2","quantite":"3"}})"),
            etape(
                "mutate", 0,
                R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"g3","record":{"id":"r-g3","quantite":3,"taux":"2,5"}})"),
            etape(
                "mutate", 0,
                R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"g4","record":{"id":"r-g4","taux":"2.5","montant":""}})"),
            etape(
                "mutate", 0,
                R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"g5","record":{"id":"r-g5","montant":"abc"}})"),
            etape(
                "mutate", 0,
                R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"g6","record":{"id":"r-g6","rembourse":"oui"}})"),
            etape(
                "mutate", 0,
                R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"g7","record":{"id":"r-g7","rembourse":"true","taux":1e3}})"),
            etape(
                "mutate", 0,
                R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"g8","record":{"id":"r-g8","rembourse":false,"quantite":null}})"),
            etape(
                "mutate", 0,
                R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"g9","record":{"id":"r-g9","quantite":"-7","montant":-1.5}})"),
            etape(
                "mutate", 0,
                R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"g10","record":{"id":"r-g10","quantite":true}})"),
            etape("publication", 0,
                  R"({"regles_champs":{"ventes_comptoir":{"x":{"type":"entier"}}}})"),
            etape(
                "mutate", 0,
                R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"g11","record":{"id":"r-g11","x":"1.0"}})"),
            etape(
                "mutate", 0,
                R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"g12","record":{"id":"r-g12","x":"12"}})")})},
      {"invitations", scenario({etape("rejoindre", 0, R"({"code":" 111111 "})"),
                                etape("rejoindre", 0, R"({"code":"222222"})"),
                                etape("rejoindre", 0, R"({"code":"333333"})"),
                                etape("rejoindre", 0, R"({"code":"444444"})"),
                                etape("rejoindre", 0, R"({"code":"555555"})"),
                                etape("rejoindre", 0, R"({"code":"999999"})"),
                                etape("rejoindre", 0, R"({"code":"111111"})"), etape("tirage", 0),
                                connexion("opera", 0, R"(,"code_invite":"333333")")})},
      {"sessions",
       scenario({etape("logout", 0), etape("mutate", 0, upsert("s1", "v1", "op-v1")),
                 etape("snapshot", kJetonOperateur), etape("attente", 0, "300001"),
                 etape("snapshot", kJetonLecteur), etape("snapshot", kJetonLecteur),
                 connexion("gerant"), etape("attente", 0, "86400001"), etape("snapshot", 0),
                 etape("snapshot", kSansJeton), etape("logout", 0), etape("logout", 0)})},
      // The main device publishes, sends only what changed, pulls; a restart reads the file.
      {"appareil-maitre",
       scenario(
           {etape("mutate", 0, upsert("q1", "v1", "op-v1")),
            etape("publication", 0,
                  R"({"app_nom":"T","structure":{"nomOrganisme":"P"},"comptes":[)"
                  R"({"id":"c1","identifiant":"gerant","role":"gestionnaire","actif":true,)"
                  R"("pin_hash_hex":")" +
                      empreinte_modele("pin-c1") +
                      R"("}],"invitations":[],"tables":{"ventes_comptoir":[)"
                      R"({"id":"v1","op_uuid":"op-v1","version_enregistrement":3}]},)"
                      R"("tombstones":[]})"),
            etape("snapshot", 0), etape("mutate", 0, upsert("q2", "v1", "q1")),
            etape("changements", 0,
                  R"({"changements":{"ventes_comptoir":{"poser":[{"id":"v5","op_uuid":"k"}],)"
                  R"("retirer":["v1"]},"stock_medicaments":{"retirer":["s1"]}}})"),
            etape("snapshot", 0), etape("tirage", 0),
            etape("restauration", 0,
                  R"({"sessions":[{"token":"jeton-gerant","compte_id":"c1",)"
                  R"("expire_le_ms":1700086400000}],"applied_op_uuids":["q1"],)"
                  R"("revision":90,"mutations_en_attente":[{"type":"upsert",)"
                  R"("table":"ventes_comptoir","record":{"id":"z"}}],"comptes_modifies":true})"),
            etape("mutate", 0, upsert("q1", "v1")), etape("publication", 0, "[]"),
            etape("changements", kBrut, "{")})},
  };
}

// Bodies for the harness that takes one request body the server's way (api_corps_fuzz.cpp):
// its first byte is a route's place among the HTTP routes of the table.
inline std::vector<const EtapeFuzz*> routes_http() {
  // Keeps the steps of kEtapes whose methode is not empty, in table order. A route's index in this
  // list is the first byte of every body seed, so adding or reordering HTTP steps in the table
  // changes which route an existing seed file reaches.
  std::vector<const EtapeFuzz*> r;
  for (const auto& e : kEtapes) {
    if (!e.methode.empty()) r.push_back(&e);
  }
  return r;
}

// niveaux opening characters, then as many closing ones: imbrique('[', ']', 3) gives "[[[]]]",
// which is 2 × niveaux bytes.
inline std::string imbrique(char ouvrant, char fermant, std::size_t niveaux) {
  return std::string(niveaux, ouvrant) + std::string(niveaux, fermant);
}

// For each HTTP route, this makes one seed with a plausible body, one nested exactly
// kProfondeurJsonMax deep and one nested a level deeper. mutate also gets a delete seed and two
// far deeper ones.
inline Graines graines_corps() {
  Graines g;
  const auto routes = routes_http();
  for (std::size_t i = 0; i < routes.size(); ++i) {
    // The route byte is static_cast<char>(i), so it names a distinct route only while the list
    // holds at most 256 routes.
    const std::string route(1, static_cast<char>(i));
    const std::string nom(routes[i]->nom);
    // Routes with no case in the switch keep this empty object as their plausible body.
    std::string corps = "{}";
    switch (routes[i]->etape) {
      case Etape::rejoindre:
        corps = R"({"code":"1"})";
        break;
      case Etape::defi:
      case Etape::login:
        // defi and login share one body that carries the fields of both routes.
        corps = R"({"identifiant":"g","defi":"d","preuve_pin":"p","device_label":"Tél"})";
        break;
      case Etape::changer_acces:
        corps = R"({"defi":"d","preuve_pin":"p","nouveau_sel_hex":"s"})";
        break;
      case Etape::mutate:
        // A valid upsert whose record nests arrays and objects a few levels, to reach the
        // nested-value handling with a mutation that can succeed.
        corps = R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"o","record":{"id":"b",)"
                R"("l":[[1,{"x":[2]}]]}})";
        // This extra delete seed goes into g before the route's main seed.
        g.emplace_back(nom + "-suppression",
                       route + R"({"type":"delete","table":"ventes_comptoir","op_uuid":"o2",)"
                               R"("id":"a","base_version":3})");
        break;
      default:
        break;
    }
    // The route byte comes first, then the body, matching how the harness reads its input.
    g.emplace_back(nom, route + corps);
    // At the parser's bound, and one level past it.
    g.emplace_back(nom + "-limite", route + imbrique('[', ']', kProfondeurJsonMax));
    g.emplace_back(nom + "-limite-plus-un", route + imbrique('[', ']', kProfondeurJsonMax + 1));
    if (routes[i]->etape == Etape::mutate) {
      // Far past the bound: a phone could send a hundred thousand levels (-max_len keeps
      // these below 70 000 bytes).
      g.emplace_back(nom + "-profond-tableaux", route + imbrique('[', ']', 34000));
      // The upsert prefix opens two braces: the outer object and the record.
      std::string objets = route + R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"p",)"
                                   R"("record":{"id":"a","x":)";
      // 6000 openings of 5 bytes each make 30 000 bytes. Then come the value 1 and 6000 closing
      // braces, and the final "}}" closes the record and the outer object, for about 36 000 bytes
      // in all.
      for (int n = 0; n < 6000; ++n) objets += R"({"a":)";
      objets += '1';
      objets += std::string(6000, '}');
      g.emplace_back(nom + "-profond-objets", objets + "}}");
    }
  }
  return g;
}

// Writes the seeds into the folder named by TALMEO_FUZZ_GRAINES and ends the process; nothing
// when the variable is not set.
inline void ecrire_graines_si_demande(const Graines& graines) {
  const char* dossier = std::getenv("TALMEO_FUZZ_GRAINES");
  // A variable set to an empty string counts as unset, and the harness goes on to fuzz normally.
  if (dossier == nullptr || *dossier == '\0') return;
  // Built through std::u8string, so the folder name's bytes are taken as UTF-8 rather than in the
  // narrow locale's encoding.
  const std::filesystem::path racine(
      std::u8string(dossier, dossier + std::char_traits<char>::length(dossier)));
  // Creates any missing parent folders and keeps an existing folder; files with the same names are
  // overwritten because they are opened with trunc.
  std::filesystem::create_directories(racine);
  for (const auto& [nom, octets] : graines) {
    std::ofstream f(racine / nom, std::ios::binary | std::ios::trunc);
    f.write(octets.data(), static_cast<std::streamsize>(octets.size()));
    // The first file that fails to open or write ends the process with status 1; the files already
    // written stay.
    if (!f) std::exit(1);
  }
  // Exits with 0 after the last seed, so in this mode the harness never goes on to fuzz.
  std::exit(0);
}

}  // namespace talmeo::collaboration::fuzz
