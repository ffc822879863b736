// The sign-in routes: the challenge with the server's share of the key exchange, the sign-in
// that opens the sealed channel (see canal_scelle.h and defis_connexion.h), and the change of
// one's own PIN and password, which travels inside the channel.
#include <algorithm>

#include "collaboration/canal_scelle.h"
#include "collaboration/defis_connexion.h"
#include "collaboration/texte.h"
#include "collaboration/wifi_api.h"
#include "collaboration/wifi_canal.h"

namespace talmeo::collaboration {
namespace {

constexpr std::string_view kIdentifiantInconnuSel =
    "Identifiant collaborateur introuvable sur l'appareil maître.";
constexpr std::string_view kNouveauxAccesIllisibles =
    "Nouveaux accès illisibles : rechargez la page puis recommencez.";
constexpr std::string_view kConnexionInvalide =
    "Requête de connexion invalide : rechargez la page puis recommencez.";
// One answer for a wrong PIN and a wrong password: the exchange cannot tell them apart.
constexpr std::string_view kSecretsIncorrects = "Code PIN ou mot de passe incorrect.";
constexpr std::string_view kSecretsActuelsIncorrects = "Code PIN ou mot de passe actuel incorrect.";
constexpr std::size_t kSessionsParAppareil = 3;
constexpr std::size_t kSessionsParCompte = 16;
constexpr std::size_t kClesAppareilParCompte = 8;

bool hex_minuscule(const std::string& s, std::size_t longueur) {
  return s.size() == longueur && std::all_of(s.begin(), s.end(), [](char ch) {
           return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f');
         });
}

// The password-related string of the exchange: the two stored digests.
std::string prs(const json& compte) {
  return texte_de(compte, "pin_hash_hex") + texte_de(compte, "mot_de_passe_hash_hex");
}

// Replaces the account's salt and digests, and notes it for the main device's next pull.
void remplacer_acces(WifiState& etat, json& compte, const std::string& sel, const std::string& pin,
                     const std::string& mdp, std::int64_t maintenant) {
  compte["sel_hex"] = sel;
  compte["pin_hash_hex"] = pin;
  if (!mdp.empty()) compte["mot_de_passe_hash_hex"] = mdp;
  compte["acces_modifie_le"] = horodatage_iso(maintenant);
  noter_compte_modifie(etat, compte);
}

// The new salt and digests of a body, checked as the account will store them.
bool nouveaux_acces_valides(const std::string& sel, const std::string& pin, const std::string& mdp,
                            bool mdp_requis) {
  return hex_minuscule(sel, 32) && hex_minuscule(pin, 64) &&
         (mdp.empty() ? !mdp_requis : hex_minuscule(mdp, 64));
}

std::string empreinte_cle_appareil(const std::string& cle) {
  return canal::hex(canal::hmac256("talmeo-appareil-v1", cle));
}

// True (and the key forgotten: each serves once) when `cle` was handed to this account.
bool prendre_cle_appareil(WifiState& etat, const std::string& compte_id, const std::string& cle) {
  if (cle.empty()) return false;
  auto it = etat.cles_appareils.find(compte_id);
  if (it == etat.cles_appareils.end()) return false;
  const std::string e = empreinte_cle_appareil(cle);
  auto trouve = std::find_if(it->second.begin(), it->second.end(),
                             [&e](const std::string& k) { return egal_temps_constant(k, e); });
  if (trouve == it->second.end()) return false;
  it->second.erase(trouve);
  return true;
}

std::string nouvelle_cle_appareil(WifiState& etat, const std::string& compte_id) {
  const std::string cle = canal::hex(canal::aleatoire(32));
  auto& cles = etat.cles_appareils[compte_id];
  cles.push_back(empreinte_cle_appareil(cle));
  if (cles.size() > kClesAppareilParCompte) cles.erase(cles.begin());
  return cle;
}

// A device signing in again ends its own sessions of the account beyond kSessionsParAppareil,
// and an account keeps at most kSessionsParCompte live sessions: the oldest ones end.
void limiter_sessions(WifiState& etat, const std::string& compte_id, const std::string& adresse,
                      std::int64_t maintenant) {
  std::vector<json*> vivantes, de_l_appareil;
  for (auto& s : etat.sessions) {
    if (!s.is_object() || texte_de(s, "compte_id") != compte_id || vrai_de(s, "revoquee") ||
        entier_positif_ou_nul(s.value("expire_le_ms", json())).value_or(0) <=
            static_cast<std::uint64_t>(std::max<std::int64_t>(maintenant, 0)))
      continue;
    vivantes.push_back(&s);
    auto canal = etat.canaux.find(texte_de(s, "token"));
    if (canal != etat.canaux.end() && canal->second.adresse == adresse) de_l_appareil.push_back(&s);
  }
  auto finir = [](json* s) {
    (*s)["revoquee"] = true;
    (*s)["motif_fin"] = "remplacee";
  };
  while (de_l_appareil.size() >= kSessionsParAppareil) {
    finir(de_l_appareil.front());
    std::erase(vivantes, de_l_appareil.front());
    de_l_appareil.erase(de_l_appareil.begin());
  }
  while (vivantes.size() >= kSessionsParCompte) {
    finir(vivantes.front());
    vivantes.erase(vivantes.begin());
  }
}

// The sealed answer of a sign-in whose exchange succeeded (counter 0 under the server's key).
Reponse reponse_scellee(const Reponse& interne, const canal::Cles& cles, const std::string& ad) {
  return sceller_reponse(interne, cles.hote, 0, ad);
}

}  // namespace

Reponse api_defi(WifiState& etat, const Requete& r, const ContexteApi& c) {
  json local;
  const json& corps = corps_requete(r, c, local);
  const std::string cle_pair = cle_adresse(r);
  if (auto attente = etat.tentatives.attente(cle_pair, c.maintenant))
    return trop_de_tentatives(attente);
  const std::string cherche = minuscules_unicode(rogner(texte_de(corps, "identifiant")));
  const auto sid = canal::depuis_hex(texte_de(corps, "sid"));
  const auto ya = canal::depuis_hex(texte_de(corps, "ya"));
  if (!sid || sid->size() != canal::kTailleSid || !ya || ya->size() != canal::kTaillePoint)
    return refus(400, kConnexionInvalide);
  const json* compte = compte_par_identifiant(etat, cherche);
  if (compte == nullptr) {
    etat.tentatives.echec(cle_pair, c.maintenant);
    return refus(404, kIdentifiantInconnuSel);
  }
  if (!vrai_de(*compte, "actif")) return refus(403, "Ce compte a été révoqué par le Propriétaire.");
  if (proprietaire_sans_mot_de_passe(*compte)) return refus(403, kProprietaireSansMotDePasse);
  const std::string defi = etat.defis.creer(cherche, r.pair, *sid, *ya, c.maintenant);
  const auto yb = canal::multiplier(etat.defis.scalaire_serveur(defi),
                                    canal::generateur(prs(*compte), cherche, *sid));
  if (!yb) return refus(400, kConnexionInvalide);
  return reponse_json(200, json{{"ok", true},
                                {"defi", canal::hex(defi)},
                                {"yb", canal::hex(*yb)},
                                {"expire_le_ms", c.maintenant + kDureeDefi}});
}

Reponse api_login(WifiState& etat, const Requete& r, const ContexteApi& c) {
  json local;
  const json& corps = corps_requete(r, c, local);
  if (corps.contains("pin_hash_hex") || corps.contains("preuve_pin"))
    return refus(400, kPageAncienne);
  const std::string cherche = minuscules_unicode(rogner(texte_de(corps, "identifiant")));
  const std::string cle_pair = cle_adresse(r);
  // Guesses are stopped hard per identifier and address, and per address (many accounts tried
  // from one device); across addresses an identifier is only slowed, and a device holding a
  // key from an earlier sign-in of the account is never held back by others' failures.
  const std::string cle_id_pair = cle_identifiant(cherche) + "|" + cle_pair;
  if (auto attente = std::max(etat.tentatives.attente(cle_id_pair, c.maintenant),
                              etat.tentatives.attente(cle_pair, c.maintenant))) {
    return trop_de_tentatives(attente);
  }
  const std::int64_t ralenti =
      etat.tentatives_identifiant.attente(cle_identifiant(cherche), c.maintenant);
  auto echec = [&](int code, std::string_view message) {
    etat.tentatives.echec(cle_id_pair, c.maintenant);
    etat.tentatives.echec(cle_pair, c.maintenant);
    if (!cherche.empty()) etat.tentatives_identifiant.echec(cle_identifiant(cherche), c.maintenant);
    return ralenti > 0 ? trop_de_tentatives(ralenti) : refus(code, message);
  };
  json* compte = compte_par_identifiant(etat, cherche);
  if (compte == nullptr) return echec(401, "Identifiant introuvable sur l'appareil maître.");
  if (!vrai_de(*compte, "actif"))
    return refus(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");
  if (proprietaire_sans_mot_de_passe(*compte)) return refus(403, kProprietaireSansMotDePasse);
  const auto sid = canal::depuis_hex(texte_de(corps, "sid"));
  const auto ya = canal::depuis_hex(texte_de(corps, "ya"));
  const auto defi = canal::depuis_hex(texte_de(corps, "defi"));
  const auto scelle = canal::depuis_hex(texte_de(corps, "scelle"));
  if (!sid || !ya || !defi || !scelle) return refus(400, kConnexionInvalide);
  if (etat.defis.verifier(*defi, cherche, r.pair, *sid, *ya, c.maintenant) !=
      DefisConnexion::Issue::accepte) {
    etat.tentatives.echec(cle_pair, c.maintenant);
    return refus(401, kDefiRefuse);
  }
  // The server's half of the exchange, computed again from the challenge.
  const std::string yb_scalaire = etat.defis.scalaire_serveur(*defi);
  const std::string g = canal::generateur(prs(*compte), cherche, *sid);
  const auto yb = canal::multiplier(yb_scalaire, g);
  const auto k = canal::multiplier(yb_scalaire, *ya);
  if (!yb || !k) return echec(401, kSecretsIncorrects);
  const canal::Cles cles = canal::deriver_cles(canal::isk(*sid, *k, *ya, "", *yb, *defi));
  const std::string ad = texte_de(corps, "defi");
  const auto clair = canal::ouvrir(cles.telephone, 0, ad, *scelle);
  json interieur = clair ? analyser_corps(*clair).value_or(json::object()) : json::object();
  const std::string compte_id = texte_de(*compte, "id");
  if (!clair || (ralenti > 0 &&
                 !prendre_cle_appareil(etat, compte_id, texte_de(interieur, "cle_appareil")))) {
    return echec(401, kSecretsIncorrects);
  }
  etat.defis.marquer_utilise(*defi, c.maintenant);
  etat.tentatives.succes(cle_id_pair);
  etat.tentatives.succes(cle_pair);
  etat.tentatives_identifiant.succes(cle_identifiant(cherche));
  if (ralenti == 0) prendre_cle_appareil(etat, compte_id, texte_de(interieur, "cle_appareil"));

  if (vrai_de(*compte, "premier_acces")) {
    // The new digests arrive sealed: a listener never sees them.
    const std::string sel = texte_de(interieur, "nouveau_sel_hex");
    const std::string pin = texte_de(interieur, "nouveau_pin_hash_hex");
    const std::string mdp = texte_de(interieur, "nouveau_mdp_hash_hex");
    if (sel.empty() || pin.empty() || mdp.empty()) {
      return reponse_scellee(
          refus(400,
                "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ "
                "caractères) et votre nouveau PIN à 6 chiffres."),
          cles, ad);
    }
    if (!nouveaux_acces_valides(sel, pin, mdp, true))
      return reponse_scellee(refus(400, kNouveauxAccesIllisibles), cles, ad);
    (*compte)["premier_acces"] = false;
    remplacer_acces(etat, *compte, sel, pin, mdp, c.maintenant);
  }
  const std::string code_invite(rogner(texte_de(interieur, "code_invite")));
  if (!code_invite.empty()) {
    for (auto& i : etat.invitations) {
      if (i.is_object() && i.contains("code") && i["code"].is_string() &&
          i["code"].get<std::string>() == code_invite) {
        i["statut"] = "consommee";
        noter_invitation_modifiee(etat, i);
      }
    }
  }
  const std::string libelle =
      interieur.contains("device_label") && interieur["device_label"].is_string()
          ? debut_caracteres(interieur["device_label"].get<std::string>(), 80)
          : std::string("Appareil collaborateur");
  limiter_sessions(etat, compte_id, r.pair, c.maintenant);
  const std::string jeton = nouveau_jeton();
  etat.sessions.push_back(json{{"token", jeton},
                               {"compte_id", compte_id},
                               {"identifiant", texte_de(*compte, "identifiant")},
                               {"nom_complet", texte_de(*compte, "nom_complet")},
                               {"role", texte_de(*compte, "role", "operateur")},
                               {"device_label", libelle},
                               {"cree_le_ms", c.maintenant},
                               {"derniere_activite_ms", c.maintenant},
                               {"expire_le_ms", c.maintenant + kDureeSession},
                               {"revoquee", false}});
  // Channels of sessions that ended are forgotten here, so that the map stays small.
  std::erase_if(etat.canaux, [&etat](const auto& e) {
    for (const auto& s : etat.sessions) {
      if (s.is_object() && texte_de(s, "token") == e.first) return vrai_de(s, "revoquee");
    }
    return true;
  });
  etat.canaux[jeton] = CanalSession{cles.telephone, cles.hote, r.pair, 0, 0};
  if (c.enregistrer_etat) c.enregistrer_etat(etat);
  return reponse_scellee(
      reponse_json(200, json{{"ok", true},
                             {"token", jeton},
                             {"cle_appareil", nouvelle_cle_appareil(etat, compte_id)},
                             {"compte", compte_public(*compte)},
                             {"structure", etat.structure},
                             {"revision", etat.revision}}),
      cles, ad);
}

Reponse api_changer_acces(WifiState& etat, const Requete& r, const ContexteApi& c) {
  json local;
  const json& corps = corps_requete(r, c, local);
  std::string motif;
  const auto session_compte = verifier_session(etat, r.jeton, c.maintenant, motif);
  if (!session_compte) return refus(401, motif);
  const std::string compte_id = texte_de(*session_compte, "id");
  json* compte = nullptr;
  for (auto& k : etat.comptes) {
    if (texte_de(k, "id") == compte_id) {
      compte = &k;
      break;
    }
  }
  if (compte == nullptr) return refus(401, "Compte collaborateur introuvable.");
  const std::string cle_id = cle_identifiant(identifiant_minuscule(*compte));
  const std::string cle_pair = cle_adresse(r);
  if (auto attente = std::max(etat.tentatives.attente(cle_id, c.maintenant),
                              etat.tentatives.attente(cle_pair, c.maintenant))) {
    return trop_de_tentatives(attente);
  }
  // The current secrets travel sealed; a wrong one is a guess like at sign-in (a stolen
  // session must not become a way to try PINs), but it does not end the session: 403.
  const std::string pin_actuel = texte_de(*compte, "pin_hash_hex");
  const std::string mdp_actuel = texte_de(*compte, "mot_de_passe_hash_hex");
  const bool secrets_ok =
      !pin_actuel.empty() && egal_temps_constant(texte_de(corps, "pin_hash_hex"), pin_actuel) &&
      (mdp_actuel.empty() ||
       egal_temps_constant(texte_de(corps, "mot_de_passe_hash_hex"), mdp_actuel));
  if (!secrets_ok) {
    etat.tentatives.echec(cle_id, c.maintenant);
    etat.tentatives.echec(cle_pair, c.maintenant);
    return refus(403, kSecretsActuelsIncorrects);
  }
  etat.tentatives.succes(cle_id);
  etat.tentatives.succes(cle_pair);
  const std::string sel = texte_de(corps, "nouveau_sel_hex");
  const std::string pin = texte_de(corps, "nouveau_pin_hash_hex");
  const std::string mdp = texte_de(corps, "nouveau_mdp_hash_hex");
  // The salt changes, so a password the account has must come with its new digest.
  if (!nouveaux_acces_valides(sel, pin, mdp, a_mot_de_passe(*compte)))
    return refus(400, kNouveauxAccesIllisibles);
  // Counted apart from the first access, so that the main device journals each change even
  // when it pulls a first access and a change at once.
  (*compte)["changements_acces"] =
      entier_positif_ou_nul(compte->value("changements_acces", json())).value_or(0) + 1;
  remplacer_acces(etat, *compte, sel, pin, mdp, c.maintenant);
  // Whoever else holds a session of this account (a phone left signed in, a stolen token)
  // must sign in again with the new secrets.
  int fermees = 0;
  for (auto& s : etat.sessions) {
    if (s.is_object() && texte_de(s, "compte_id") == compte_id && !vrai_de(s, "revoquee") &&
        !egal_temps_constant(texte_de(s, "token"), r.jeton)) {
      s["revoquee"] = true;
      s["motif_fin"] = kFinAccesModifies;
      ++fermees;
    }
  }
  if (c.enregistrer_etat) c.enregistrer_etat(etat);
  return reponse_json(
      200, json{{"ok", true}, {"compte", compte_public(*compte)}, {"sessions_fermees", fermees}});
}

}  // namespace talmeo::collaboration
