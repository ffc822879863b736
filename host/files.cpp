#include "files.h"

#include <fstream>
#include <system_error>

#include "collaboration/texte.h"
#include "platform/platform.h"

namespace talmeo {
namespace {

bool caractere_permis(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '_' || c == '-' || c == '.';
}

bool espace_blanc(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Length of the UTF-8 sequence that starts with `c` (1 for an invalid lead byte, so that every
// stray byte becomes one "_").
std::size_t longueur_sequence(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c >> 5) == 0x6) return 2;
  if ((c >> 4) == 0xE) return 3;
  if ((c >> 3) == 0x1E) return 4;
  return 1;
}

int valeur_base64(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Names Windows keeps for devices, whatever the extension: a file "CON.pdf" cannot be
// created there, and "NUL.csv" would swallow what is written to it.
bool nom_reserve_windows(std::string_view nom) {
  std::string_view base = nom.substr(0, nom.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string haut;
  for (char c : base) haut.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  if (haut == "CON" || haut == "PRN" || haut == "AUX" || haut == "NUL") return true;
  return haut.size() == 4 && (haut.starts_with("COM") || haut.starts_with("LPT")) &&
         haut[3] >= '1' && haut[3] <= '9';
}

// The kinds of files the application writes, the only ones written and handed to the system's
// opener: a name chosen by the page must not turn a saved file into a program or a script.
bool genre_ecrit_par_application(std::string_view nom) {
  const auto point = nom.rfind('.');
  if (point == std::string_view::npos) return false;
  std::string extension;
  for (char c : nom.substr(point + 1))
    extension.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return extension == "pdf" || extension == "csv" || extension == "json" || extension == "png" ||
         extension == "jpg" || extension == "jpeg";
}

// `nom` if no file of that name is in `repertoire`, else "base (2).ext", "base (3).ext"…: a
// save never replaces a document the pharmacist already has (commands run one at a time, so
// two saves cannot pick the same free name). nullopt when every candidate is taken.
std::optional<std::filesystem::path> nom_libre(const std::filesystem::path& repertoire,
                                               const std::string& nom) {
  const auto point = nom.rfind('.');
  const std::string base = point == std::string::npos ? nom : nom.substr(0, point);
  const std::string extension = point == std::string::npos ? "" : nom.substr(point);
  for (int n = 1; n <= 9999; ++n) {
    const std::string candidat = n == 1 ? nom : base + " (" + std::to_string(n) + ")" + extension;
    const auto chemin = repertoire / platform::chemin_utf8(candidat);
    std::error_code ec;
    if (std::filesystem::symlink_status(chemin, ec).type() == std::filesystem::file_type::not_found)
      return chemin;
  }
  return std::nullopt;
}

}  // namespace

std::string nettoyer_nom(std::string_view entree, std::string_view defaut) {
  std::string s;
  s.reserve(entree.size());
  for (std::size_t i = 0; i < entree.size();) {
    auto c = static_cast<unsigned char>(entree[i]);
    if (c < 0x80) {
      s.push_back(caractere_permis(c) ? static_cast<char>(c) : '_');
      ++i;
      continue;
    }
    // One "_" per Unicode scalar value; continuation bytes of a valid sequence are consumed.
    std::size_t n = longueur_sequence(c);
    std::size_t k = 1;
    while (k < n && i + k < entree.size() &&
           (static_cast<unsigned char>(entree[i + k]) & 0xC0) == 0x80) {
      ++k;
    }
    s.push_back('_');
    i += (k == n) ? n : 1;
  }
  std::size_t debut = 0, fin = s.size();
  while (debut < fin && espace_blanc(static_cast<unsigned char>(s[debut]))) ++debut;
  while (fin > debut && espace_blanc(static_cast<unsigned char>(s[fin - 1]))) --fin;
  while (debut < fin && s[debut] == '.') ++debut;
  while (fin > debut && s[fin - 1] == '.') --fin;
  std::string resultat = s.substr(debut, fin - debut);
  if (resultat.empty() || resultat.find("..") != std::string::npos) return std::string(defaut);
  if (nom_reserve_windows(resultat)) return "_" + resultat;
  return resultat;
}

std::optional<std::vector<unsigned char>> decoder_base64(std::string_view texte) {
  std::vector<unsigned char> octets;
  octets.reserve(texte.size() / 4 * 3 + 3);
  std::uint32_t tampon = 0;
  int bits = 0;
  for (unsigned char c : texte) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
    if (c == '=') break;
    int v = valeur_base64(c);
    if (v < 0) return std::nullopt;
    tampon = (tampon << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      octets.push_back(static_cast<unsigned char>((tampon >> bits) & 0xFF));
    }
  }
  return octets;
}

std::filesystem::path dossier_base_documents() {
#ifdef _WIN32
  // The user's Documents folder as Explorer shows it (platform layer).
  if (auto documents = platform::dossier_documents_bureau()) return *documents;
#endif
  if (auto profil = platform::variable_environnement("USERPROFILE")) {
    return std::filesystem::path(*profil) / "Documents";
  }
  if (auto local = platform::variable_environnement("LOCALAPPDATA")) {
    return std::filesystem::path(*local);
  }
  if (auto documents = platform::dossier_documents_bureau()) return *documents;
  if (auto donnees = platform::dossier_donnees_local()) return *donnees;
  return platform::dossier_temporaire();
}

Resultat enregistrer_fichier_local(std::string_view, std::string_view nom_fichier,
                                   std::string_view contenu_base64, bool ouvrir_apres) {
  const std::string nom = nettoyer_nom(nom_fichier, "document-talmeo.pdf");
  if (!genre_ecrit_par_application(nom)) return Resultat::echec(std::string(kRefusGenreFichier));
  auto octets = decoder_base64(contenu_base64);
  if (!octets) return Resultat::echec("Caractère base64 invalide");

  const auto repertoire = dossier_base_documents() / platform::chemin_utf8(kDossierApplication);
  std::error_code ec;
  std::filesystem::create_directories(repertoire, ec);
  if (ec) return Resultat::echec("Création dossier impossible : " + ec.message());

  const auto libre = nom_libre(repertoire, nom);
  if (!libre)
    return Resultat::echec("Écriture fichier impossible : trop de fichiers nommés " + nom);
  const auto& chemin = *libre;
  // Through a temporary file and a rename: a failed write leaves an earlier file of the same
  // name whole.
  const std::string erreur = platform::ecrire_fichier_atomique(
      chemin, std::string_view(reinterpret_cast<const char*>(octets->data()), octets->size()),
      false);
  if (!erreur.empty()) return Resultat::echec("Écriture fichier impossible : " + erreur);
  // The path as text for the page: bytes that are not valid UTF-8 (a Documents folder named in
  // another encoding) become U+FFFD, so the answer can always be encoded.
  const std::string texte = collaboration::reparer_utf8(platform::texte_chemin(chemin));
  if (ouvrir_apres) {
    // A failure to open is deliberately ignored: the file is saved.
    (void)platform::lancer_ouvreur(chemin.u8string());
  }
  return Resultat::succes(texte);
}

bool url_externe_autorisee(std::string_view url) {
  constexpr std::string_view prefixe = "https://wa.me/";
  constexpr std::string_view texte = "?text=";
  if (url.substr(0, prefixe.size()) != prefixe) return false;
  std::string_view reste = url.substr(prefixe.size());
  // A telephone number (digits only), then nothing or the message, without control characters.
  std::size_t chiffres = 0;
  while (chiffres < reste.size() && reste[chiffres] >= '0' && reste[chiffres] <= '9') ++chiffres;
  reste.remove_prefix(chiffres);
  if (reste.empty()) return true;
  if (reste.substr(0, texte.size()) != texte) return false;
  for (unsigned char c : reste) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

Resultat ouvrir_url_externe(std::string_view url) {
  if (!url_externe_autorisee(url)) return Resultat::echec(std::string(kRefusUrlExterne));
  auto erreur = platform::lancer_ouvreur(std::u8string(url.begin(), url.end()));
  if (!erreur.empty()) return Resultat::echec("Ouverture externe impossible : " + erreur);
  return Resultat::rien();
}

}  // namespace talmeo
