/*
 * Stores the page's automatic backups as timestamped files and trims them, and keeps the page's
 * backup salt and key between sessions. A SauvegardeAuto holds the configuration folder, which
 * stores the chosen-folder text file and the key file, along with a default backup folder and a
 * folder picker. ecrire decodes the content and picks the folder, default or chosen. It then finds
 * a free name, writes the file atomically, reads it back and removes older backups by a day and
 * month rule. enregistrer_commandes_sauvegarde routes named commands to one process-wide instance.
 * An empty configuration path turns off choosing a folder and storing the key.
 */
#include "sauvegarde_auto.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "collaboration/texte.h"
#include "files.h"
#include "platform/platform.h"
#include "talmeo_identite.h"

namespace talmeo {
namespace {

// The same product code and folder (kDossierApplication) as the files the page saves by hand.
constexpr std::string_view kPrefixe = "xov-sauvegarde-auto-";
constexpr std::string_view kSuffixe = ".talmeo.json";
// Prefix, 15 timestamp characters (AAAAMMJJ-HHMMSS), suffix. Only names of exactly this length can
// count as ours.
constexpr std::size_t kLongueurNom = kPrefixe.size() + 15 + kSuffixe.size();
constexpr const char* kSousDossier = "Sauvegardes";
constexpr const char* kFichierCle = "cle-sauvegarde.bin";
constexpr const char* kFichierDossier = "dossier-sauvegarde.txt";
// The hex forms received and returned are twice these lengths: 32 and 64 characters.
constexpr std::size_t kLongueurSel = 16;
constexpr std::size_t kLongueurCle = 32;
// Format of the key file's content: this byte, the salt, the key.
constexpr unsigned char kVersionCle = 1;

// Returned when there is no configuration folder, or when reading the key file yields nothing
// without an error text.
constexpr std::string_view kCleAbsente =
    "Clé de sauvegarde automatique absente : réactivez les sauvegardes automatiques avec votre "
    "phrase secrète.";

// True for an empty view. Callers fix the lengths beforehand.
bool chiffres(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only called on text already checked by chiffres, so no sign or overflow handling is needed. For
// example, "07" gives 7.
int entier(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// mois must be 1 to 12, which the caller checks first. Years divisible by 100 are leap only when
// divisible by 400, so 2000 has 29 February days and 2100 has 28.
int jours_du_mois(int annee, int mois) {
  static constexpr int jours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
  return mois == 2 && bissextile ? 29 : jours[mois - 1];
}

// Accepts lowercase hex only and needs exactly 2 × longueur characters. "1f" gives byte 31, while
// "1F" or an odd length gives nullopt.
std::optional<std::string> hex_vers_octets(std::string_view hex, std::size_t longueur) {
  if (hex.size() != longueur * 2) return std::nullopt;
  auto valeur = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string octets;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int h = valeur(hex[i]), l = valeur(hex[i + 1]);
    if (h < 0 || l < 0) return std::nullopt;
    octets.push_back(static_cast<char>(h * 16 + l));
  }
  return octets;
}

// Lowercase, two characters per byte, so hex_vers_octets reads back what this writes. Byte 200
// gives "c8".
std::string octets_vers_hex(std::string_view octets) {
  std::string hex;
  for (unsigned char o : octets) {
    hex.push_back("0123456789abcdef"[o >> 4]);
    hex.push_back("0123456789abcdef"[o & 15]);
  }
  return hex;
}

std::string texte_pour_page(const std::filesystem::path& chemin) {
  return collaboration::reparer_utf8(platform::texte_chemin(chemin));
}

// Reads the whole file as bytes. Returns nullopt if it cannot be opened or a read fails, and an
// empty string for an empty file.
std::optional<std::string> lire_fichier(const std::filesystem::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return std::nullopt;
  std::string contenu((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return std::nullopt;
  return contenu;
}

}  // namespace

// Zero-padded fixed widths keep every name the same length, so sorting names sorts times. Month 3
// is written "03" and second 5 is written "05".
std::string nom_sauvegarde_auto(int annee, int mois, int jour, int heure, int minute, int seconde) {
  char horodatage[32];
  std::snprintf(horodatage, sizeof horodatage, "%04d%02d%02d-%02d%02d%02d", annee, mois, jour,
                heure, minute, seconde);
  return std::string(kPrefixe) + horodatage + std::string(kSuffixe);
}

// Checks a real calendar moment: a year of at least 2000, a day that exists in its month, and a
// time up to 23:59:59. Any other file in the folder is never considered for deletion.
bool est_nom_sauvegarde_auto(std::string_view nom) {
  if (nom.size() != kLongueurNom || !nom.starts_with(kPrefixe) || !nom.ends_with(kSuffixe)) {
    return false;
  }
  const std::string_view h = nom.substr(kPrefixe.size(), 15);  // AAAAMMJJ-HHMMSS
  if (h[8] != '-' || !chiffres(h.substr(0, 8)) || !chiffres(h.substr(9))) return false;
  const int annee = entier(h.substr(0, 4)), mois = entier(h.substr(4, 2)),
            jour = entier(h.substr(6, 2));
  if (annee < 2000 || mois < 1 || mois > 12 || jour < 1 || jour > jours_du_mois(annee, mois)) {
    return false;
  }
  return entier(h.substr(9, 2)) < 24 && entier(h.substr(11, 2)) < 60 &&
         entier(h.substr(13, 2)) < 60;
}

// Walks our names from newest to oldest. A file is kept if it is the newest of its day among the
// first 7 distinct days seen, or the newest of its month among the first 12 months. Example: three
// files from one day, with that day and month not yet seen, keep the newest for both, and the
// other two are returned for deletion.
std::vector<std::string> sauvegardes_a_supprimer(const std::vector<std::string>& noms) {
  std::vector<std::string> siennes;
  std::copy_if(noms.begin(), noms.end(), std::back_inserter(siennes), est_nom_sauvegarde_auto);
  // Fixed-width time stamps: the names sort as the times do. Newest first.
  std::sort(siennes.begin(), siennes.end(), std::greater<>());
  // Duplicate names would otherwise put the same file on the delete list, since its day and month
  // are already taken.
  siennes.erase(std::unique(siennes.begin(), siennes.end()), siennes.end());
  std::set<std::string> jours, mois;
  std::vector<std::string> a_supprimer;
  for (const auto& nom : siennes) {
    const std::string jour = nom.substr(kPrefixe.size(), 8);
    const std::string leur_mois = jour.substr(0, 6);
    bool garder = false;
    if (!jours.contains(jour) && jours.size() < 7) {
      jours.insert(jour);
      garder = true;
    }
    if (!mois.contains(leur_mois) && mois.size() < 12) {
      mois.insert(leur_mois);
      garder = true;
    }
    // Otherwise a newer file already stands for its day and its month.
    if (!garder) a_supprimer.push_back(nom);
  }
  return a_supprimer;
}

SauvegardeAuto::SauvegardeAuto(std::filesystem::path configuration,
                               std::filesystem::path par_defaut, ChoisirDossier choisir)
    : configuration_(std::move(configuration)),
      par_defaut_(std::move(par_defaut)),
      choisir_(std::move(choisir)) {}

// par_defaut stays true, and the default folder is returned, when there is no configuration, when
// the file is missing or empty, when conversion throws, or when the path is relative.
std::filesystem::path SauvegardeAuto::dossier_courant(bool& par_defaut) const {
  par_defaut = true;
  if (configuration_.empty()) return par_defaut_;
  auto texte = lire_fichier(configuration_ / kFichierDossier);
  if (!texte || texte->empty()) return par_defaut_;
  std::filesystem::path chemin;
  try {
    chemin = platform::chemin_utf8(collaboration::reparer_utf8(*texte));
  } catch (const std::exception&) {
    return par_defaut_;  // a damaged file: the default folder rather than none
  }
  if (!chemin.is_absolute()) return par_defaut_;
  par_defaut = false;
  return chemin;
}

// choisi appears only after a choice attempt: true when a folder was saved, false when the picker
// returned nothing. cleEnregistree is true when the key file can be read.
Resultat SauvegardeAuto::etat_avec(std::optional<bool> choisi) const {
  bool par_defaut = true;
  const auto dossier = dossier_courant(par_defaut);
  bool cle = false;
  if (!configuration_.empty()) {
    std::string erreur;
    cle = platform::lire_secret_utilisateur(configuration_ / kFichierCle, erreur).has_value();
  }
  nlohmann::json r = {{"dossier", texte_pour_page(dossier)},
                      {"dossierParDefaut", par_defaut},
                      {"cleEnregistree", cle},
                      {"protection", platform::description_protection_secret()}};
  if (choisi) r["choisi"] = *choisi;
  return Resultat::succes(texte_reponse(r));
}

Resultat SauvegardeAuto::etat() const { return etat_avec(std::nullopt); }

Resultat SauvegardeAuto::choisir_dossier() {
  if (configuration_.empty()) {
    return Resultat::echec("Choix du dossier impossible : dossier de configuration inconnu");
  }
  if (!choisir_) return Resultat::echec("Choix du dossier impossible : sélecteur indisponible");
  auto choix = choisir_();
  // A cancelled picker is not an error: the reply is the state, with choisi false.
  if (!choix) return etat_avec(false);
  std::error_code ec;
  if (!choix->is_absolute() || !std::filesystem::is_directory(*choix, ec)) {
    return Resultat::echec("Choix du dossier impossible : ce n'est pas un dossier existant");
  }
  // Not a secret: kept in clear beside the key, readable by the user only.
  std::filesystem::create_directories(configuration_, ec);
  if (ec) return Resultat::echec("Choix du dossier impossible : " + ec.message());
  const auto erreur = platform::ecrire_fichier_atomique(configuration_ / kFichierDossier,
                                                        platform::texte_chemin(*choix), true);
  if (!erreur.empty()) return Resultat::echec("Choix du dossier impossible : " + erreur);
  return etat_avec(true);
}

// A missing file is not an error: remove with an error_code then returns false without setting ec.
Resultat SauvegardeAuto::revenir_dossier_par_defaut() {
  std::error_code ec;
  if (!configuration_.empty()) std::filesystem::remove(configuration_ / kFichierDossier, ec);
  if (ec) return Resultat::echec("Retour au dossier par défaut impossible : " + ec.message());
  return etat_avec(std::nullopt);
}

// Both inputs are checked before the disk is touched. The stored content is the version byte, the
// 16-byte salt and the 32-byte key, 49 bytes in all.
Resultat SauvegardeAuto::enregistrer_cle(std::string_view sel_hex, std::string_view cle_hex) {
  auto sel = hex_vers_octets(sel_hex, kLongueurSel);
  auto cle = hex_vers_octets(cle_hex, kLongueurCle);
  if (!sel || !cle) {
    return Resultat::echec("Enregistrement de la clé impossible : sel ou clé invalide");
  }
  if (configuration_.empty()) {
    return Resultat::echec(
        "Enregistrement de la clé impossible : dossier de configuration inconnu");
  }
  std::string contenu(1, static_cast<char>(kVersionCle));
  contenu += *sel;
  contenu += *cle;
  const auto erreur = platform::ecrire_secret_utilisateur(configuration_ / kFichierCle, contenu);
  // The local copy is wiped whether or not the write succeeded.
  std::fill(contenu.begin(), contenu.end(), '\0');
  if (!erreur.empty()) return Resultat::echec("Enregistrement de la clé impossible : " + erreur);
  return etat_avec(std::nullopt);
}

Resultat SauvegardeAuto::lire_cle() const {
  if (configuration_.empty()) return Resultat::echec(std::string(kCleAbsente));
  std::string erreur;
  auto contenu = platform::lire_secret_utilisateur(configuration_ / kFichierCle, erreur);
  if (!contenu) {
    if (erreur.empty()) return Resultat::echec(std::string(kCleAbsente));
    return Resultat::echec("Lecture de la clé de sauvegarde impossible : " + erreur);
  }
  // Anything other than exactly 49 bytes starting with kVersionCle is refused, not partly read.
  if (contenu->size() != 1 + kLongueurSel + kLongueurCle ||
      static_cast<unsigned char>((*contenu)[0]) != kVersionCle) {
    return Resultat::echec("Lecture de la clé de sauvegarde impossible : fichier de clé invalide");
  }
  const std::string_view v(*contenu);
  nlohmann::json r = {{"sel", octets_vers_hex(v.substr(1, kLongueurSel))},
                      {"cle", octets_vers_hex(v.substr(1 + kLongueurSel))}};
  std::fill(contenu->begin(), contenu->end(), '\0');
  return Resultat::succes(r.dump());
}

Resultat SauvegardeAuto::oublier_cle() {
  std::error_code ec;
  if (!configuration_.empty()) std::filesystem::remove(configuration_ / kFichierCle, ec);
  if (ec) return Resultat::echec("Suppression de la clé impossible : " + ec.message());
  return etat_avec(std::nullopt);
}

Resultat SauvegardeAuto::ecrire(std::string_view contenu_base64) {
  auto octets = decoder_base64(contenu_base64);
  if (!octets)
    return Resultat::echec("Sauvegarde automatique impossible : caractère base64 invalide");
  // Only an encrypted container: a JSON object (the page's own check decrypted it already).
  if (octets->size() < 2 || octets->front() != '{' || octets->back() != '}') {
    return Resultat::echec(
        "Sauvegarde automatique impossible : contenu qui n'est pas une sauvegarde");
  }
  bool par_defaut = true;
  const auto dossier = dossier_courant(par_defaut);
  std::error_code ec;
  // The default folder is created with its parents when missing.
  if (par_defaut) {
    std::filesystem::create_directories(dossier, ec);
    if (ec) return Resultat::echec("Création dossier impossible : " + ec.message());
  } else if (!std::filesystem::is_directory(dossier, ec)) {
    // A chosen folder is never created: it is a USB key or a network share that is missing.
    return Resultat::echec("Sauvegarde automatique impossible : dossier introuvable (" +
                           texte_pour_page(dossier) + "), clé USB ou disque débranché ?");
  }
  auto t = platform::date_heure_locale();
  // Two backups within one second (a closing backup right after another) would share a name:
  // the later one takes the next free second of the same day, never an existing file.
  auto nom = nom_sauvegarde_auto(t.annee, t.mois, t.jour, t.heure, t.minute, t.seconde);
  // Up to 60 later seconds are tried, for example 10:15:59 taken giving 10:16:00. The search stops
  // at 23:59:59, because the day is never advanced.
  for (int essai = 0;
       essai < 60 && std::filesystem::exists(dossier / platform::chemin_utf8(nom), ec); ++essai) {
    if (++t.seconde == 60) {
      t.seconde = 0;
      if (++t.minute == 60) {
        t.minute = 0;
        if (t.heure == 23) break;
        ++t.heure;
      }
    }
    nom = nom_sauvegarde_auto(t.annee, t.mois, t.jour, t.heure, t.minute, t.seconde);
  }
  const auto chemin = dossier / platform::chemin_utf8(nom);
  const std::string_view donnees(reinterpret_cast<const char*>(octets->data()), octets->size());
  const std::string erreur = platform::ecrire_fichier_atomique(chemin, donnees, false);
  if (!erreur.empty()) return Resultat::echec("Écriture de la sauvegarde impossible : " + erreur);
  // Read back from the disk: a failing key or a full disk can accept a write and lose it.
  auto relu = lire_fichier(chemin);
  // A copy that fails the check is removed, so it is never counted as a backup or left in place of
  // one.
  if (!relu || *relu != donnees) {
    std::filesystem::remove(chemin, ec);
    return Resultat::echec(
        "Vérification de la sauvegarde impossible : le fichier relu diffère de celui écrit");
  }
  // Rotation: only regular files whose name is exactly one of ours.
  std::vector<std::string> noms;
  // Listing stops at the first error, and rotation then works on the names gathered so far.
  for (auto it = std::filesystem::directory_iterator(dossier, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code ec_type;
    // is_regular_file follows links, so the is_symlink test is needed to leave out links to files.
    if (!it->is_regular_file(ec_type) || it->is_symlink(ec_type)) continue;
    noms.push_back(platform::texte_chemin(it->path().filename()));
  }
  nlohmann::json supprimes = nlohmann::json::array();
  for (const auto& n : sauvegardes_a_supprimer(noms)) {
    // The file just written is never removed, even if the rule picks it.
    if (n == nom) continue;
    std::error_code ec_suppression;
    // Only removals that succeeded are reported. Failures are skipped silently.
    if (std::filesystem::remove(dossier / platform::chemin_utf8(n), ec_suppression)) {
      supprimes.push_back(n);
    }
  }
  return Resultat::succes(
      texte_reponse({{"chemin", texte_pour_page(chemin)}, {"supprimes", supprimes}}));
}

// Each handler holds s by reference, so s must outlive the registry's use of these commands.
void enregistrer_commandes_sauvegarde(RegistreCommandes& registre, SauvegardeAuto& s) {
  registre.enregistrer("etat_sauvegarde_automatique", {},
                       [&s](const nlohmann::json&) { return s.etat(); });
  registre.enregistrer("choisir_dossier_sauvegarde", {},
                       [&s](const nlohmann::json&) { return s.choisir_dossier(); });
  registre.enregistrer("dossier_sauvegarde_par_defaut", {},
                       [&s](const nlohmann::json&) { return s.revenir_dossier_par_defaut(); });
  registre.enregistrer("enregistrer_cle_sauvegarde",
                       {{"selHex", TypeArgument::Texte}, {"cleHex", TypeArgument::Texte}},
                       [&s](const nlohmann::json& a) {
                         return s.enregistrer_cle(a.at("selHex").get<std::string>(),
                                                  a.at("cleHex").get<std::string>());
                       });
  registre.enregistrer("lire_cle_sauvegarde", {},
                       [&s](const nlohmann::json&) { return s.lire_cle(); });
  registre.enregistrer("oublier_cle_sauvegarde", {},
                       [&s](const nlohmann::json&) { return s.oublier_cle(); });
  registre.enregistrer(
      "ecrire_sauvegarde_automatique", {{"contenuBase64", TypeArgument::Texte}},
      [&s](const nlohmann::json& a) { return s.ecrire(a.at("contenuBase64").get<std::string>()); });
}

void enregistrer_commandes_sauvegarde(RegistreCommandes& registre, ChoisirDossier choisir) {
  // Beside the window's own data, in the user's local data folder (never a roaming one).
  auto local = platform::dossier_donnees_local();
  // A static local: built once on the first call and reused after. A later call's choisir is
  // therefore ignored. Without a local data folder, the configuration path is empty, which turns
  // off choosing a folder and storing the key.
  static SauvegardeAuto sauvegarde(
      local ? *local / platform::chemin_utf8(kIdentifiantPaquet) / "sauvegarde-automatique"
            : std::filesystem::path(),
      dossier_base_documents() / kDossierApplication / kSousDossier, std::move(choisir));
  enregistrer_commandes_sauvegarde(registre, sauvegarde);
}

}  // namespace talmeo
