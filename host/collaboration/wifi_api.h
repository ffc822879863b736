// The JSON API under "/api/wifi/": its route table and the handlers of each route, with
// their checks, French refusals and statuses. Handlers work on a WifiState that the caller
// has locked; they build the whole answer and never touch the socket, so the caller can
// release the lock before writing it. Not thread-safe by themselves (see WifiState).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "collaboration/http_request.h"
#include "collaboration/http_response.h"
#include "collaboration/wifi_state.h"

namespace talmeo::collaboration {

struct ContexteApi {
  std::int64_t maintenant = 0;  // milliseconds since 1970
  // Writes the state file; called after the events that persist (may be empty).
  std::function<void(const WifiState&)> enregistrer_etat;
  // The request body, parsed by the caller before it took the state lock (see analyser_corps);
  // null: the handler parses the request's body itself.
  const json* corps = nullptr;
  // Records one accepted change (a line appended beside the state file); empty: the state
  // file is written whole instead.
  std::function<void(const WifiState&, const json&)> journaliser;
};

using GestionnaireApi = Reponse (*)(WifiState&, const Requete&, const ContexteApi&);

// The handler for an exact method and path, or nullptr when the API has no such route.
GestionnaireApi route_api(std::string_view methode, std::string_view chemin);

// --- Handlers (exposed for tests) ------------------------------------------------------------
Reponse api_info(WifiState&, const Requete&, const ContexteApi&);
Reponse api_salt(WifiState&, const Requete&, const ContexteApi&);
Reponse api_rejoindre(WifiState&, const Requete&, const ContexteApi&);
Reponse api_defi(WifiState&, const Requete&, const ContexteApi&);
Reponse api_login(WifiState&, const Requete&, const ContexteApi&);
Reponse api_changer_acces(WifiState&, const Requete&, const ContexteApi&);
Reponse api_snapshot(WifiState&, const Requete&, const ContexteApi&);
Reponse api_mutate(WifiState&, const Requete&, const ContexteApi&);
Reponse api_logout(WifiState&, const Requete&, const ContexteApi&);

// --- Shared by the handlers -----------------------------------------------------------------
Reponse refus(int code, std::string_view message);

inline constexpr std::string_view kCorpsTropImbrique =
    "Requête invalide : données JSON trop imbriquées.";
inline constexpr std::string_view kMutationIncomplete =
    "Paramètres de mutation incomplets (table/op_uuid).";
// op_uuid, base_op_uuid and a deletion's id: at most kIdentiteMax of [A-Za-z0-9_-].
inline constexpr std::size_t kIdentiteMax = 100;
inline constexpr std::string_view kIdentiteInvalide =
    "Identifiant d'opération invalide : 100 caractères au plus, lettres, chiffres, - et _.";
inline constexpr std::size_t kMutationsEnAttenteMax = 10'000;
inline constexpr std::size_t kTombstonesMax = 50'000;
inline constexpr std::string_view kFileAttentePleine =
    "File d'attente de l'appareil maître pleine : réessayez dans un moment.";
// A page served before sign-in by challenge sends the digests themselves: it must be reloaded.
inline constexpr std::string_view kPageAncienne =
    "Cette page n'est plus à jour : rechargez-la, puis connectez-vous à nouveau.";
inline constexpr std::string_view kDefiRefuse =
    "Défi de connexion expiré ou invalide : recommencez la connexion.";
inline constexpr std::string_view kProprietaireSansMotDePasse =
    "Connexion du Propriétaire depuis un téléphone non autorisée. Sur l'appareil maître, ouvrez "
    "Paramètres, « Connexion depuis un téléphone », et définissez un mot de passe d'au moins 8 "
    "caractères.";

// A session ended because its account's PIN or password was changed from another device.
inline constexpr std::string_view kFinAccesModifies = "acces_modifies";
inline constexpr std::string_view kSessionFermeeAccesModifies =
    "Session fermée : le PIN de ce compte a été modifié depuis un autre appareil. "
    "Reconnectez-vous.";

// Lower-cased identifier of an account ("" when it has none).
std::string identifiant_minuscule(const json& compte);
// First account whose identifier matches `cherche` (already trimmed and lower-cased).
json* compte_par_identifiant(WifiState& etat, const std::string& cherche);
bool a_mot_de_passe(const json& compte);
// The owner signs in from a phone only once a password is set on the main device.
bool proprietaire_sans_mot_de_passe(const json& compte);
// The first `n` characters (code points) of valid UTF-8 text.
std::string debut_caracteres(const std::string& s, std::size_t n);
// Throttle keys: the peer's address, and the identifier tried at sign-in.
std::string cle_adresse(const Requete& r);
std::string cle_identifiant(const std::string& identifiant);
Reponse trop_de_tentatives(std::int64_t attente);

// A request body for the handlers: the JSON object it holds, an empty object for anything
// else; nullopt when it nests arrays/objects deeper than kProfondeurJsonMax (refused, 400).
std::optional<json> analyser_corps(std::string_view corps);

// The refusal for a body that analyser_corps refused, by route path.
Reponse refus_corps_imbrique(std::string_view chemin);

// The request body as a JSON object; anything else, a too deeply nested body included, reads
// as an empty object.
json corps_objet(const Requete& r);

// The body the caller parsed (ContexteApi::corps), else the request's body parsed into `local`.
const json& corps_requete(const Requete& r, const ContexteApi& c, json& local);

// Checks the bearer token's session; on success refreshes its activity time and returns a
// copy of its account, else sets `refus_session` to the French refusal (always a 401).
std::optional<json> verifier_session(WifiState& etat, std::string_view jeton,
                                     std::int64_t maintenant, std::string& refus_session);

// Session token: 64 lower-case hex characters from the system's cryptographic source.
std::string nouveau_jeton();

}  // namespace talmeo::collaboration
