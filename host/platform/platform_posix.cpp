/*
 * POSIX side of the platform layer: environment values checked as UTF-8, folders resolved from
 * HOME and the XDG variables, xdg-open spawned without a shell, and files written with
 * open/write/fsync loops. ecrire_fichier_atomique writes a randomly named sibling temporary, syncs
 * it, renames it over the target and syncs the folder. ecrire_secret_utilisateur narrows the
 * folder to 0700 before calling it with `prive`, and lire_secret_utilisateur refuses any file
 * whose type, mode or owner does not match. Failures come back as strerror text, except a failing
 * random source, which throws.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/platform.h"

// Passed to posix_spawnp so the opener inherits this process's environment.
extern char** environ;

namespace talmeo::platform {
namespace {

// Every lead byte must announce one to four bytes, each followed by 10xxxxxx continuation bytes;
// e.g. "\xC3\xA9": 0xC3 >> 5 == 6 gives n = 2, and 0xA9 & 0xC0 == 0x80, so it passes.
bool utf8_valide(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    // n == 0 catches a stray continuation byte or a 0xF8+ byte; i + n past the end catches
    // truncation, e.g. "\xE2\x82" needs 3 bytes but has 2.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// A relative HOME or XDG_DATA_HOME would follow the current folder: treated as not set.
std::optional<std::filesystem::path> chemin_absolu(const char* variable) {
  auto valeur = variable_environnement(variable);
  if (!valeur) return std::nullopt;
  std::filesystem::path chemin(*valeur);
  if (!chemin.is_absolute()) return std::nullopt;
  return chemin;
}

std::optional<std::filesystem::path> maison() { return chemin_absolu("HOME"); }

// Reads XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs ("$HOME/Documents" form).
std::optional<std::filesystem::path> documents_user_dirs(const std::filesystem::path& home) {
  std::filesystem::path config = home / ".config";
  // When set, XDG_CONFIG_HOME replaces ~/.config as the folder holding user-dirs.dirs.
  if (auto xdg = variable_environnement("XDG_CONFIG_HOME")) config = std::filesystem::path(*xdg);
  // A missing file leaves the stream failed, so the loop never runs and nullopt follows.
  std::ifstream f(config / "user-dirs.dirs", std::ios::binary);
  std::string ligne;
  while (std::getline(f, ligne)) {
    const std::string cle = "XDG_DOCUMENTS_DIR=\"";
    // A prefix test: only lines starting with the key count, and the first one that yields a path
    // decides.
    if (ligne.rfind(cle, 0) != 0) continue;
    auto fin = ligne.rfind('"');
    // fin is the last quote; for XDG_DOCUMENTS_DIR="" it is the opening one's neighbour at index
    // 19 == cle.size(), so an empty value gives nullopt.
    if (fin <= cle.size()) return std::nullopt;
    std::string valeur = ligne.substr(cle.size(), fin - cle.size());
    // "$HOME/Documents" leaves "/Documents", stripped to "Documents", giving home/Documents.
    if (valeur.rfind("$HOME", 0) == 0) {
      std::string reste = valeur.substr(5);
      while (!reste.empty() && reste.front() == '/') reste.erase(0, 1);
      if (reste.empty()) return std::nullopt;  // Documents pointing at home itself
      return home / chemin_utf8(reste);
    }
    // Any other value is used only when absolute; otherwise the search goes on to later lines.
    if (!valeur.empty() && valeur.front() == '/') return chemin_utf8(valeur);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::u8string> variable_environnement(const char* nom) {
  const char* v = std::getenv(nom);
  // An empty value counts as unset, as on Windows.
  if (v == nullptr || *v == '\0') return std::nullopt;
  std::string_view s(v);
  // A value that is not UTF-8 is reported as unset, so callers take their fallback.
  if (!utf8_valide(s)) return std::nullopt;
  return std::u8string(s.begin(), s.end());
}

bool definir_variable_environnement(const char* nom, const std::optional<std::u8string>& valeur) {
  if (!valeur) return ::unsetenv(nom) == 0;
  const std::string v(valeur->begin(), valeur->end());
  return ::setenv(nom, v.c_str(), 1) == 0;
}

std::filesystem::path dossier_temporaire() {
  std::error_code ec;
  auto p = std::filesystem::temp_directory_path(ec);
  // /tmp when the standard library cannot name a temporary folder.
  return ec ? std::filesystem::path("/tmp") : p;
}

std::optional<std::filesystem::path> dossier_documents_bureau() {
  auto home = maison();
  if (!home) return std::nullopt;
  if (auto p = documents_user_dirs(*home)) return p;
  // Returned whether or not ~/Documents exists; creating it is left to the writer.
  return *home / "Documents";
}

std::optional<std::filesystem::path> dossier_donnees_local() {
  // Ignored unless absolute, so the fallback below then applies.
  if (auto xdg = chemin_absolu("XDG_DATA_HOME")) return xdg;
  auto home = maison();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

std::optional<std::filesystem::path> dossier_donnees_fenetre(std::string_view identifiant) {
  auto base = dossier_donnees_local();
  if (!base) return std::nullopt;
  return *base / chemin_utf8(identifiant);
}

std::string lancer_ouvreur(const std::u8string& cible) {
  std::string argument(cible.begin(), cible.end());
  // posix_spawnp looks it up on PATH; the target is one argv entry, never parsed by a shell.
  std::string programme = "xdg-open";
  char* argv[] = {programme.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener must not write into our standard streams.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, programme.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself rather than setting errno.
  if (rc != 0) return texte_erreur(rc);
  // Reap the child in the background so it never stays a zombie; we do not wait for it.
  std::thread([pid] {
    int statut = 0;
    // Retries only an interrupted wait; any other error ends the thread.
    while (waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

void octets_aleatoires(std::span<unsigned char> tampon) {
  std::size_t fait = 0;
  while (fait < tampon.size()) {
    // getrandom may fill fewer bytes than asked; the loop continues from `fait`.
    ssize_t n = getrandom(tampon.data() + fait, tampon.size() - fait, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("Source aléatoire indisponible : " + texte_erreur(errno));
    }
    fait += static_cast<std::size_t>(n);
  }
}

std::string texte_erreur(int code) {
  char tampon[256];
  // GNU strerror_r returns the message pointer.
  const char* m = strerror_r(code, tampon, sizeof tampon);
  return m ? std::string(m) : std::string("erreur ") + std::to_string(code);
}

std::string ajouter_au_fichier(const std::filesystem::path& cible, std::string_view octets) {
  // O_APPEND puts each write at the end; 0600 applies only when the file is created.
  int f = ::open(cible.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (f < 0) return texte_erreur(errno);
  std::size_t ecrits = 0;
  while (ecrits < octets.size()) {
    ssize_t n = ::write(f, octets.data() + ecrits, octets.size() - ecrits);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(f);
      return texte_erreur(e);
    }
    ecrits += static_cast<std::size_t>(n);
  }
  // Synced before closing so success means the bytes are on disk.
  if (::fsync(f) != 0) {
    int e = errno;
    ::close(f);
    return texte_erreur(e);
  }
  if (::close(f) != 0) return texte_erreur(errno);
  return {};
}

std::string ecrire_fichier_atomique(const std::filesystem::path& cible, std::string_view octets,
                                    bool prive) {
  // Six random bytes become twelve hex digits (0x3F gives "3f"), so the temporary is the target
  // name plus ".tmp-" and twelve digits.
  unsigned char alea[6];
  octets_aleatoires(alea);
  std::string suffixe = ".tmp-";
  for (unsigned char o : alea) {
    suffixe += "0123456789abcdef"[o >> 4];
    suffixe += "0123456789abcdef"[o & 15];
  }
  std::filesystem::path temporaire = cible;
  temporaire += suffixe;
  // O_EXCL refuses an existing name instead of reusing it; 0666 is still reduced by the umask.
  int f = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, prive ? 0600 : 0666);
  if (f < 0) return texte_erreur(errno);
  // Closes and removes the temporary, so a failed write leaves neither a stray file nor a changed
  // target.
  auto echec = [&](int e) {
    ::close(f);
    ::unlink(temporaire.c_str());
    return texte_erreur(e);
  };
  std::size_t ecrits = 0;
  while (ecrits < octets.size()) {
    ssize_t n = ::write(f, octets.data() + ecrits, octets.size() - ecrits);
    if (n < 0) {
      if (errno == EINTR) continue;
      return echec(errno);
    }
    ecrits += static_cast<std::size_t>(n);
  }
  if (::fsync(f) != 0) return echec(errno);
  // The descriptor is gone after close, so only the unlink remains to do.
  if (::close(f) != 0) {
    int e = errno;
    ::unlink(temporaire.c_str());
    return texte_erreur(e);
  }
  // Within one folder, rename swaps the target in a single step: readers see the old file or the
  // new one.
  if (::rename(temporaire.c_str(), cible.c_str()) != 0) {
    int e = errno;
    ::unlink(temporaire.c_str());
    return texte_erreur(e);
  }
  // The rename itself reaches the disk with the folder's entry.
  int d = ::open(cible.parent_path().empty() ? "." : cible.parent_path().c_str(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure to sync the folder is not reported: the file is already in place.
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return {};
}

std::string ecrire_secret_utilisateur(const std::filesystem::path& fichier,
                                      std::string_view secret) {
  const auto dossier = fichier.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(dossier, ec);
  if (ec) return ec.message();
  // The folder as well as the file: nobody else may even list or replace it.
  if (::chmod(dossier.c_str(), 0700) != 0) return texte_erreur(errno);
  return ecrire_fichier_atomique(fichier, secret, true);
}

std::optional<std::string> lire_secret_utilisateur(const std::filesystem::path& fichier,
                                                   std::string& erreur) {
  erreur.clear();
  // O_NOFOLLOW refuses a symbolic link as the final path component.
  const int f = ::open(fichier.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (f < 0) {
    // ENOENT leaves `erreur` empty, which callers read as "no key yet" rather than a failure.
    if (errno != ENOENT) erreur = texte_erreur(errno);
    return std::nullopt;
  }
  struct stat etat {};
  if (::fstat(f, &etat) != 0 || !S_ISREG(etat.st_mode)) {
    erreur = "fichier de clé invalide";
    ::close(f);
    return std::nullopt;
  }
  // Any group or other bit refuses the file, e.g. mode 0640, as does an owner other than the
  // effective user.
  if ((etat.st_mode & 077) != 0 || etat.st_uid != ::geteuid()) {
    erreur = "fichier de clé accessible à d'autres utilisateurs";
    ::close(f);
    return std::nullopt;
  }
  std::string contenu;
  char tampon[4096];
  for (;;) {
    ssize_t n = ::read(f, tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      erreur = texte_erreur(errno);
      ::close(f);
      return std::nullopt;
    }
    if (n == 0) break;
    contenu.append(tampon, static_cast<std::size_t>(n));
    // More than 64 KiB is treated as a bad key file, bounding what is read into memory.
    if (contenu.size() > 65536) {
      erreur = "fichier de clé invalide";
      ::close(f);
      return std::nullopt;
    }
  }
  ::close(f);
  return contenu;
}

std::string description_protection_secret() {
  return "dans un fichier lisible par votre seul compte utilisateur (droits 0600)";
}

DateHeureLocale date_heure_locale() {
  std::time_t t = std::time(nullptr);
  std::tm l{};
  ::localtime_r(&t, &l);
  // tm_year counts from 1900 and tm_mon from 0, hence the adjustments.
  return {l.tm_year + 1900, l.tm_mon + 1, l.tm_mday, l.tm_hour, l.tm_min, l.tm_sec};
}

std::string nom_machine() {
  char nom[256] = {};
  // One byte short of the buffer, so the zero-filled last byte always terminates a truncated name.
  if (::gethostname(nom, sizeof nom - 1) != 0) return {};
  return nom;
}

}  // namespace talmeo::platform
