// The sign-in routes that prove a secret without sending it: the challenge, the sign-in
// and the change of one's own PIN and password (see defis_connexion.h for the proof).
#include <algorithm>

#include "collaboration/defis_connexion.h"
#include "collaboration/texte.h"
#include "collaboration/wifi_api.h"

namespace talmeo::collaboration {
namespace {

constexpr std::string_view kIdentifiantInconnuSel =
    "Identifiant collaborateur introuvable sur l'appareil maître.";
constexpr std::string_view kNouveauxAccesIllisibles =
    "Nouveaux accès illisibles : rechargez la page puis recommencez.";

enum class Preuves { valides, pin_faux, mot_de_passe_faux };

// Checks the proofs of the PIN and (when the account has one) of the password for a
// challenge. An empty stored digest never matches: it would make a key anyone knows.
Preuves verifier_preuves(const json& compte, const json& corps, std::string_view defi,
                         const std::string& identifiant) {
  const std::string pin = texte_de(compte, "pin_hash_hex");
  const bool pin_ok = !pin.empty() && egal_temps_constant(texte_de(corps, "preuve_pin"),
                                                          preuve_defi(pin, defi, identifiant));
  if (!pin_ok) return Preuves::pin_faux;
  if (const std::string mdp = texte_de(compte, "mot_de_passe_hash_hex");
      !mdp.empty() && !egal_temps_constant(texte_de(corps, "preuve_mot_de_passe"),
                                           preuve_defi(mdp, defi, identifiant))) {
    return Preuves::mot_de_passe_faux;
  }
  return Preuves::valides;
}

// A request of a page made before sign-in by challenge: it sends the digests themselves.
bool ancienne_forme(const json& corps) {
  return !texte_de(corps, "pin_hash_hex").empty() ||
         !texte_de(corps, "mot_de_passe_hash_hex").empty();
}

bool hex_minuscule(const std::string& s, std::size_t longueur) {
  return s.size() == longueur && std::all_of(s.begin(), s.end(), [](char ch) {
           return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f');
         });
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

}  // namespace

Reponse api_defi(WifiState& etat, const Requete& r, const ContexteApi& c) {
  json local;
  const json& corps = corps_requete(r, c, local);
  const std::string cle_pair = cle_adresse(r);
  if (auto attente = etat.tentatives.attente(cle_pair, c.maintenant))
    return trop_de_tentatives(attente);
  const std::string cherche = minuscules_unicode(rogner(texte_de(corps, "identifiant")));
  const json* compte = compte_par_identifiant(etat, cherche);
  if (compte == nullptr) {
    etat.tentatives.echec(cle_pair, c.maintenant);
    return refus(404, kIdentifiantInconnuSel);
  }
  if (!vrai_de(*compte, "actif")) return refus(403, "Ce compte a été révoqué par le Propriétaire.");
  if (proprietaire_sans_mot_de_passe(*compte)) return refus(403, kProprietaireSansMotDePasse);
  const std::string defi = etat.defis.creer(cherche, r.pair, c.maintenant);
  return reponse_json(
      200, json{{"ok", true}, {"defi", defi}, {"expire_le_ms", c.maintenant + kDureeDefi}});
}

Reponse api_login(WifiState& etat, const Requete& r, const ContexteApi& c) {
  json local;
  const json& corps = corps_requete(r, c, local);
  if (ancienne_forme(corps)) return refus(400, kPageAncienne);
  const std::string identifiant(rogner(texte_de(corps, "identifiant")));
  const std::string code_invite(rogner(texte_de(corps, "code_invite")));
  const std::string libelle = corps.contains("device_label") && corps["device_label"].is_string()
                                  ? debut_caracteres(corps["device_label"].get<std::string>(), 80)
                                  : std::string("Appareil collaborateur");

  // Failed guesses are counted per identifier (one account attacked from many devices) and
  // per address (many accounts tried from one device).
  const std::string cherche = minuscules_unicode(identifiant);
  const std::string cle_id = cle_identifiant(cherche);
  const std::string cle_pair = cle_adresse(r);
  if (auto attente = std::max(etat.tentatives.attente(cle_id, c.maintenant),
                              etat.tentatives.attente(cle_pair, c.maintenant))) {
    return trop_de_tentatives(attente);
  }
  auto echec = [&](std::string_view message) {
    if (!cherche.empty()) etat.tentatives.echec(cle_id, c.maintenant);
    etat.tentatives.echec(cle_pair, c.maintenant);
    return refus(401, message);
  };
  json* compte = compte_par_identifiant(etat, cherche);
  if (compte == nullptr) return echec("Identifiant introuvable sur l'appareil maître.");
  if (!vrai_de(*compte, "actif"))
    return refus(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");
  if (proprietaire_sans_mot_de_passe(*compte)) return refus(403, kProprietaireSansMotDePasse);
  const std::string defi = texte_de(corps, "defi");
  if (etat.defis.prendre(defi, cherche, r.pair, c.maintenant) != DefisConnexion::Issue::accepte) {
    etat.tentatives.echec(cle_pair, c.maintenant);
    return refus(401, kDefiRefuse);
  }
  switch (verifier_preuves(*compte, corps, defi, cherche)) {
    case Preuves::pin_faux:
      return echec("Code PIN incorrect.");
    case Preuves::mot_de_passe_faux:
      return echec("Mot de passe incorrect.");
    case Preuves::valides:
      break;
  }
  etat.tentatives.succes(cle_id);
  etat.tentatives.succes(cle_pair);
  if (vrai_de(*compte, "premier_acces")) {
    // No secret is shared yet with which to protect them: the new digests travel once.
    const std::string sel = texte_de(corps, "nouveau_sel_hex");
    const std::string pin = texte_de(corps, "nouveau_pin_hash_hex");
    const std::string mdp = texte_de(corps, "nouveau_mdp_hash_hex");
    if (sel.empty() || pin.empty() || mdp.empty()) {
      return refus(400,
                   "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ "
                   "caractères) et "
                   "votre nouveau PIN à 6 chiffres.");
    }
    (*compte)["premier_acces"] = false;
    remplacer_acces(etat, *compte, sel, pin, mdp, c.maintenant);
  }
  if (!code_invite.empty()) {
    for (auto& i : etat.invitations) {
      if (i.is_object() && i.contains("code") && i["code"].is_string() &&
          i["code"].get<std::string>() == code_invite) {
        i["statut"] = "consommee";
        noter_invitation_modifiee(etat, i);
      }
    }
  }
  const std::string jeton = nouveau_jeton();
  etat.sessions.push_back(json{{"token", jeton},
                               {"compte_id", texte_de(*compte, "id")},
                               {"identifiant", texte_de(*compte, "identifiant")},
                               {"nom_complet", texte_de(*compte, "nom_complet")},
                               {"role", texte_de(*compte, "role", "operateur")},
                               {"device_label", libelle},
                               {"cree_le_ms", c.maintenant},
                               {"derniere_activite_ms", c.maintenant},
                               {"expire_le_ms", c.maintenant + kDureeSession},
                               {"revoquee", false}});
  if (c.enregistrer_etat) c.enregistrer_etat(etat);
  return reponse_json(200, json{{"ok", true},
                                {"token", jeton},
                                {"compte", compte_public(*compte)},
                                {"structure", etat.structure},
                                {"revision", etat.revision}});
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
  const std::string cherche = identifiant_minuscule(*compte);
  const std::string cle_id = cle_identifiant(cherche);
  const std::string cle_pair = cle_adresse(r);
  if (auto attente = std::max(etat.tentatives.attente(cle_id, c.maintenant),
                              etat.tentatives.attente(cle_pair, c.maintenant))) {
    return trop_de_tentatives(attente);
  }
  const std::string defi = texte_de(corps, "defi");
  if (etat.defis.prendre(defi, cherche, r.pair, c.maintenant) != DefisConnexion::Issue::accepte) {
    etat.tentatives.echec(cle_pair, c.maintenant);
    return refus(400, kDefiRefuse);
  }
  // A wrong current secret is a guess like at sign-in (a stolen session must not become a
  // way to try PINs), but it does not end the session: 403, not 401.
  const Preuves preuves = verifier_preuves(*compte, corps, defi, cherche);
  if (preuves != Preuves::valides) {
    etat.tentatives.echec(cle_id, c.maintenant);
    etat.tentatives.echec(cle_pair, c.maintenant);
    return refus(403, preuves == Preuves::pin_faux ? "Code PIN actuel incorrect."
                                                   : "Mot de passe actuel incorrect.");
  }
  etat.tentatives.succes(cle_id);
  etat.tentatives.succes(cle_pair);
  // The new digests travel masked by the current ones (see defis_connexion.h).
  const std::string pin_actuel = texte_de(*compte, "pin_hash_hex");
  const std::string mdp_actuel = texte_de(*compte, "mot_de_passe_hash_hex");
  const std::string sel = texte_de(corps, "nouveau_sel_hex");
  const std::string pin = demasquer_empreinte(texte_de(corps, "nouveau_pin_hash_hex"), pin_actuel,
                                              "pin", defi, cherche);
  const std::string mdp_masque = texte_de(corps, "nouveau_mdp_hash_hex");
  const std::string mdp =
      mdp_masque.empty()
          ? std::string()
          : demasquer_empreinte(mdp_masque, mdp_actuel.empty() ? pin_actuel : mdp_actuel,
                                "mot_de_passe", defi, cherche);
  // The salt changes, so a password the account has must come with its new digest.
  if (!hex_minuscule(sel, 32) || pin.empty() || (!mdp_masque.empty() && mdp.empty()) ||
      (a_mot_de_passe(*compte) && mdp.empty())) {
    return refus(400, kNouveauxAccesIllisibles);
  }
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
