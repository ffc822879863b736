// Routes that need a session: the copy (snapshot), one change (mutate), and logout.
#include <algorithm>

#include "collaboration/copie_servie.h"
#include "collaboration/negociation.h"
#include "collaboration/regles_champs.h"
#include "collaboration/texte.h"
#include "collaboration/wifi_api.h"
#include "talmeo_bornes.h"

namespace talmeo::collaboration {
namespace {

constexpr std::string_view kConflit = "Conflit de version : cette fiche a été modifiée ailleurs.";

void retirer_tombstones(json& tombstones, const std::string& table, const std::string& id) {
  if (!tombstones.is_array()) {
    tombstones = json::array();
    return;
  }
  json restants = json::array();
  for (auto& t : tombstones) {
    if (!(texte_de(t, "table") == table && texte_de(t, "id") == id))
      restants.push_back(std::move(t));
  }
  tombstones = std::move(restants);
}

// Identities of operations and records travel into every queued change, tombstone and journal
// line: short and plain.
bool identite_valide(const std::string& s) {
  return !s.empty() && s.size() <= kIdentiteMax && std::all_of(s.begin(), s.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '-' || ch == '_';
  });
}

void accepter(WifiState& etat, json changement, const ContexteApi& c) {
  contenu_modifie(etat);
  if (!etat.mutations_en_attente.is_array()) etat.mutations_en_attente = json::array();
  etat.mutations_en_attente.push_back(std::move(changement));
  ++etat.revision;
  if (c.journaliser)
    c.journaliser(etat, etat.mutations_en_attente.back());
  else if (c.enregistrer_etat)
    c.enregistrer_etat(etat);
}

// Bounds of a record received from a phone (talmeo_bornes.h, generated from the file the
// front end's write command reads too; texts in UTF-8 bytes): the module records hold texts,
// numbers and booleans only, a few dozen fields of modest length.
constexpr std::string_view kRecordInvalide =
    "Enregistrement refusé : des valeurs simples (texte, nombre, oui/non) de taille limitée sont "
    "attendues.";
// Worded as the main device's write command words it.
const std::string kFicheTropGrande =
    "Fiche trop volumineuse : " + std::to_string(talmeo::kFicheOctetsMax / 1024) +
    " Kio au plus (textes comptés en octets UTF-8).";

// An object of at most kChampsMax scalar values (null, boolean, number, bounded text).
bool record_acceptable(const json& record) {
  if (!record.is_object() || record.size() > talmeo::kChampsMax) return false;
  for (auto it = record.begin(); it != record.end(); ++it) {
    const json& v = it.value();
    if (it.key().size() > talmeo::kCleOctetsMax) return false;
    if (v.is_object() || v.is_array() || v.is_binary()) return false;
    if (v.is_string() && v.get_ref<const std::string&>().size() > talmeo::kTexteOctetsMax)
      return false;
  }
  return true;
}

// Keys and texts in bytes, 24 for any other value: as the front end's write command counts.
std::size_t taille_record(const json& record) {
  std::size_t taille = 0;
  for (auto it = record.begin(); it != record.end(); ++it) {
    const json& v = it.value();
    taille += it.key().size() + (v.is_string() ? v.get_ref<const std::string&>().size() : 24);
  }
  return taille;
}

bool supprimee(const json& tombstones, const std::string& table, const std::string& id) {
  if (!tombstones.is_array()) return false;
  return std::any_of(tombstones.begin(), tombstones.end(), [&](const json& t) {
    return texte_de(t, "table") == table && texte_de(t, "id") == id;
  });
}

// The version a change was based on. Versions are counters (two different "version 2" can
// exist), so the identity of the write that produced it decides: `base_op_uuid`. A stored
// row without identity (written before identities existed) is matched by its version.
struct Base {
  std::string op;                        // empty: the change says it creates the record
  std::optional<std::uint64_t> version;  // base_version when it is an integer >= 0
};

Base base_de(const json& m) {
  return Base{texte_de(m, "base_op_uuid"), entier_positif_ou_nul(m.value("base_version", json()))};
}

// The stored row is still the version the change was based on.
bool base_courante(const json& ligne, const Base& base) {
  const std::string op = texte_de(ligne, "op_uuid");
  if (!op.empty()) return !base.op.empty() && egal_temps_constant(op, base.op);
  const auto version = entier_positif_ou_nul(ligne.value("version_enregistrement", json()));
  return base.op.empty() && base.version && *base.version == version.value_or(1);
}

Reponse conflit(const WifiState& etat, json courante, bool fiche_supprimee) {
  json corps{{"ok", false},
             {"conflit", true},
             {"erreur", kConflit},
             {"current", std::move(courante)},
             {"revision", etat.revision}};
  if (fiche_supprimee) corps["supprimee"] = true;
  return reponse_json(409, std::move(corps));
}

void retenir_operation(WifiState& etat, const std::string& op) {
  etat.applied_op_uuids.push_back(op);
  if (etat.applied_op_uuids.size() > kOperationsMemorisees) {
    etat.applied_op_uuids.erase(
        etat.applied_op_uuids.begin(),
        etat.applied_op_uuids.end() - static_cast<std::ptrdiff_t>(kOperationsMemorisees));
  }
}

Reponse upsert(WifiState& etat, const json& m, const std::string& table, const std::string& op,
               const std::string& auteur, const ContexteApi& c) {
  auto it_record = m.find("record");
  if (it_record == m.end() || !it_record->is_object())
    return refus(400, "Enregistrement manquant.");
  json record = *it_record;
  if (!record.contains("id") || !record["id"].is_string() ||
      record["id"].get<std::string>().empty()) {
    return refus(400, "Identifiant d'enregistrement manquant.");
  }
  if (!record_acceptable(record)) return refus(400, kRecordInvalide);
  if (record["id"].get_ref<const std::string&>().size() > talmeo::kIdentifiantOctetsMax ||
      op.size() > talmeo::kIdentifiantOctetsMax) {
    return refus(400, "Identifiant de fiche invalide.");
  }
  // The main device's write command applies the module's value rules to the change: what it
  // would refuse is refused here, before the phone is told "ok".
  if (auto motif = refus_regles(etat.regles_champs.value(table, json()), record))
    return refus(400, *motif);
  const std::string id = record["id"];
  const std::string maintenant = horodatage_iso(c.maintenant);
  const Base base = base_de(m);

  etat.tables.preparer_liste(table, true);  // the main device only publishes lists
  const std::vector<json> memes = etat.tables.avec_id(table, record["id"]);
  const json* ligne = memes.empty() ? nullptr : &memes.front();

  std::uint64_t version = 1;
  std::string cree_le = maintenant;
  if (ligne != nullptr) {
    // Accepted only over the very version the writer read: an edit based on another one,
    // or a creation meeting an existing record, is the user's to decide. `force` does not
    // bypass this: the conflict dialog sends the choice based on the version it showed.
    if (!base_courante(*ligne, base)) return conflit(etat, *ligne, false);
    version = entier_positif_ou_nul(ligne->value("version_enregistrement", json())).value_or(1) + 1;
    cree_le = texte_de(*ligne, "cree_le", maintenant);
  } else if ((supprimee(etat.tombstones, table, id) || !base.op.empty() || base.version) &&
             !vrai_de(m, "force")) {
    // An edit of a record deleted (or gone) since it was read would bring it back: only
    // when the user chose so in the conflict dialog (force).
    return conflit(etat, json{{"id", id}}, true);
  }
  record["version_enregistrement"] = version;
  record["op_uuid"] = op;
  record["cree_le"] = cree_le;
  record["modifie_le"] = maintenant;
  record["est_formation"] = false;
  // Measured as stamped: the record the main device's write command is handed.
  if (taille_record(record) > talmeo::kFicheOctetsMax) return refus(400, kFicheTropGrande);
  etat.tables.poser(table, record["id"], record);
  retirer_tombstones(etat.tombstones, table, id);
  retenir_operation(etat, op);
  accepter(etat,
           json{{"op_uuid", op},
                {"type", "upsert"},
                {"table", table},
                {"record", record},
                {"base_op_uuid", base.op},
                {"utilisateur", auteur}},
           c);
  return reponse_json(
      200, json{{"ok", true}, {"record", std::move(record)}, {"revision", etat.revision}});
}

Reponse supprimer(WifiState& etat, const json& m, const std::string& table, const std::string& op,
                  const std::string& auteur, const ContexteApi& c) {
  const std::string id = texte_de(m, "id");
  if (id.empty()) return refus(400, "Identifiant à supprimer manquant.");
  const Base base = base_de(m);
  if (etat.tables.est_liste(table)) {
    const json cle = id;
    // A record changed since the device read it is not deleted behind the author's back.
    for (const auto& l : etat.tables.avec_id(table, cle)) {
      if (!base_courante(l, base)) return conflit(etat, l, false);
    }
    etat.tables.retirer(table, cle);
  }
  retirer_tombstones(etat.tombstones, table, id);
  // The main device's publications replace them; until then the oldest give way.
  while (etat.tombstones.size() >= kTombstonesMax) etat.tombstones.erase(etat.tombstones.begin());
  etat.tombstones.push_back(json{{"table", table},
                                 {"id", id},
                                 {"deleted_at", horodatage_iso(c.maintenant)},
                                 {"deleted_by", auteur}});
  retenir_operation(etat, op);
  accepter(etat,
           json{{"op_uuid", op},
                {"type", "delete"},
                {"table", table},
                {"id", id},
                {"base_op_uuid", base.op},
                {"utilisateur", auteur}},
           c);
  return reponse_json(200, json{{"ok", true}, {"revision", etat.revision}});
}

// A change queued on a shared device by another account (revoked since, or away) and handed
// over by the person signed in now. It is not laid over the copy: it goes to the main device
// as it stands, where the owner applies it or sets it aside, and the journal names both people.
Reponse remettre(WifiState& etat, const json& m, const std::string& type, const std::string& table,
                 const std::string& op, const std::string& auteur, const ContexteApi& c) {
  const std::string pour = texte_de(m, "remise_de");
  if (pour.empty() || pour.size() > talmeo::kIdentifiantOctetsMax ||
      op.size() > talmeo::kIdentifiantOctetsMax) {
    return refus(400, kMutationIncomplete);
  }
  json changement{{"op_uuid", op},         {"type", type},
                  {"table", table},        {"base_op_uuid", texte_de(m, "base_op_uuid")},
                  {"utilisateur", auteur}, {"remise_de", pour}};
  if (type == "upsert") {
    auto it = m.find("record");
    if (it == m.end() || !record_acceptable(*it)) return refus(400, kRecordInvalide);
    const std::string id = texte_de(*it, "id");
    if (id.empty() || id.size() > talmeo::kIdentifiantOctetsMax)
      return refus(400, "Identifiant de fiche invalide.");
    if (taille_record(*it) > talmeo::kFicheOctetsMax) return refus(400, kFicheTropGrande);
    changement["record"] = *it;
  } else if (type == "delete") {
    const std::string id = texte_de(m, "id");
    if (id.empty() || id.size() > talmeo::kIdentifiantOctetsMax)
      return refus(400, "Identifiant à supprimer manquant.");
    changement["id"] = id;
  } else {
    return refus(400, "Type de mutation inconnu.");
  }
  retenir_operation(etat, op);
  accepter(etat, std::move(changement), c);
  return reponse_json(200, json{{"ok", true}, {"remise", true}, {"revision", etat.revision}});
}

}  // namespace

Reponse api_snapshot(WifiState& etat, const Requete& r, const ContexteApi& c) {
  std::string motif;
  auto compte = verifier_session(etat, r.jeton, c.maintenant, motif);
  if (!compte) return refus(401, motif);
  // The copy can hold tens of thousands of records: its JSON is written once per change of
  // its content and shared by every answer; only the caller's account and the revision are
  // written for each request. Keys stay in ascending order.
  if (!etat.copie_servie) {
    etat.copie_servie =
        std::make_shared<const CopieServie>(etat.structure, etat.tables, etat.tombstones);
  }
  std::shared_ptr<const CopieServie> copie = etat.copie_servie;
  const std::string texte_compte = json_compact(compte_public(*compte));
  Reponse rep{.code = 200, .type = std::string(kTypeJson)};
  // Weak tag over the content without the revision, which rises at every publication: a
  // phone holding the same tables, structure, tombstones and account downloads nothing.
  const std::string etiquette = "W/\"" + copie->empreinte() + "." + empreinte(texte_compte) + "\"";
  rep.entetes.emplace_back("ETag", etiquette);
  if (r.accept_encoding) rep.entetes.emplace_back("Vary", "Accept-Encoding");
  if (r.if_none_match && etiquette_correspond(*r.if_none_match, etiquette)) {
    rep.code = 304;
    return rep;
  }
  std::string debut = R"({"compte":)" + texte_compte + R"(,"ok":true,"revision":)" +
                      std::to_string(etat.revision) + R"(,"structure":)";
  rep.partage = std::shared_ptr<const std::string>(copie, &copie->texte());
  if (r.accept_encoding && accepte_gzip(*r.accept_encoding)) {
    // Compressed after the state lock is released, at most once per copy.
    rep.finir = [copie, debut](Reponse& finale) {
      try {
        const std::uint64_t longueur = debut.size() + copie->texte().size();
        const std::uint32_t crc =
            crc32_suite(crc32_texte(debut), copie->crc(), copie->texte().size());
        std::string tete = gzip_debut(debut);
        finale.partage = std::shared_ptr<const std::string>(copie, &copie->compresse());
        finale.corps = std::move(tete);
        finale.fin = gzip_fin(crc, longueur);
        finale.entetes.emplace_back("Content-Encoding", "gzip");
      } catch (const std::exception&) {
        // No compression to be had: the plain answer, which every client reads.
      }
    };
  }
  rep.corps = std::move(debut);
  return rep;
}

Reponse api_mutate(WifiState& etat, const Requete& r, const ContexteApi& c) {
  std::string motif;
  auto compte = verifier_session(etat, r.jeton, c.maintenant, motif);
  if (!compte) return refus(401, motif);
  json local;
  const json& m = corps_requete(r, c, local);
  // An allow list: a role that is empty, misspelt or unknown only reads.
  const std::string role = role_effectif(texte_de(*compte, "role", "lecteur"));
  const std::string type = texte_de(m, "type");
  if (role == "lecteur") return refus(403, "Rôle Lecteur : accès strictement en lecture seule.");
  if (type == "delete" && role == "operateur") {
    return refus(403, "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
  }
  const std::string table = texte_de(m, "table");
  const std::string op = texte_de(m, "op_uuid");
  // Only the module tables: accounts, settings or the journal are never a collaborator's to change.
  if (!est_table_module(table) || op.empty()) return refus(400, kMutationIncomplete);
  const std::string base_op = texte_de(m, "base_op_uuid");
  const std::string id = texte_de(m, "id");
  if (!identite_valide(op) || (!base_op.empty() && !identite_valide(base_op)) ||
      (type == "delete" && !id.empty() && !identite_valide(id)))
    return refus(400, kIdentiteInvalide);
  // The main device pulls every 2 seconds: a queue this long means it stopped doing so.
  if (etat.mutations_en_attente.is_array() &&
      etat.mutations_en_attente.size() >= kMutationsEnAttenteMax)
    return refus(503, kFileAttentePleine);
  if (std::find(etat.applied_op_uuids.begin(), etat.applied_op_uuids.end(), op) !=
      etat.applied_op_uuids.end()) {
    return reponse_json(200, json{{"ok", true}, {"idempotent", true}, {"revision", etat.revision}});
  }
  std::string auteur = texte_de(*compte, "identifiant");
  if (auteur.empty()) auteur = "collab";
  if (m.contains("remise_de")) return remettre(etat, m, type, table, op, auteur, c);
  if (type == "upsert") return upsert(etat, m, table, op, auteur, c);
  if (type == "delete") return supprimer(etat, m, table, op, auteur, c);
  return refus(400, "Type de mutation inconnu.");
}

Reponse api_logout(WifiState& etat, const Requete& r, const ContexteApi& c) {
  // Written only when a session actually ended: anyone may call this route, as often as it likes.
  if (revoquer_jeton(etat, r.jeton) && c.enregistrer_etat) c.enregistrer_etat(etat);
  return reponse_json(200, json{{"ok", true}});
}

}  // namespace talmeo::collaboration
