// Shared by the API fuzzing harnesses (never built into the program): the one table that
// numbers the steps an input can take, a model server state, and the player of a scenario,
// a chain of steps within one input, as a phone and the main device would interleave them.
//
// An input is a list of steps separated by the byte kSeparateur. A step is a byte that names it
// (its index in kEtapes, modulo the table's size), a byte of settings (Reglage), then its body:
// the request body (the query string for the salt route; a publication, changes or a state
// file for the main device's steps; a number of milliseconds for a wait).
//
// The player gives each sign-in and PIN change what a phone knowing the account's secrets would
// send: the challenge asked with its share of the key exchange keyed by the account's current
// digests, the sign-in's body sealed under the agreed key, and for a PIN change the current
// digests with the new ones; the settings choose what to corrupt.
// After each step it checks what must hold whatever the input (a change accepted over a stored
// row was based on that row's identity, a challenge serves once, a PIN change stores exactly the
// digests sent...) and aborts otherwise, so that libFuzzer reports it.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collaboration/canal_scelle.h"
#include "collaboration/client_canal_essai.h"
#include "collaboration/defis_connexion.h"
#include "collaboration/hmac_sha256.h"
#include "collaboration/texte.h"
#include "collaboration/wifi_api.h"
#include "collaboration/wifi_canal.h"
#include "commands.h"

namespace talmeo::collaboration::fuzz {

enum class Etape {
  info,
  salt,
  defi,
  login,
  changer_acces,
  rejoindre,
  snapshot,
  mutate,
  logout,
  publication,
  changements,
  tirage,
  restauration,
  attente,
};

struct EtapeFuzz {
  Etape etape;
  std::string_view nom;
  std::string_view methode;  // empty: a step of the main device, not an HTTP route
  std::string_view chemin;
};

// The steps, numbered by their place here: seeds name steps by `nom`, never by number, and are
// written from this table (see graines_fuzz.h), so adding a route here is all it takes.
inline constexpr std::array<EtapeFuzz, 14> kEtapes{{
    {Etape::info, "info", "GET", "/api/wifi/info"},
    {Etape::salt, "salt", "GET", "/api/wifi/salt"},
    {Etape::defi, "defi", "POST", "/api/wifi/defi"},
    {Etape::login, "login", "POST", "/api/wifi/login"},
    {Etape::changer_acces, "changer-acces", "POST", "/api/wifi/changer-acces"},
    {Etape::rejoindre, "rejoindre", "POST", "/api/wifi/rejoindre"},
    {Etape::snapshot, "snapshot", "GET", "/api/wifi/snapshot"},
    {Etape::mutate, "mutate", "POST", "/api/wifi/mutate"},
    {Etape::logout, "logout", "POST", "/api/wifi/logout"},
    {Etape::publication, "publication", "", ""},    // maj_snapshot_wifi
    {Etape::changements, "changements", "", ""},    // publier_changements_wifi
    {Etape::tirage, "tirage", "", ""},              // tirer_mutations_wifi
    {Etape::restauration, "restauration", "", ""},  // the state file read at a start
    {Etape::attente, "attente", "", ""},            // the clock moves on
}};

inline std::uint8_t numero_etape(std::string_view nom) {
  for (std::size_t i = 0; i < kEtapes.size(); ++i) {
    if (kEtapes[i].nom == nom) return static_cast<std::uint8_t>(i);
  }
  std::abort();  // a seed names a step the table does not have
}

inline constexpr char kSeparateur = '\x1e';
inline constexpr std::size_t kEtapesMax = 32;

// The settings byte of a step.
namespace reglage {
// Bits 0-1, the session token sent: the last one a sign-in gave (the manager's model session
// before any), the operator's, the reader's model session, or none.
inline constexpr std::uint8_t kJetonOperateur = 1, kJetonLecteur = 2, kSansJeton = 3;
inline constexpr std::uint8_t kAutreAdresse = 1 << 2;  // from a second device
// Challenge (its share), sign-in and PIN change: the challenge left as the body has it, the
// PIN or password digest spoilt.
inline constexpr std::uint8_t kDefiDuCorps = 1 << 3;
inline constexpr std::uint8_t kPreuvePinFausse = 1 << 4;
inline constexpr std::uint8_t kPreuveMdpFausse = 1 << 5;
// Sign-in: the body sent as it is, not sealed (the sealed part left empty).
inline constexpr std::uint8_t kNonMasque = 1 << 6;
// The body as it is, nothing filled in (any step).
inline constexpr std::uint8_t kBrut = 1 << 7;
// Snapshot: the body is the Accept-Encoding header (bit 3); the tag of the last answer is sent
// as If-None-Match (bit 4).
inline constexpr std::uint8_t kGzip = 1 << 3, kEtiquette = 1 << 4;
}  // namespace reglage

// Digests of the model's accounts: 64 lower-case hexadecimal characters, as the phones send.
inline std::string empreinte_modele(std::string_view graine) {
  return hmac_sha256_hex("modele-fuzz", graine);
}

inline constexpr std::int64_t kDebut = 1'700'000'000'000;

// Accounts of every kind (password or not, first access, inactive, owner without password,
// a capitalised identifier, no PIN digest at all), invitations in every status, module tables whose
// rows carry change identities (and one row from before identities, one id held twice), a table
// that is not a list, tombstones and sessions.
inline WifiState etat_modele() {
  WifiState e;
  auto compte = [](const char* id, const char* identifiant, const char* role, bool mdp) {
    json c{{"id", id},
           {"identifiant", identifiant},
           {"nom_complet", std::string("Nom ") + id},
           {"role", role},
           {"actif", true},
           {"sel_hex", empreinte_modele(std::string("sel-") + id).substr(0, 32)},
           {"pin_hash_hex", empreinte_modele(std::string("pin-") + id)}};
    if (mdp) c["mot_de_passe_hash_hex"] = empreinte_modele(std::string("mdp-") + id);
    return c;
  };
  e.comptes = json::array(
      {compte("c1", "gerant", "gestionnaire", true), compte("c2", "opera", "operateur", false),
       compte("c3", "lecteur", "lecteur", false), compte("c4", "nouveau", "operateur", false),
       compte("c5", "ancien", "operateur", false), compte("c6", "patron", "proprietaire", false),
       compte("c7", "Élise", "proprietaire", true), compte("c8", "sanspin", "operateur", false), 5,
       "x"});
  e.comptes[7].erase("pin_hash_hex");  // an empty digest must never open
  e.comptes[3]["premier_acces"] = true;
  e.comptes[4]["actif"] = false;
  e.invitations = json::parse(R"([
    {"code":"111111","statut":"active","collaborateur_id":"c4","expire_le_ms":1700000900000},
    {"code":"222222","statut":"active","identifiant":"OPERA","expire_le_ms":1600000000000},
    {"code":"333333","statut":"consommee","collaborateur_id":"c2"},
    {"code":"444444","statut":"annulee","collaborateur_id":"c2"},
    {"code":"555555","statut":"active","collaborateur_id":"c5"}, 3])");
  e.tables = TablesCopie::depuis_json(json::parse(R"({
    "ventes_comptoir":[
      {"id":"v1","op_uuid":"op-v1","version_enregistrement":3,"cree_le":"2026-01-01T00:00:00.000Z"},
      {"id":"v2","version_enregistrement":2},
      {"id":"v3","op_uuid":"op-v3a","version_enregistrement":1},
      {"id":"v3","op_uuid":"op-v3b","version_enregistrement":4}, 7],
    "stock_medicaments":[{"id":"s1","op_uuid":"op-s1","version_enregistrement":1}],
    "suivi_patients":"pas une liste",
    "comptes_locaux":[]})"));
  // The value rules the main device publishes with its copy.
  e.regles_champs = json::parse(R"({"ventes_comptoir":{
    "montant":{"type":"montant","libelle":"Montant"},"quantite":{"type":"entier","libelle":"Quantité"},
    "taux":{"type":"decimal","libelle":"Taux"},"rembourse":{"type":"booleen","libelle":"Remboursé"},
    "note":{"type":"texte","libelle":"Note"}}})");
  e.tombstones = json::parse(R"([{"table":"ventes_comptoir","id":"v9","deleted_at":"x"}, 1])");
  auto session = [](const char* jeton, const char* compte_id) {
    return json{{"token", jeton},
                {"compte_id", compte_id},
                {"expire_le_ms", kDebut + kDureeSession},
                {"derniere_activite_ms", kDebut}};
  };
  e.sessions = json::array({session("jeton-gerant", "c1"), session("jeton-opera", "c2"),
                            session("jeton-lecteur", "c3"), session("jeton-ancien", "c5"), 4});
  e.applied_op_uuids = {"op-deja"};
  return e;
}

[[noreturn]] inline void echec_invariant() { std::abort(); }

// Plays one input on a copy of the model.
class Scenario {
 public:
  explicit Scenario(const WifiState& modele) : etat_(modele) {}

  void jouer(std::string_view entree) {
    std::size_t n = 0;
    while (!entree.empty() && n++ < kEtapesMax) {
      const std::size_t fin = entree.find(kSeparateur);
      const std::string_view etape = entree.substr(0, fin);
      entree = fin == std::string_view::npos ? std::string_view() : entree.substr(fin + 1);
      if (etape.size() < 2) continue;
      maintenant_ += 1;
      jouer_etape(kEtapes[static_cast<std::uint8_t>(etape[0]) % kEtapes.size()],
                  static_cast<std::uint8_t>(etape[1]), std::string(etape.substr(2)));
    }
    json_compact(contenu_fichier_etat(etat_));
    json_compact(document_etat(etat_, true, maintenant_));
  }

 private:
  void jouer_etape(const EtapeFuzz& e, std::uint8_t reglage, std::string corps) {
    switch (e.etape) {
      case Etape::publication:
      case Etape::changements:
      case Etape::restauration:
        remis_.clear();  // the state file may bring another batch awaiting confirmation
        return appareil_maitre(e.etape, corps);
      case Etape::tirage:
        return tirer(reglage);
      case Etape::attente:
        // Up to two days: challenges (60 s), idle sessions (5 min) and whole days all pass.
        maintenant_ += static_cast<std::int64_t>(std::strtoull(corps.c_str(), nullptr, 10) %
                                                 (2 * kDureeSession));
        return;
      default:
        break;
    }
    Requete r;
    r.methode = std::string(e.methode);
    r.chemin = std::string(e.chemin);
    r.pair = (reglage & reglage::kAutreAdresse) ? "192.168.1.10" : "192.168.1.9";
    switch (reglage & 3) {
      case 0:
        r.jeton = jeton_;
        break;
      case reglage::kJetonOperateur:
        r.jeton = "jeton-opera";
        break;
      case reglage::kJetonLecteur:
        r.jeton = "jeton-lecteur";
        break;
      default:
        break;
    }
    const bool brut = reglage & reglage::kBrut;
    std::optional<std::string> voulu_pin, voulu_mdp;
    if (e.etape == Etape::salt) {
      r.requete = corps;
    } else if (e.etape == Etape::snapshot) {
      if (reglage & reglage::kGzip) r.accept_encoding = corps;
      if (reglage & reglage::kEtiquette) r.if_none_match = etiquette_;
    } else if (!brut && e.etape == Etape::defi) {
      corps = avec_part(reglage, std::move(corps));
    } else if (!brut && (e.etape == Etape::login || e.etape == Etape::changer_acces)) {
      corps = avec_preuves(e.etape, reglage, std::move(corps), voulu_pin, voulu_mdp);
    }
    r.corps = corps;

    const Avant avant = avant_mutation(e.etape, r);
    Reponse rep = servir(r);
    if (rep.finir) std::exchange(rep.finir, nullptr)(rep);
    if (rep.code == 304) {
      if (rep.taille() != 0) echec_invariant();
      return;
    }
    int code = rep.code;
    json reponse = json::parse(rep.corps_entier(), nullptr, false);
    if (e.etape == Etape::login && rep.type == "application/octet-stream") {
      // A sign-in whose exchange succeeded: the answer opens only with the agreed key.
      reponse = ouvrir_connexion(rep.corps_entier(), code);
    }
    if (trace_) {
      std::fprintf(stderr, "%-13s %d %s\n", std::string(e.nom).c_str(), code,
                   texte_de(reponse, "erreur").c_str());
    }
    if (!reponse.is_object() && !rep.partage) echec_invariant();  // every API answer is JSON
    for (const auto& [nom, valeur] : rep.entetes) {
      if (nom == "ETag") etiquette_ = valeur;
      if (nom == "Content-Encoding") verifier_gzip(r, rep.corps_entier());
    }
    switch (e.etape) {
      case Etape::defi:
        // The challenge, the server's share and the identifier, as the phone keeps them.
        if (rep.code == 200) {
          const json d = corps_objet(r);
          defi_ = texte_de(reponse, "defi");
          yb_ = texte_de(reponse, "yb");
          identifiant_defi_ = minuscules_unicode(rogner(texte_de(d, "identifiant")));
        }
        break;
      case Etape::login:
        if (code == 200) apres_connexion(r, reponse);
        break;
      case Etape::changer_acces:
        if (rep.code == 200) apres_changement(r, voulu_pin, voulu_mdp);
        break;
      case Etape::mutate:
        apres_mutation(avant, rep.code, reponse);
        break;
      default:
        break;
    }
  }

  // The server's way: the body parsed with the nesting bound before the lock, then the handler.
  Reponse servir(const Requete& r) {
    GestionnaireApi g = route_api(r.methode, r.chemin);
    if (g == nullptr) echec_invariant();
    std::optional<json> analyse = analyser_corps(r.corps);
    if (!analyse) return refus_corps_imbrique(r.chemin);
    return g(etat_, r, ContexteApi{maintenant_, [](const WifiState&) {}, &*analyse});
  }

  // A pull, confirming the batch the last one handed over (bit 0 of the settings: the main
  // device did not store it). A batch not confirmed is handed over again, whole.
  void tirer(std::uint8_t reglage) {
    const bool confirme = !(reglage & 1);
    const json t = tirer_mutations(etat_, maintenant_, confirme ? accuse_ : std::string());
    if (!etat_.mutations_en_attente.empty()) echec_invariant();
    std::vector<std::string> remis;
    for (const auto& m : t.value("mutations", json::array()))
      remis.push_back(texte_de(m, "op_uuid"));
    if (!confirme) {
      for (const auto& op : remis_) {
        if (std::find(remis.begin(), remis.end(), op) == remis.end()) echec_invariant();
      }
    }
    accuse_ = texte_de(t, "jeton_tirage");
    remis_ = std::move(remis);
  }

  void appareil_maitre(Etape etape, const std::string& corps) {
    JsonLu lu = lire_json_borne(corps);
    if (!lu.valide) return;
    if (etape == Etape::publication) {
      auto tables = tables_a_part(lu.valeur);
      appliquer_snapshot(etat_, std::move(lu.valeur), std::move(tables));
    } else if (etape == Etape::changements) {
      appliquer_changements(etat_, std::move(lu.valeur));
    } else {
      restaurer_etat(etat_, lu.valeur, maintenant_);
    }
  }

  const json* compte(const std::string& identifiant) const {
    for (const auto& c : etat_.comptes) {
      if (!identifiant.empty() && minuscules_unicode(texte_de(c, "identifiant")) == identifiant)
        return &c;
    }
    return nullptr;
  }

  static std::string gater(std::string s) {
    if (!s.empty()) s.back() = s.back() == '0' ? '1' : '0';
    return s;
  }

  static bool hex64(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
  }

  // The account's digests as the phone computes them from what is typed, spoilt as asked.
  std::pair<std::string, std::string> empreintes(const json& compte, std::uint8_t reglage) const {
    const std::string pin = texte_de(compte, "pin_hash_hex"),
                      mdp = texte_de(compte, "mot_de_passe_hash_hex");
    return {(reglage & reglage::kPreuvePinFausse) ? gater(pin) : pin,
            (reglage & reglage::kPreuveMdpFausse) && !mdp.empty() ? gater(mdp) : mdp};
  }

  // The challenge request with this device's share of the exchange, keyed by the digests.
  std::string avec_part(std::uint8_t reglage, std::string corps) {
    json b = json::parse(corps, nullptr, false);
    if (!b.is_object()) return corps;
    const std::string identifiant = minuscules_unicode(rogner(texte_de(b, "identifiant")));
    const json* c = compte(identifiant);
    const auto [pin, mdp] = c ? empreintes(*c, reglage) : std::pair<std::string, std::string>{};
    sid_ = canal::aleatoire(canal::kTailleSid);
    ya_scalaire_ = canal::scalaire(canal::aleatoire(64));
    ya_ = canal::multiplier(ya_scalaire_, canal::generateur(pin + mdp, identifiant, sid_))
              .value_or("");
    b["sid"] = canal::hex(sid_);
    b["ya"] = canal::hex(ya_);
    return b.dump();
  }

  // The sign-in sealed under the key agreed with the last challenge (what the body gives besides
  // the identifier goes sealed); a PIN change's current digests as the phone hashes them, with
  // the new ones.
  std::string avec_preuves(Etape etape, std::uint8_t reglage, std::string corps,
                           std::optional<std::string>& voulu_pin,
                           std::optional<std::string>& voulu_mdp) {
    json b = json::parse(corps, nullptr, false);
    if (!b.is_object()) return corps;
    if (etape == Etape::changer_acces) {
      std::string compte_id;
      for (const auto& s : etat_.sessions) {
        if (texte_de(s, "token") == jeton_de(reglage)) compte_id = texte_de(s, "compte_id");
      }
      for (const auto& c : etat_.comptes) {
        if (compte_id.empty() || texte_de(c, "id") != compte_id) continue;
        const auto [pin, mdp] = empreintes(c, reglage);
        b["pin_hash_hex"] = pin;
        b["mot_de_passe_hash_hex"] = mdp;
      }
      if (hex64(texte_de(b, "nouveau_pin_hash_hex")))
        voulu_pin = texte_de(b, "nouveau_pin_hash_hex");
      if (hex64(texte_de(b, "nouveau_mdp_hash_hex")))
        voulu_mdp = texte_de(b, "nouveau_mdp_hash_hex");
      return b.dump();
    }
    if (!(reglage & reglage::kDefiDuCorps)) b["defi"] = defi_;
    const std::string defi = texte_de(b, "defi");
    json exterieur{{"identifiant", b.value("identifiant", json(""))},
                   {"sid", canal::hex(sid_)},
                   {"ya", canal::hex(ya_)},
                   {"defi", defi}};
    json interieur = json::object();
    for (auto& [cle, valeur] : b.items()) {
      if (cle != "identifiant" && cle != "defi") interieur[cle] = valeur;
    }
    const auto yb = canal::depuis_hex(yb_).value_or("");
    const auto k = canal::multiplier(ya_scalaire_, yb);
    cles_ = k ? canal::deriver_cles(
                    canal::isk(sid_, *k, ya_, "", yb, canal::depuis_hex(defi).value_or("")))
              : canal::Cles{canal::aleatoire(32), canal::aleatoire(32)};
    exterieur["scelle"] =
        (reglage & reglage::kNonMasque)
            ? std::string()
            : canal::hex(canal::sceller(cles_.telephone, 0, defi, interieur.dump()));
    defi_connexion_ = defi;
    return exterieur.dump();
  }

  std::string jeton_de(std::uint8_t reglage) const {
    switch (reglage & 3) {
      case 0:
        return jeton_;
      case reglage::kJetonOperateur:
        return "jeton-opera";
      case reglage::kJetonLecteur:
        return "jeton-lecteur";
      default:
        return "";
    }
  }

  // A sealed sign-in answer: it must open with the agreed key; its status and JSON body.
  json ouvrir_connexion(const std::string& scelle, int& code) {
    const auto ouverte = essai::ouvrir_reponse(cles_.hote, 0, defi_connexion_, scelle);
    if (!ouverte) echec_invariant();
    code = ouverte->statut;
    return json::parse(ouverte->corps, nullptr, false);
  }

  void apres_connexion(const Requete& r, const json& reponse) {
    jeton_ = texte_de(reponse, "token");
    bool trouvee = false;
    for (const auto& s : etat_.sessions) trouvee = trouvee || texte_de(s, "token") == jeton_;
    if (jeton_.size() != 64 || !trouvee) echec_invariant();
    // The same answer seen on the network and presented again: its challenge is spent.
    if (servir(r).code == 200) echec_invariant();
  }

  // A PIN change stores exactly the digests the phone sent, in the account of the session.
  void apres_changement(const Requete& r, const std::optional<std::string>& pin,
                        const std::optional<std::string>& mdp) {
    std::string compte_id;
    for (const auto& s : etat_.sessions) {
      if (!r.jeton.empty() && texte_de(s, "token") == r.jeton) compte_id = texte_de(s, "compte_id");
    }
    const json* compte = nullptr;
    for (const auto& c : etat_.comptes) {
      if (compte == nullptr && !compte_id.empty() && texte_de(c, "id") == compte_id) compte = &c;
    }
    if (compte == nullptr) echec_invariant();
    if (pin && texte_de(*compte, "pin_hash_hex") != *pin) echec_invariant();
    if (mdp && texte_de(*compte, "mot_de_passe_hash_hex") != *mdp) echec_invariant();
  }

  // A compressed copy inflates to exactly the plain one.
  void verifier_gzip(const Requete& r, const std::string& gz) {
    Requete simple = r;
    simple.accept_encoding.reset();
    simple.if_none_match.reset();
    const std::string attendu = servir(simple).corps_entier();
    std::string sortie(attendu.size() + 1, '\0');
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) echec_invariant();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    z.next_out = reinterpret_cast<Bytef*>(sortie.data());
    z.avail_out = static_cast<uInt>(sortie.size());
    const int code = inflate(&z, Z_FINISH);
    sortie.resize(z.total_out);
    const bool entier = code == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!entier || sortie != attendu) echec_invariant();
  }

  // What a change met before it was handled.
  struct Avant {
    bool mutation = false;
    std::string type, table, id, op, base_op;
    std::vector<json> lignes;  // the stored rows with that id
    bool deja_appliquee = false;
    std::uint64_t revision = 0;
  };

  // Read through the whole tables' JSON (not the lookups under test).
  std::vector<json> lignes(const std::string& table, const std::string& id) const {
    std::vector<json> trouvees;
    const json tables = etat_.tables.en_json();
    auto it = tables.find(table);
    if (it == tables.end() || !it->is_array()) return trouvees;
    for (const auto& l : *it) {
      if (l.is_object() && l.contains("id") && l["id"] == id) trouvees.push_back(l);
    }
    return trouvees;
  }

  Avant avant_mutation(Etape etape, const Requete& r) const {
    Avant a;
    if (etape != Etape::mutate) return a;
    const json m = corps_objet(r);
    a.mutation = true;
    a.type = texte_de(m, "type");
    a.table = texte_de(m, "table");
    a.op = texte_de(m, "op_uuid");
    a.base_op = texte_de(m, "base_op_uuid");
    a.id = a.type == "delete" ? texte_de(m, "id")
                              : (m.contains("record") ? texte_de(m["record"], "id") : "");
    a.lignes = lignes(a.table, a.id);
    a.deja_appliquee = std::find(etat_.applied_op_uuids.begin(), etat_.applied_op_uuids.end(),
                                 a.op) != etat_.applied_op_uuids.end();
    a.revision = etat_.revision;
    return a;
  }

  void apres_mutation(const Avant& a, int code, const json& reponse) {
    if (code != 200) {
      // A refusal changes nothing.
      if (etat_.revision != a.revision || lignes(a.table, a.id) != a.lignes) echec_invariant();
      return;
    }
    if (vrai_de(reponse, "idempotent")) {
      if (!a.deja_appliquee || etat_.revision != a.revision) echec_invariant();
      return;
    }
    // Never a silent overwrite: a row that carries the identity of its change is replaced or
    // deleted only by a change based on that very identity.
    if (a.deja_appliquee || etat_.revision != a.revision + 1) echec_invariant();
    // An upsert replaces the first row with its id; a delete removes them all.
    const std::size_t jugees =
        a.type == "delete" ? a.lignes.size() : std::min<std::size_t>(1, a.lignes.size());
    for (std::size_t i = 0; i < jugees; ++i) {
      const std::string op = texte_de(a.lignes[i], "op_uuid");
      if (!op.empty() && op != a.base_op) echec_invariant();
    }
    const std::vector<json> apres = lignes(a.table, a.id);
    if (a.type == "delete") {
      if (!apres.empty()) echec_invariant();
    } else if (apres.empty() || texte_de(apres.front(), "op_uuid") != a.op) {
      echec_invariant();
    }
  }

  // TALMEO_FUZZ_TRACE=1: each answer's status and refusal on stderr (writing seeds).
  const bool trace_ = std::getenv("TALMEO_FUZZ_TRACE") != nullptr;
  WifiState etat_;
  std::int64_t maintenant_ = kDebut;
  std::string jeton_ = "jeton-gerant";
  std::string defi_, identifiant_defi_, etiquette_;
  // The phone's half of the last exchange, and the keys of the last sign-in sent.
  std::string sid_, ya_scalaire_, ya_, yb_, defi_connexion_;
  canal::Cles cles_;
  std::string accuse_;              // name of the last batch pulled
  std::vector<std::string> remis_;  // its changes' op_uuid
};

}  // namespace talmeo::collaboration::fuzz
