/*
 * Wi-Fi collaboration API handlers and their helpers. A fixed table maps method and path to a
 * handler, which receives the shared WifiState, the request and a context carrying the clock, an
 * optional parsed body and an optional save callback. Account lookups compare Unicode lower-cased
 * identifiers. The salt and invitation routes check etat.tentatives per address first and answer
 * 429 while it asks to wait, recording a failure on an unknown identifier or code.
 * verifier_session resolves a bearer token to its account: it marks the session revoked in memory
 * on expiry, inactivity or an inactive account, and otherwise stamps its last activity.
 */
#include "collaboration/wifi_api.h"

#include <algorithm>
#include <array>
#include <utility>

#include "collaboration/texte.h"
#include "commands.h"
#include "platform/platform.h"

namespace talmeo::collaboration {
namespace {

struct Route {
  std::string_view methode;
  std::string_view chemin;
  GestionnaireApi gestionnaire;
};

// route_api scans these entries in order and returns the first exact match on both method and
// path.
constexpr std::array<Route, 9> kRoutes{{
    {"GET", "/api/wifi/info", &api_info},
    {"GET", "/api/wifi/salt", &api_salt},
    {"POST", "/api/wifi/defi", &api_defi},
    {"POST", "/api/wifi/login", &api_login},
    {"POST", "/api/wifi/changer-acces", &api_changer_acces},
    {"POST", "/api/wifi/rejoindre", &api_rejoindre},
    {"GET", "/api/wifi/snapshot", &api_snapshot},
    {"POST", "/api/wifi/mutate", &api_mutate},
    {"POST", "/api/wifi/logout", &api_logout},
}};

// Sets an invitation's status for a presented code. The change waits in memory for the
// main device's pull; the state file keeps it meanwhile, written only when the status
// actually changes so that presenting the same code again costs no write.
void changer_statut(WifiState& etat, json& invitation, const char* statut, const ContexteApi& c) {
  const bool change = texte_de(invitation, "statut") != statut;
  invitation["statut"] = statut;
  noter_invitation_modifiee(etat, invitation);
  // The save callback is optional; without it, the change stays in memory only.
  if (change && c.enregistrer_etat) c.enregistrer_etat(etat);
}

}  // namespace

std::string identifiant_minuscule(const json& compte) {
  return minuscules_unicode(texte_de(compte, "identifiant"));
}

// The search value must already be lower-cased the same way. An empty search never matches, not
// even an account with no identifier. The pointer returned points into etat.comptes.
json* compte_par_identifiant(WifiState& etat, const std::string& cherche) {
  if (cherche.empty()) return nullptr;
  for (auto& c : etat.comptes) {
    if (identifiant_minuscule(c) == cherche) return &c;
  }
  return nullptr;
}

bool a_mot_de_passe(const json& compte) {
  return !texte_de(compte, "mot_de_passe_hash_hex").empty();
}

bool proprietaire_sans_mot_de_passe(const json& compte) {
  return texte_de(compte, "role") == "proprietaire" && !a_mot_de_passe(compte);
}

// Counts lead bytes (any byte not of the form 10xxxxxx) and stops at the lead byte after the n-th,
// so a sequence is never cut; e.g. "été" with n=2 gives "ét", 3 bytes.
std::string debut_caracteres(const std::string& s, std::size_t n) {
  std::size_t i = 0, compte = 0;
  while (i < s.size()) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (compte == n) break;
      ++compte;
    }
    ++i;
  }
  return s.substr(0, i);
}

// The prefixes keep address keys and identifier keys apart in one store.
std::string cle_adresse(const Requete& r) { return "adresse:" + r.pair; }
std::string cle_identifiant(const std::string& identifiant) { return "identifiant:" + identifiant; }

Reponse trop_de_tentatives(std::int64_t attente) { return refus(429, message_attente(attente)); }

GestionnaireApi route_api(std::string_view methode, std::string_view chemin) {
  for (const auto& r : kRoutes) {
    if (r.methode == methode && r.chemin == chemin) return r.gestionnaire;
  }
  return nullptr;
}

Reponse refus(int code, std::string_view message) {
  return reponse_json(code, json{{"ok", false}, {"erreur", message}});
}

// There are three outcomes: nullopt only when the body is too deeply nested, the parsed object, or
// an empty object for invalid JSON, arrays and scalars, so handlers then see missing fields.
std::optional<json> analyser_corps(std::string_view corps) {
  JsonLu lu = lire_json_borne(corps);
  if (lu.trop_profond) return std::nullopt;
  if (lu.valide && lu.valeur.is_object()) return std::move(lu.valeur);
  return json::object();
}

Reponse refus_corps_imbrique(std::string_view chemin) {
  return refus(400, chemin == "/api/wifi/mutate" ? kMutationIncomplete : kCorpsTropImbrique);
}

// This also turns the too-deep case into an empty object; code that has to reject deep bodies must
// call analyser_corps instead.
json corps_objet(const Requete& r) { return analyser_corps(r.corps).value_or(json::object()); }

// Returns c.corps when it is already parsed, else fills `local`; `local` must outlive the
// reference returned.
const json& corps_requete(const Requete& r, const ContexteApi& c, json& local) {
  if (c.corps != nullptr) return *c.corps;
  local = corps_objet(r);
  return local;
}

// 32 random bytes become 64 lower-case hex characters, high nibble first.
std::string nouveau_jeton() {
  std::array<unsigned char, 32> alea{};
  platform::octets_aleatoires(alea);
  std::string jeton;
  jeton.reserve(64);
  for (unsigned char o : alea) {
    jeton += "0123456789abcdef"[o >> 4];
    jeton += "0123456789abcdef"[o & 15];
  }
  return jeton;
}

Reponse api_info(WifiState& etat, const Requete&, const ContexteApi&) {
  return reponse_json(
      200, json{{"mode_principal", true},
                {"app_nom", etat.app_nom},
                {"app_version", etat.app_version},
                {"structure_nom", texte_de(etat.structure, "nomOrganisme", "Mon Entreprise")},
                {"revision", etat.revision}});
}

Reponse api_salt(WifiState& etat, const Requete& r, const ContexteApi& c) {
  // Looking up identifiers one by one is a guess like any other: throttled per address.
  if (auto attente = etat.tentatives.attente(cle_adresse(r), c.maintenant))
    return trop_de_tentatives(attente);
  // Trimmed and then lower-cased, so it compares equal to identifiant_minuscule. Only an unknown
  // identifier records a failure; the 403 refusals below do not.
  const std::string cherche =
      minuscules_unicode(rogner(parametre_requete(r.requete, "identifiant")));
  const json* compte = compte_par_identifiant(etat, cherche);
  if (compte == nullptr) {
    etat.tentatives.echec(cle_adresse(r), c.maintenant);
    return refus(404, "Identifiant collaborateur introuvable sur l'appareil maître.");
  }
  if (!vrai_de(*compte, "actif")) return refus(403, "Ce compte a été révoqué par le Propriétaire.");
  if (proprietaire_sans_mot_de_passe(*compte)) return refus(403, kProprietaireSansMotDePasse);
  return reponse_json(200, json{{"ok", true},
                                {"sel_hex", texte_de(*compte, "sel_hex")},
                                {"a_mot_de_passe", a_mot_de_passe(*compte)},
                                {"premier_acces", vrai_de(*compte, "premier_acces")}});
}

Reponse api_rejoindre(WifiState& etat, const Requete& r, const ContexteApi& c) {
  json local;
  const json& corps = corps_requete(r, c, local);
  if (auto attente = etat.tentatives.attente(cle_adresse(r), c.maintenant))
    return trop_de_tentatives(attente);
  // The code is compared trimmed but otherwise exactly, and the first invitation holding it is
  // used.
  const std::string code(rogner(texte_de(corps, "code")));
  json* invitation = nullptr;
  for (auto& i : etat.invitations) {
    if (i.is_object() && i.contains("code") && i["code"].is_string() &&
        i["code"].get<std::string>() == code) {
      invitation = &i;
      break;
    }
  }
  if (invitation == nullptr) {
    etat.tentatives.echec(cle_adresse(r), c.maintenant);
    return refus(404, "Code d'invitation introuvable sur l'appareil maître.");
  }
  // Any known code resets the address, even when it is then refused as used, cancelled or expired.
  etat.tentatives.succes(cle_adresse(r));
  const std::string statut = texte_de(*invitation, "statut");
  if (statut == "consommee") return refus(400, "Cette invitation a déjà été utilisée.");
  if (statut == "annulee") return refus(400, "Cette invitation a été annulée.");
  // A missing or zero expiry means no expiry, and a negative clock counts as past it. E.g. expiry
  // 1000 with clock 1001 sets "expiree", and the state is saved only the first time.
  if (auto expire = entier_positif_ou_nul(invitation->value("expire_le_ms", json()));
      expire && *expire > 0 &&
      (c.maintenant < 0 || *expire < static_cast<std::uint64_t>(c.maintenant))) {
    changer_statut(etat, *invitation, "expiree", c);
    return refus(
        400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
  }
  const std::string collaborateur_id = texte_de(*invitation, "collaborateur_id");
  const std::string identifiant = minuscules_unicode(texte_de(*invitation, "identifiant"));
  const json* compte = nullptr;
  // The first account matching either the invitation's collaborator id or its lower-cased
  // identifier is used.
  for (const auto& k : etat.comptes) {
    if ((!collaborateur_id.empty() && texte_de(k, "id") == collaborateur_id) ||
        (!identifiant.empty() && identifiant_minuscule(k) == identifiant)) {
      compte = &k;
      break;
    }
  }
  if (compte == nullptr) return refus(404, "Compte collaborateur associé introuvable.");
  if (!vrai_de(*compte, "actif")) return refus(403, "Ce compte collaborateur a été révoqué.");
  changer_statut(etat, *invitation, "reservee", c);
  return reponse_json(200, json{{"ok", true},
                                {"identifiant", texte_de(*compte, "identifiant")},
                                {"nom_complet", texte_de(*compte, "nom_complet")},
                                {"role", texte_de(*compte, "role", "operateur")},
                                {"premier_acces", vrai_de(*compte, "premier_acces")},
                                {"a_mot_de_passe", a_mot_de_passe(*compte)},
                                {"sel_hex", texte_de(*compte, "sel_hex")}});
}

// Sets refus_session on each refusal. Each stored token is compared in constant time, so a session
// with an empty token never matches. Revocations made here change only the in-memory state. On
// success it returns a copy of the account's JSON.
std::optional<json> verifier_session(WifiState& etat, std::string_view jeton,
                                     std::int64_t maintenant, std::string& refus_session) {
  if (jeton.empty()) {
    refus_session = "Jeton de session manquant.";
    return std::nullopt;
  }
  json* session = nullptr;
  for (auto& s : etat.sessions) {
    if (s.is_object() && egal_temps_constant(texte_de(s, "token"), jeton)) {
      session = &s;
      break;
    }
  }
  if (session == nullptr) {
    refus_session = "Session inconnue ou expirée.";
    return std::nullopt;
  }
  if (vrai_de(*session, "revoquee")) {
    refus_session = texte_de(*session, "motif_fin") == kFinAccesModifies
                        ? std::string(kSessionFermeeAccesModifies)
                        : std::string("Session révoquée par le Propriétaire.");
    return std::nullopt;
  }
  // A missing or invalid expiry counts as 0, so with a positive clock such a session is treated as
  // expired; a clock of zero or less skips this check.
  const auto expire = entier_positif_ou_nul(session->value("expire_le_ms", json())).value_or(0);
  if (maintenant > 0 && expire < static_cast<std::uint64_t>(maintenant)) {
    (*session)["revoquee"] = true;
    refus_session = "Session expirée (durée maximale de 24 heures atteinte).";
    return std::nullopt;
  }
  if (inactivite(*session, maintenant) >= kInactiviteMax) {
    (*session)["revoquee"] = true;
    refus_session = "Session expirée après 5 minutes d'inactivité.";
    return std::nullopt;
  }
  const std::string compte_id = texte_de(*session, "compte_id");
  const json* compte = nullptr;
  for (const auto& k : etat.comptes) {
    if (!compte_id.empty() && texte_de(k, "id") == compte_id) {
      compte = &k;
      break;
    }
  }
  if (compte == nullptr) {
    refus_session = "Compte collaborateur introuvable.";
    return std::nullopt;
  }
  if (!vrai_de(*compte, "actif")) {
    (*session)["revoquee"] = true;
    refus_session = "Ce compte a été révoqué par le Propriétaire.";
    return std::nullopt;
  }
  (*session)["derniere_activite_ms"] = maintenant;
  return *compte;
}

}  // namespace talmeo::collaboration
