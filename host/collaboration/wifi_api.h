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
};

using GestionnaireApi = Reponse (*)(WifiState&, const Requete&, const ContexteApi&);

// The handler for an exact method and path, or nullptr when the API has no such route.
GestionnaireApi route_api(std::string_view methode, std::string_view chemin);

// --- Handlers (exposed for tests) ------------------------------------------------------------
Reponse api_info(WifiState&, const Requete&, const ContexteApi&);
Reponse api_salt(WifiState&, const Requete&, const ContexteApi&);
Reponse api_rejoindre(WifiState&, const Requete&, const ContexteApi&);
Reponse api_login(WifiState&, const Requete&, const ContexteApi&);
Reponse api_snapshot(WifiState&, const Requete&, const ContexteApi&);
Reponse api_mutate(WifiState&, const Requete&, const ContexteApi&);
Reponse api_logout(WifiState&, const Requete&, const ContexteApi&);

// --- Shared by the handlers -----------------------------------------------------------------
Reponse refus(int code, std::string_view message);

// The request body as a JSON object; anything else reads as an empty object.
json corps_objet(const Requete& r);

// Checks the bearer token's session; on success refreshes its activity time and returns a
// copy of its account, else sets `refus_session` to the French refusal (always a 401).
std::optional<json> verifier_session(WifiState& etat, std::string_view jeton, std::int64_t maintenant,
                                     std::string& refus_session);

// Session token: 64 lower-case hex characters from the system's cryptographic source.
std::string nouveau_jeton();

}  // namespace talmeo::collaboration
