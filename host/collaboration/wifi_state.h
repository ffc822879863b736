// WifiState: everything the collaboration server knows (the copy last published by the
// main device, the collaborators' sessions, the queue of accepted changes), and the
// operations on it that do not depend on HTTP. Not thread-safe: WifiRuntime guards the one
// instance with its mutex, and every function here is called with that mutex held.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collaboration/copie_servie.h"
#include "collaboration/defis_connexion.h"
#include "collaboration/limiteur.h"
#include "collaboration/tables_copie.h"
#include "collaboration/wifi_canal.h"
#include "talmeo_identite.h"

namespace talmeo::collaboration {

using json = nlohmann::json;

inline constexpr std::int64_t kDureeSession = 86400000;     // 24 hours
inline constexpr std::int64_t kInactiviteMax = 300001;      // idle time that ends a session
inline constexpr std::size_t kOperationsMemorisees = 1000;  // applied op_uuids kept

// The module tables: the only ones a collaborator may change.
inline constexpr std::array<std::string_view, 5> kTablesModules{
    "stock_medicaments", "ventes_comptoir", "commandes_grossistes", "suivi_patients",
    "caisse_pharmacie"};
bool est_table_module(std::string_view table);

// The four roles; any other text, an empty one included, is read as "lecteur" (read only).
std::string role_effectif(std::string_view role);

struct WifiState {
  std::string app_nom = "TALMEO";
  std::string app_version = talmeo::kVersionApplication;
  std::string identifiant_paquet = talmeo::kIdentifiantPaquet;
  json structure = json::object();
  // The module fields' value rules published by the main device (`regles_champs`: per table,
  // per field, `type` and `libelle`), which its write command applies to every change.
  json regles_champs = json::object();
  json comptes = json::array();
  json invitations = json::array();
  TablesCopie tables;  // table name -> list of records, each kept as its JSON text
  json tombstones = json::array();
  json sessions = json::array();
  json mutations_en_attente = json::array();
  std::vector<std::string> applied_op_uuids;  // oldest first
  std::uint64_t revision = 1;
  std::string ip = "127.0.0.1";
  std::uint16_t port = 47820;
  bool comptes_modifies = false;
  bool invitations_modifiees = false;
  // What the server itself changed since the last pull, kept for the state file so that a
  // restart before the pull loses none of it: per account (by id, else identifier) the
  // credentials set at its first access; per invitation code its status.
  json changements_comptes = json::array();
  json changements_invitations = json::array();
  // The last batch handed to the main device (`jeton`, `mutations`, `comptes_maj`,
  // `invitations_maj`), kept until a later pull confirms, with that `jeton`, that the main
  // device stored it; handed over again until then, across restarts (state file). Null when
  // nothing waits for a confirmation.
  json remise;
  std::uint64_t numero_remise = 0;
  // Failed guesses of sign-in, join and salt, per identifier and per peer address (memory only).
  LimiteurTentatives tentatives;
  // Failed sign-ins per identifier from any address: a gentler, growing wait during which
  // only a device holding a key from an earlier sign-in of the account may sign in.
  LimiteurTentatives tentatives_identifiant{kEchecsAvantRalentir, kRalentissementInitial,
                                            kRalentissementMax};
  // Sign-in challenges: their key, and those already used (memory only).
  DefisConnexion defis;
  // The sealed channel of each session, by session token (memory only: keys are never written).
  std::map<std::string, CanalSession> canaux;
  // Per account id: the device keys handed at its recent sign-ins (keyed digests, newest last).
  std::map<std::string, std::vector<std::string>> cles_appareils;
  // The text of the last publication merged, kept while the state is still exactly what
  // merging it gave: the main device publishes every 2 seconds, mostly the same text, and
  // that text is then neither parsed nor merged again. Empty once the server has changed
  // anything itself (see contenu_modifie).
  std::string publication;
  // Rises at each publication merged (whole text or changes): with the text's length it names
  // that publication, so that the main device can publish it again by name without sending the
  // text.
  std::uint64_t numero_publication = 0;
  // The name of the last publication merged while the state is still exactly what merging it
  // gave (empty once the server changed anything itself, see contenu_modifie).
  std::string nom_exact;
  // The name of the last publication merged, kept when the server then changes its copy by
  // itself (its accepted changes stay laid over it): the main device may send only what
  // changed since that publication. Empty when the copy was merged in any other way.
  std::string nom_base;
  // The snapshot route's shared part (structure, tables, tombstones) encoded once; null
  // whenever one of them changed, made again at the next read.
  std::shared_ptr<const CopieServie> copie_servie;
};

// --- JSON reading helpers ------------------------------------------------------------------
// The value when it is an integer >= 0.
std::optional<std::uint64_t> entier_positif_ou_nul(const json& v);
// obj[cle] when obj is an object holding a text there, else `defaut`.
std::string texte_de(const json& obj, std::string_view cle, std::string_view defaut = "");
// obj[cle] is exactly the boolean true.
bool vrai_de(const json& obj, std::string_view cle);

// ISO 8601 UTC with milliseconds and "Z", as the web application writes times.
std::string horodatage_iso(std::int64_t millisecondes);

// An account without its salt and digests; a value that is not an object is copied.
json compte_public(const json& compte);

// Idle time of a session at `maintenant` (as the session check counts it).
std::int64_t inactivite(const json& session, std::int64_t maintenant);

// Sessions not revoked, within their 24 hours and idle for less than 5 minutes.
json sessions_actives(const WifiState& etat, std::int64_t maintenant);

// State document: actif, ip, port, url_base, sessions, revision.
json document_etat(const WifiState& etat, bool actif, std::int64_t maintenant);

// The server changed its copy, accounts or invitations by itself: forgets the text of the
// last publication (merging it again would no longer be a no-op) and the encoded copy.
void contenu_modifie(WifiState& etat);

// Lays queued changes, in order, over a map of tables (the JSON form: a table name -> list
// object; anything else is left as it is).
void poser_mutations(TablesCopie& tables, const json& mutations);
void poser_mutations(json& tables, const json& mutations);

// Merges a published snapshot (any JSON value; keys of the wrong type are ignored). Takes
// the snapshot by value so that a caller done with it can move it in (copies can be large).
// `tables`: the snapshot's tables already taken out of it (see tables_a_part), used instead.
void appliquer_snapshot(WifiState& etat, json snapshot,
                        std::optional<TablesCopie> tables = std::nullopt);

// Takes the tables out of a snapshot and makes their texts: the long part of a merge, done by
// the caller before it takes the state's lock. Nothing when the snapshot holds no tables object.
std::optional<TablesCopie> tables_a_part(json& snapshot);

// Merges a publication of changes made on top of the last one: the small parts as
// appliquer_snapshot takes them, and under "changements" per table the records to lay
// ("poser", whole records) and the ids to remove ("retirer"); the queued changes are laid over
// them again. Tables not named keep their records.
void appliquer_changements(WifiState& etat, json changements);

// Records that the server changed this account's credentials (first access) / set this
// invitation's status: sets the matching flag and keeps the change for the state file.
void noter_compte_modifie(WifiState& etat, const json& compte);
void noter_invitation_modifiee(WifiState& etat, const json& invitation);

// Hands the queue and the server's own account/invitation changes to the main device:
// `comptes_maj` lists first-access credential changes (`id`, `identifiant`, `sel_hex`,
// `pin_hash_hex`, `mot_de_passe_hash_hex`, `premier_acces`), `invitations_maj` status changes
// (`code`, `statut`); each null when there is none. Two phases: what is handed over is kept
// (`remise`) and handed over again, first, at every pull until one passes its `jeton_tirage`
// as `accuse` (the main device stored it); `jeton_tirage` is empty when nothing was handed.
json tirer_mutations(WifiState& etat, std::int64_t maintenant, std::string_view accuse = {});

// Revokes every session holding this token; true when one of them was still unrevoked.
bool revoquer_jeton(WifiState& etat, std::string_view jeton);

// Forgets the sessions a day past their 24 hours, revoked ones included (until then a session
// stays, so that its phone is told why it is refused); true when any was dropped.
bool purger_sessions(WifiState& etat, std::int64_t maintenant);

// Content of the state file: sessions, applied_op_uuids, revision, the queued changes
// (mutations_en_attente), the batch handed over and not yet confirmed (remise) and the server's
// account and invitation changes with their flags (comptes_modifies, changements_comptes,
// invitations_modifiees, changements_invitations), so that what the server accepted survives a
// restart of the host until the next pull.
json contenu_fichier_etat(const WifiState& etat);

// Restores what the state file holds (a JSON object; anything else changes nothing): sessions
// within their 24 hours, revoked or not. Call
// after merging the main device's publication: the stored account and invitation changes
// are laid over its accounts and invitations, and their flags set again.
void restaurer_etat(WifiState& etat, const json& fichier, std::int64_t maintenant);

}  // namespace talmeo::collaboration
