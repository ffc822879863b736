#include "collaboration/wifi_state.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "collaboration/texte.h"
#include "collaboration/wifi_api.h"
#include "platform/platform.h"

namespace talmeo::collaboration {

namespace {

// Within its 24 hours (`expire_le_ms` an integer later than now), revoked or not.
bool dans_ses_24_heures(const json& s, std::int64_t maintenant) {
  if (!s.is_object()) return false;
  auto it = s.find("expire_le_ms");
  if (it == s.end() || !it->is_number_integer()) return false;
  if (it->is_number_unsigned())
    return maintenant < 0 || it->get<std::uint64_t>() > static_cast<std::uint64_t>(maintenant);
  return it->get<std::int64_t>() > maintenant;
}

// Not revoked and within its 24 hours.
bool restaurable(const json& s, std::int64_t maintenant) {
  return !vrai_de(s, "revoquee") && dans_ses_24_heures(s, maintenant);
}

// The account fields that a first access sets on the server.
constexpr std::array<std::string_view, 6> kChampsPremierAcces{
    "sel_hex",       "pin_hash_hex",     "mot_de_passe_hash_hex",
    "premier_acces", "acces_modifie_le", "changements_acces"};

// An account and a recorded account change (or two changes) name the same account: by id
// when the change has one, else by lower-cased identifier as the sign-in looks it up.
bool meme_compte(const json& compte, const json& changement) {
  if (const std::string id = texte_de(changement, "id"); !id.empty())
    return texte_de(compte, "id") == id;
  const std::string identifiant = minuscules_unicode(texte_de(changement, "identifiant"));
  return !identifiant.empty() && minuscules_unicode(texte_de(compte, "identifiant")) == identifiant;
}

// The recorded form of an account change: its keys and the first-access fields it holds.
json changement_compte(const json& source) {
  json changement{{"id", texte_de(source, "id")}, {"identifiant", texte_de(source, "identifiant")}};
  for (std::string_view champ : kChampsPremierAcces) {
    if (auto it = source.find(champ); it != source.end()) changement[champ] = *it;
  }
  return changement;
}

// Replaces the recorded change that `meme` matches, or appends it.
template <typename Meme>
void retenir(json& changements, json changement, Meme meme) {
  if (!changements.is_array()) changements = json::array();
  for (auto& present : changements) {
    if (meme(present, changement)) {
      present = std::move(changement);
      return;
    }
  }
  changements.push_back(std::move(changement));
}

bool meme_code(const json& a, const json& b) { return texte_de(a, "code") == texte_de(b, "code"); }

// A status that the main device has closed for good: a stored server status never reopens it.
bool statut_final(const json& invitation) {
  const std::string statut = texte_de(invitation, "statut");
  return statut == "consommee" || statut == "annulee";
}

// Lays the server's own account changes (first-access credentials) over the accounts, field
// by field: everything else of an account, its revocation included, is the main device's.
void poser_changements_comptes(WifiState& etat) {
  if (!etat.comptes.is_array() || !etat.changements_comptes.is_array()) return;
  for (const auto& changement : etat.changements_comptes) {
    for (auto& compte : etat.comptes) {
      if (!compte.is_object() || !meme_compte(compte, changement)) continue;
      for (std::string_view champ : kChampsPremierAcces) {
        if (auto v = changement.find(champ); v != changement.end()) compte[champ] = *v;
      }
      break;
    }
  }
}

// Lays the server's own invitation statuses over the invitations, by code; a status the
// main device has closed for good stays closed.
void poser_changements_invitations(WifiState& etat) {
  if (!etat.invitations.is_array() || !etat.changements_invitations.is_array()) return;
  for (const auto& changement : etat.changements_invitations) {
    for (auto& invitation : etat.invitations) {
      if (invitation.is_object() && invitation.contains("code") &&
          invitation["code"] == changement["code"] && !statut_final(invitation)) {
        invitation["statut"] = changement["statut"];
      }
    }
  }
}

}  // namespace

bool est_table_module(std::string_view table) {
  return std::find(kTablesModules.begin(), kTablesModules.end(), table) != kTablesModules.end();
}

std::string role_effectif(std::string_view role) {
  if (role == "proprietaire" || role == "gestionnaire" || role == "operateur")
    return std::string(role);
  return "lecteur";
}

std::optional<std::uint64_t> entier_positif_ou_nul(const json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

std::string texte_de(const json& obj, std::string_view cle, std::string_view defaut) {
  if (obj.is_object()) {
    auto it = obj.find(cle);
    if (it != obj.end() && it->is_string()) return it->get<std::string>();
  }
  return std::string(defaut);
}

bool vrai_de(const json& obj, std::string_view cle) {
  if (!obj.is_object()) return false;
  auto it = obj.find(cle);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

std::string horodatage_iso(std::int64_t millisecondes) {
  using namespace std::chrono;
  const sys_time<milliseconds> t{milliseconds{millisecondes}};
  const auto jour = floor<days>(t);
  const year_month_day ymd{jour};
  const hh_mm_ss<milliseconds> h{t - jour};
  char tampon[40];
  std::snprintf(tampon, sizeof tampon, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(h.hours().count()),
                static_cast<int>(h.minutes().count()), static_cast<int>(h.seconds().count()),
                static_cast<int>(h.subseconds().count()));
  return tampon;
}

json compte_public(const json& compte) {
  json copie = compte;
  if (copie.is_object()) {
    copie.erase("sel_hex");
    copie.erase("pin_hash_hex");
    copie.erase("mot_de_passe_hash_hex");
  }
  return copie;
}

std::int64_t inactivite(const json& session, std::int64_t maintenant) {
  const json* derniere = nullptr;
  if (session.is_object()) {
    auto it = session.find("derniere_activite_ms");
    if (it != session.end() && it->is_number_integer()) derniere = &*it;
  }
  if (derniere == nullptr) return maintenant;
  if (derniere->is_number_unsigned()) {
    auto d = derniere->get<std::uint64_t>();
    if (d > static_cast<std::uint64_t>(INT64_MAX) || static_cast<std::int64_t>(d) > maintenant)
      return 0;
    return maintenant - static_cast<std::int64_t>(d);
  }
  auto d = derniere->get<std::int64_t>();
  if (d > maintenant) return 0;
  if (d < 0 && maintenant > INT64_MAX + d) return INT64_MAX;
  return maintenant - d;
}

json sessions_actives(const WifiState& etat, std::int64_t maintenant) {
  json actives = json::array();
  for (const auto& s : etat.sessions) {
    if (restaurable(s, maintenant) && inactivite(s, maintenant) < kInactiviteMax)
      actives.push_back(s);
  }
  return actives;
}

json document_etat(const WifiState& etat, bool actif, std::int64_t maintenant) {
  return json{
      {"actif", actif},
      {"ip", etat.ip},
      {"port", etat.port},
      {"url_base", actif ? "http://" + etat.ip + ":" + std::to_string(etat.port) : std::string()},
      {"sessions", sessions_actives(etat, maintenant)},
      {"revision", etat.revision},
      // Something the main device should pull now rather than at its next cycle.
      {"en_attente",
       !etat.mutations_en_attente.empty() || etat.comptes_modifies || etat.invitations_modifiees}};
}

void contenu_modifie(WifiState& etat) {
  etat.publication.clear();
  etat.publication.shrink_to_fit();
  etat.nom_exact.clear();
  etat.copie_servie.reset();
}

void poser_mutations(TablesCopie& tables, const json& mutations) {
  if (!mutations.is_array()) return;
  for (const auto& m : mutations) {
    const std::string table = texte_de(m, "table");
    if (table.empty()) continue;
    if (!tables.preparer_liste(table)) continue;
    const std::string type = texte_de(m, "type");
    if (type == "upsert") {
      const json& record = m.contains("record") ? m["record"] : json();
      const json id = record.is_object() && record.contains("id") ? record["id"] : json();
      tables.poser(table, id, record);
    } else if (type == "delete") {
      tables.retirer(table, m.contains("id") ? m["id"] : json());
    }
  }
}

void poser_mutations(json& tables, const json& mutations) {
  if (!tables.is_object() || !mutations.is_array()) return;
  TablesCopie copie = TablesCopie::depuis_json(std::move(tables));
  poser_mutations(copie, mutations);
  tables = copie.en_json();
}

std::optional<TablesCopie> tables_a_part(json& snapshot) {
  if (!snapshot.is_object()) return std::nullopt;
  auto it = snapshot.find("tables");
  if (it == snapshot.end() || !it->is_object()) return std::nullopt;
  TablesCopie tables = TablesCopie::depuis_json(std::move(*it));
  snapshot.erase(it);
  return tables;
}

void appliquer_snapshot(WifiState& etat, json s, std::optional<TablesCopie> tables_faites) {
  if (!tables_faites) tables_faites = tables_a_part(s);
  contenu_modifie(etat);
  if (s.is_object()) {
    if (auto it = s.find("app_nom"); it != s.end() && it->is_string()) etat.app_nom = *it;
    if (auto it = s.find("app_version"); it != s.end() && it->is_string()) etat.app_version = *it;
    if (auto it = s.find("identifiant_paquet"); it != s.end() && it->is_string())
      etat.identifiant_paquet = *it;
    if (auto it = s.find("structure"); it != s.end() && it->is_object())
      etat.structure = std::move(*it);
    if (auto it = s.find("regles_champs"); it != s.end() && it->is_object())
      etat.regles_champs = std::move(*it);
    // The published accounts and invitations are always taken (a revocation published while a
    // first access waits to be pulled must act at once); the server's own changes not yet
    // pulled are laid over them again.
    if (auto it = s.find("comptes"); it != s.end() && it->is_array()) {
      // The secrets each account signed in with: an account whose digests change (a PIN reset
      // on the main device, the owner's password removed) must sign in again.
      std::map<std::string, std::string> secrets_avant;
      for (const auto& c : etat.comptes) {
        if (c.is_object() && !texte_de(c, "id").empty())
          secrets_avant[texte_de(c, "id")] =
              texte_de(c, "pin_hash_hex") + "|" + texte_de(c, "mot_de_passe_hash_hex");
      }
      etat.comptes = std::move(*it);
      poser_changements_comptes(etat);
      for (auto& session : etat.sessions) {
        const std::string compte_id = texte_de(session, "compte_id");
        bool actif = false, memes_secrets = true;
        for (const auto& c : etat.comptes) {
          if (c.is_object() && c.contains("id") && c["id"].is_string() && c["id"] == compte_id &&
              vrai_de(c, "actif")) {
            actif = true;
            auto avant = secrets_avant.find(compte_id);
            memes_secrets = avant == secrets_avant.end() ||
                            avant->second == texte_de(c, "pin_hash_hex") + "|" +
                                                 texte_de(c, "mot_de_passe_hash_hex");
            break;
          }
        }
        if (!session.is_object() || vrai_de(session, "revoquee")) continue;
        if (!actif) session["revoquee"] = true;
        if (actif && !memes_secrets) {
          session["revoquee"] = true;
          session["motif_fin"] = kFinAccesModifies;
        }
      }
    }
    if (auto it = s.find("invitations"); it != s.end() && it->is_array()) {
      etat.invitations = std::move(*it);
      poser_changements_invitations(etat);
    }
    if (tables_faites) {
      poser_mutations(*tables_faites, etat.mutations_en_attente);
      etat.tables = std::move(*tables_faites);
    }
    if (auto it = s.find("tombstones"); it != s.end() && it->is_array())
      etat.tombstones = std::move(*it);
  }
  ++etat.revision;
}

void appliquer_changements(WifiState& etat, json c) {
  json par_table = json::object();
  if (c.is_object()) {
    if (auto it = c.find("changements"); it != c.end() && it->is_object())
      par_table = std::move(*it);
    c.erase("changements");
    c.erase("tables");
  }
  appliquer_snapshot(etat, std::move(c));
  json changements = json::array();
  for (auto& [table, ch] : par_table.items()) {
    if (!ch.is_object()) continue;
    if (auto p = ch.find("poser"); p != ch.end() && p->is_array()) {
      for (auto& record : *p) {
        if (!record.is_object() || !record.contains("id")) continue;
        changements.push_back(
            json{{"type", "upsert"}, {"table", table}, {"record", std::move(record)}});
      }
    }
    if (auto r = ch.find("retirer"); r != ch.end() && r->is_array()) {
      for (const auto& id : *r)
        changements.push_back(json{{"type", "delete"}, {"table", table}, {"id", id}});
    }
  }
  poser_mutations(etat.tables, changements);
  // What phones sent and the main device has not pulled yet stays on top, as after a whole
  // publication.
  poser_mutations(etat.tables, etat.mutations_en_attente);
}

void noter_compte_modifie(WifiState& etat, const json& compte) {
  contenu_modifie(etat);
  etat.comptes_modifies = true;
  if (!compte.is_object()) return;
  retenir(etat.changements_comptes, changement_compte(compte), meme_compte);
}

void noter_invitation_modifiee(WifiState& etat, const json& invitation) {
  contenu_modifie(etat);
  etat.invitations_modifiees = true;
  if (!invitation.is_object() || !invitation.contains("code") || !invitation["code"].is_string())
    return;
  retenir(etat.changements_invitations,
          json{{"code", invitation["code"]}, {"statut", texte_de(invitation, "statut")}},
          meme_code);
}

namespace {

// `a` followed by `b`, each a list or null; null when both are empty.
json listes_jointes(const json& a, json b) {
  json r = a.is_array() ? a : json::array();
  if (b.is_array())
    for (auto& v : b) r.push_back(std::move(v));
  return r.empty() ? json() : r;
}

// A name never given before, across restarts too (a page may still hold an old one, and a
// clock may go back): time, counter and 64 random bits.
std::string nom_de_remise(WifiState& etat, std::int64_t maintenant) {
  std::array<unsigned char, 8> alea{};
  platform::octets_aleatoires(alea);
  std::string nom = std::to_string(maintenant) + "-" + std::to_string(++etat.numero_remise) + "-";
  constexpr std::string_view kHex = "0123456789abcdef";
  for (unsigned char o : alea) {
    nom += kHex[o >> 4];
    nom += kHex[o & 15];
  }
  return nom;
}

}  // namespace

json tirer_mutations(WifiState& etat, std::int64_t maintenant, std::string_view accuse) {
  // The main device stored the batch handed over last: it is forgotten.
  if (etat.remise.is_object() && !accuse.empty() && texte_de(etat.remise, "jeton") == accuse)
    etat.remise = json();
  // Once the queue and the flags are handed over, merging the last publication again would
  // drop what they held: it no longer leaves the state as it is.
  const bool nouveau =
      !etat.mutations_en_attente.empty() || etat.comptes_modifies || etat.invitations_modifiees;
  if (nouveau) contenu_modifie(etat);
  // Only what the server changed itself: the main device merges it field by field into its
  // own, newer accounts and invitations (a whole list handed back would undo what the owner
  // decided meanwhile, a revocation for one).
  auto changements = [](bool modifie, json& liste) {
    return modifie && liste.is_array() && !liste.empty() ? std::move(liste) : json();
  };
  json comptes = changements(etat.comptes_modifies, etat.changements_comptes);
  json invitations = changements(etat.invitations_modifiees, etat.changements_invitations);
  if (nouveau || etat.remise.is_object()) {
    // What was handed over and not confirmed comes first, then what is new: one batch under a
    // new name (or the same one when nothing was added).
    const json ancienne = etat.remise.is_object() ? std::move(etat.remise) : json::object();
    std::string jeton = texte_de(ancienne, "jeton");
    if (nouveau || jeton.empty()) jeton = nom_de_remise(etat, maintenant);
    json mutations =
        listes_jointes(ancienne.value("mutations", json()), std::move(etat.mutations_en_attente));
    etat.remise = json{
        {"jeton", jeton},
        {"mutations", mutations.is_null() ? json::array() : std::move(mutations)},
        {"comptes_maj", listes_jointes(ancienne.value("comptes_maj", json()), std::move(comptes))},
        {"invitations_maj",
         listes_jointes(ancienne.value("invitations_maj", json()), std::move(invitations))}};
  }
  json r{{"mutations", etat.remise.is_object() ? etat.remise["mutations"] : json::array()},
         {"comptes_maj", etat.remise.is_object() ? etat.remise["comptes_maj"] : json()},
         {"invitations_maj", etat.remise.is_object() ? etat.remise["invitations_maj"] : json()},
         {"jeton_tirage", texte_de(etat.remise, "jeton")},
         {"sessions", sessions_actives(etat, maintenant)},
         {"revision", etat.revision}};
  etat.mutations_en_attente = json::array();
  etat.comptes_modifies = false;
  etat.invitations_modifiees = false;
  etat.changements_comptes = json::array();
  etat.changements_invitations = json::array();
  return r;
}

bool revoquer_jeton(WifiState& etat, std::string_view jeton) {
  bool termine = false;
  for (auto& s : etat.sessions) {
    if (s.is_object() && egal_temps_constant(texte_de(s, "token"), jeton)) {
      termine = termine || !vrai_de(s, "revoquee");
      s["revoquee"] = true;
    }
  }
  return termine;
}

bool purger_sessions(WifiState& etat, std::int64_t maintenant) {
  if (!etat.sessions.is_array()) {
    etat.sessions = json::array();
    return true;
  }
  const std::size_t avant = etat.sessions.size();
  // Kept one more day after their expiry, so that the phone is first told "Session expirée
  // (durée maximale de 24 heures atteinte)." and then why it is refused, not "inconnue".
  const std::int64_t seuil =
      maintenant > INT64_MIN + kDureeSession ? maintenant - kDureeSession : INT64_MIN;
  json gardees = json::array();
  for (auto& s : etat.sessions) {
    if (dans_ses_24_heures(s, seuil)) gardees.push_back(std::move(s));
  }
  etat.sessions = std::move(gardees);
  return etat.sessions.size() != avant;
}

json contenu_fichier_etat(const WifiState& etat) {
  return json{{"sessions", etat.sessions},
              {"applied_op_uuids", etat.applied_op_uuids},
              {"revision", etat.revision},
              {"mutations_en_attente", etat.mutations_en_attente},
              {"remise", etat.remise},
              {"comptes_modifies", etat.comptes_modifies},
              {"changements_comptes", etat.changements_comptes},
              {"invitations_modifiees", etat.invitations_modifiees},
              {"changements_invitations", etat.changements_invitations}};
}

void restaurer_etat(WifiState& etat, const json& f, std::int64_t maintenant) {
  if (!f.is_object()) return;
  contenu_modifie(etat);
  if (auto it = f.find("sessions"); it != f.end() && it->is_array()) {
    json restaurees = json::array();
    for (const auto& stockee : *it) {
      // Within one process the copy in memory is newer (activity, revocation) than the file's.
      const json* retenue = &stockee;
      const std::string jeton = texte_de(stockee, "token");
      for (const auto& en_memoire : etat.sessions) {
        if (!jeton.empty() && texte_de(en_memoire, "token") == jeton) {
          retenue = &en_memoire;
          break;
        }
      }
      // Revoked sessions come back too while within their 24 hours, so that the phone still
      // hears "Session révoquée par le Propriétaire." rather than an unknown session.
      if (dans_ses_24_heures(*retenue, maintenant)) restaurees.push_back(*retenue);
    }
    etat.sessions = std::move(restaurees);
  }
  if (auto it = f.find("applied_op_uuids"); it != f.end() && it->is_array()) {
    etat.applied_op_uuids.clear();
    for (const auto& u : *it) {
      if (u.is_string()) etat.applied_op_uuids.push_back(u.get<std::string>());
    }
  }
  if (auto it = f.find("revision"); it != f.end()) {
    if (auto r = entier_positif_ou_nul(*it); r && *r > etat.revision) etat.revision = *r;
  }
  if (auto it = f.find("mutations_en_attente"); it != f.end() && it->is_array()) {
    json nouvelles = json::array();
    for (const auto& m : *it) {
      if (!m.is_object()) continue;
      const std::string op = texte_de(m, "op_uuid");
      bool deja = false;
      for (const auto& presente : etat.mutations_en_attente)
        deja = deja || texte_de(presente, "op_uuid") == op;
      if (!deja) nouvelles.push_back(m);
    }
    poser_mutations(etat.tables, nouvelles);
    for (auto& m : nouvelles) etat.mutations_en_attente.push_back(std::move(m));
  }
  // The batch handed over before the restart and never confirmed: handed over again. One
  // held in memory (a start while running) is the newer one.
  if (auto it = f.find("remise"); it != f.end() && it->is_object() && !etat.remise.is_object() &&
                                  !texte_de(*it, "jeton").empty() &&
                                  it->value("mutations", json()).is_array()) {
    etat.remise = *it;
  }
  // The server's own account and invitation changes not yet pulled, laid over the
  // publication just merged. A change already recorded in memory (a start while running)
  // is the newer one and is kept.
  if (auto it = f.find("changements_comptes"); it != f.end() && it->is_array()) {
    for (const auto& stocke : *it) {
      if (!stocke.is_object()) continue;
      json changement = changement_compte(stocke);
      if (texte_de(changement, "id").empty() && texte_de(changement, "identifiant").empty())
        continue;
      if (std::any_of(etat.changements_comptes.begin(), etat.changements_comptes.end(),
                      [&](const json& c) { return meme_compte(c, changement); })) {
        continue;
      }
      for (auto& compte : etat.comptes) {
        if (!compte.is_object() || !meme_compte(compte, changement)) continue;
        for (std::string_view champ : kChampsPremierAcces) {
          if (auto v = changement.find(champ); v != changement.end()) compte[champ] = *v;
        }
        break;
      }
      etat.changements_comptes.push_back(std::move(changement));
      etat.comptes_modifies = true;
    }
  }
  if (vrai_de(f, "comptes_modifies")) etat.comptes_modifies = true;
  if (auto it = f.find("changements_invitations"); it != f.end() && it->is_array()) {
    for (const auto& stocke : *it) {
      if (!stocke.is_object() || !stocke.contains("code") || !stocke["code"].is_string() ||
          !stocke.contains("statut") || !stocke["statut"].is_string()) {
        continue;
      }
      json changement{{"code", stocke["code"]}, {"statut", stocke["statut"]}};
      if (std::any_of(etat.changements_invitations.begin(), etat.changements_invitations.end(),
                      [&](const json& c) { return meme_code(c, changement); })) {
        continue;
      }
      for (auto& invitation : etat.invitations) {
        if (invitation.is_object() && invitation.contains("code") &&
            invitation["code"] == changement["code"] && !statut_final(invitation)) {
          invitation["statut"] = changement["statut"];
        }
      }
      etat.changements_invitations.push_back(std::move(changement));
      etat.invitations_modifiees = true;
    }
  }
  if (vrai_de(f, "invitations_modifiees")) etat.invitations_modifiees = true;
}

}  // namespace talmeo::collaboration
