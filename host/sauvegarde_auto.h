// Automatic backups, host side: where they go (a folder chosen through the host's own folder
// picker, or Documents\TALMEO Verolan\Sauvegardes), the key derived from the owner's passphrase
// kept for this user only, and the write of one backup file made by the page: named here,
// written through a temporary file and a rename, read back, then the older automatic backups
// rotated. The page never hands a path: only file contents and the key.
// Commands run one at a time on the window's thread; the pure functions are thread-safe.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace talmeo {

// Opens the system's folder picker; nullopt when the user cancels.
using ChoisirDossier = std::function<std::optional<std::filesystem::path>()>;

// Name of an automatic backup made at that local time:
// "xov-sauvegarde-auto-AAAAMMJJ-HHMMSS.talmeo.json".
std::string nom_sauvegarde_auto(int annee, int mois, int jour, int heure, int minute, int seconde);

// Whether `nom` is exactly a name nom_sauvegarde_auto can make (valid date and time digits).
bool est_nom_sauvegarde_auto(std::string_view nom);

// Among the names of a folder, the automatic backups to delete so that there remain the newest
// of each of the 7 most recent days and the newest of each of the 12 most recent months that
// have one. Names that are not automatic backups are never listed. Depends on the names only,
// not on the clock: a clock set wrong cannot make everything look old.
std::vector<std::string> sauvegardes_a_supprimer(const std::vector<std::string>& noms);

class SauvegardeAuto {
 public:
  // `configuration`: the host's private folder for the chosen folder and the key;
  // `par_defaut`: the default backup folder.
  SauvegardeAuto(std::filesystem::path configuration, std::filesystem::path par_defaut,
                 ChoisirDossier choisir);

  // JSON text {dossier, dossierParDefaut, cleEnregistree, protection[, choisi]}.
  Resultat etat() const;
  Resultat choisir_dossier();
  Resultat revenir_dossier_par_defaut();
  // `sel_hex`: the 16-byte salt; `cle_hex`: the 32-byte key PBKDF2-SHA-256 derived from the
  // passphrase with that salt (lower-case hexadecimal both).
  Resultat enregistrer_cle(std::string_view sel_hex, std::string_view cle_hex);
  // JSON text {sel, cle} in lower-case hexadecimal.
  Resultat lire_cle() const;
  Resultat oublier_cle();
  // Writes one backup file (the encrypted container, as base64) into the folder; JSON text
  // {chemin, supprimes}.
  Resultat ecrire(std::string_view contenu_base64);

 private:
  std::filesystem::path dossier_courant(bool& par_defaut) const;
  Resultat etat_avec(std::optional<bool> choisi) const;

  std::filesystem::path configuration_;
  std::filesystem::path par_defaut_;
  ChoisirDossier choisir_;
};

// The host's default: configuration in the window's data folder, backups under Documents.
void enregistrer_commandes_sauvegarde(RegistreCommandes& registre, ChoisirDossier choisir);

// Registers the seven commands over `sauvegarde`, which must outlive the registry.
void enregistrer_commandes_sauvegarde(RegistreCommandes& registre, SauvegardeAuto& sauvegarde);

}  // namespace talmeo
