/*
 * Converts between UTF-8 and UTF-16, refusing malformed text, locates and tests the WebView2 data
 * folder, turns the engine's creation HRESULTs into a startup failure kind and a French message,
 * and builds the page-side entry script together with the two ends of its call protocol. A call
 * travels as text: the script's envoyer posts "id:message", decouper_message splits off the id,
 * and texte_reponse_appel wraps the answer under that same id. The script's listener then resolves
 * the waiting promise. The id and the "reponse" key are the only shared contract between the
 * script and the two C++ functions.
 */
#include "window/webview2_commun.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "commands.h"
#include "platform/platform.h"
#include "talmeo_identite.h"
#include "window/noyau_messages.h"

namespace talmeo::fenetre {

// Decodes one sequence per step, and any error returns nullopt for the whole text. The lead byte
// gives the length and its payload bits; 0xC0, 0xC1 and 0xF5 to 0xFF are refused as leads. For
// example, "é" is C3 A9: the lead gives 0x03 and n = 2, then (0x03 << 6) | 0x29 = 0xE9.
std::optional<std::u16string> utf16_depuis_utf8(std::string_view texte) {
  std::u16string sortie;
  sortie.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) {
    const auto c = static_cast<unsigned char>(texte[i]);
    std::uint32_t point;
    std::size_t n;
    if (c < 0x80) {
      point = c;
      n = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      point = c & 0x1Fu;
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      point = c & 0x0Fu;
      n = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      point = c & 0x07u;
      n = 4;
    } else {
      return std::nullopt;
    }
    // A sequence cut off by the end of the text is refused rather than read past the end.
    if (i + n > texte.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
      const auto suite = static_cast<unsigned char>(texte[i + k]);
      if ((suite & 0xC0u) != 0x80u) return std::nullopt;
      point = (point << 6) | (suite & 0x3Fu);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not Unicode text.
    if ((n == 3 && point < 0x800) || (n == 4 && point < 0x10000) || point > 0x10FFFF ||
        (point >= 0xD800 && point <= 0xDFFF))
      return std::nullopt;
    // Characters above U+FFFF become a surrogate pair. U+1F600 gives 0xF600 after the subtraction,
    // so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
    if (point >= 0x10000) {
      point -= 0x10000;
      sortie.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
      sortie.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FFu)));
    } else {
      sortie.push_back(static_cast<char16_t>(point));
    }
    i += n;
  }
  return sortie;
}

// Works as the reverse of utf16_depuis_utf8. A high surrogate must be followed by a low one, and a
// lone low surrogate is refused, so callers get nullopt for text that is not valid Unicode. For
// example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written as F0 9F 98
// 80.
std::optional<std::string> utf8_depuis_utf16(std::u16string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size(); ++i) {
    std::uint32_t point = texte[i];
    if (point >= 0xD800 && point <= 0xDBFF) {
      if (i + 1 >= texte.size() || texte[i + 1] < 0xDC00 || texte[i + 1] > 0xDFFF)
        return std::nullopt;
      point = 0x10000 + ((point - 0xD800) << 10) + (texte[i + 1] - 0xDC00u);
      ++i;
    } else if (point >= 0xDC00 && point <= 0xDFFF) {
      return std::nullopt;
    }
    if (point < 0x80) {
      sortie.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
      sortie.push_back(static_cast<char>(0xC0 | (point >> 6)));
      sortie.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
      sortie.push_back(static_cast<char>(0xE0 | (point >> 12)));
      sortie.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      sortie.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
      sortie.push_back(static_cast<char>(0xF0 | (point >> 18)));
      sortie.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
      sortie.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      sortie.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
  }
  return sortie;
}

// The engine's profile is kept under the local data folder, in a subfolder named after the package
// identifier.
std::filesystem::path dossier_stockage_webview2(const std::filesystem::path& donnees_locales) {
  return donnees_locales / platform::chemin_utf8(kIdentifiantPaquet) / "WebView2";
}

// Returns an empty string when the folder is usable, otherwise a French reason. A probe file is
// written because create_directories also succeeds on an existing folder that cannot be written
// to. A failure to remove the probe is not reported.
std::string preparer_dossier_ecriture(const std::filesystem::path& dossier) {
  const std::string nom = platform::texte_chemin(dossier);
  std::error_code ec;
  std::filesystem::create_directories(dossier, ec);
  if (ec) return "dossier de données " + nom + " impossible à créer : " + ec.message();
  const auto essai = dossier / "ecriture-essai.tmp";
  {
    std::ofstream flux(essai, std::ios::binary | std::ios::trunc);
    if (!flux || !(flux << "ok") || !flux.flush())
      return "dossier de données " + nom + " non accessible en écriture";
  }
  std::filesystem::remove(essai, ec);
  return {};
}

namespace {
// HRESULTs are compared as unsigned 32-bit values, so callers cast the signed HRESULT before
// passing it in.
constexpr std::uint32_t kFichierIntrouvable =
    0x80070002;                                     // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
constexpr std::uint32_t kAccesRefuse = 0x80070005;  // E_ACCESSDENIED
constexpr std::uint32_t kMemoire = 0x8007000E;      // E_OUTOFMEMORY
constexpr std::uint32_t kDisquePlein = 0x80070070;  // HRESULT_FROM_WIN32(ERROR_DISK_FULL)
constexpr std::uint32_t kAbandon = 0x80004004;      // E_ABORT
// HRESULT_FROM_WIN32(ERROR_INVALID_STATE): the data folder is used with other options.
constexpr std::uint32_t kEtatInvalide = 0x8007139F;
// HRESULT_FROM_WIN32(ERROR_UNKNOWN_PRODUCT) and (ERROR_PRODUCT_UNINSTALLED): the runtime in use
// was removed.
constexpr std::uint32_t kProduitInconnu = 0x80070645;
constexpr std::uint32_t kProduitDesinstalle = 0x8007064E;

// Formats the code as eight upper-case hex digits with a prefix, e.g. "0x80070005", well within
// the 16-byte buffer.
std::string code_hex(std::uint32_t hr) {
  char tampon[16];
  std::snprintf(tampon, sizeof tampon, "0x%08X", static_cast<unsigned>(hr));
  return tampon;
}
}  // namespace

// Any code not listed falls to Autre, including kMemoire and kAbandon.
EchecDemarrage echec_depuis_hresult(std::uint32_t hr) {
  switch (hr) {
    case kFichierIntrouvable:
      return EchecDemarrage::RuntimeAbsent;
    case kAccesRefuse:
    case kDisquePlein:
      return EchecDemarrage::DossierDonnees;
    case kEtatInvalide:
      return EchecDemarrage::DossierEnUsage;
    case kProduitInconnu:
    case kProduitDesinstalle:
      return EchecDemarrage::RuntimeRetire;
    default:
      return EchecDemarrage::Autre;
  }
}

bool creation_abandonnee(std::uint32_t hr) { return hr == kAbandon; }

// Creation is tried again for every code except abort, data folder in use with other options, and
// runtime not found; disk full and access denied are therefore retried.
bool creation_a_reessayer(std::uint32_t hr) {
  return hr != kAbandon && hr != kEtatInvalide && hr != kFichierIntrouvable;
}

std::string conseil_runtime_hors_ligne() {
  return "Sans Internet sur cet ordinateur : depuis un autre ordinateur, ouvrez la page "
         "https://developer.microsoft.com/microsoft-edge/webview2/ , téléchargez le programme "
         "« Evergreen Standalone Installer » (x64 pour un Windows 64 bits, x86 pour un Windows "
         "32 bits), copiez-le sur une clé USB puis lancez-le sur cet ordinateur.";
}

// The text always ends with the code in parentheses, e.g. "disque plein (0x80070070)", so an
// unlisted code still reaches the user.
std::string cause_hresult(std::uint32_t hr) {
  const std::string code = " (" + code_hex(hr) + ")";
  switch (hr) {
    case kFichierIntrouvable:
      return "Microsoft Edge WebView2 Runtime introuvable" + code;
    case kAccesRefuse:
      return "accès refusé au dossier de données du moteur web" + code;
    case kDisquePlein:
      return "disque plein" + code;
    case kMemoire:
      return "mémoire insuffisante" + code;
    case kAbandon:
      return "création du moteur web abandonnée" + code;
    case kEtatInvalide:
      return "dossier de données du moteur web déjà utilisé avec d'autres réglages" + code;
    case kProduitInconnu:
    case kProduitDesinstalle:
      return "Microsoft Edge WebView2 Runtime désinstallé ou remplacé pendant l'utilisation" + code;
    default:
      return "erreur du moteur web WebView2" + code;
  }
}

// The message is a fixed header, then the advice for the failure kind, then "Détail : " and the
// cause. Only RuntimeAbsent adds the offline installation advice.
std::string message_echec_demarrage(EchecDemarrage echec, std::string_view cause) {
  std::string texte = "TALMEO Verolan ne peut pas démarrer.\n\n";
  switch (echec) {
    case EchecDemarrage::RuntimeAbsent:
      texte +=
          "Le composant « Microsoft Edge WebView2 Runtime » n'est pas installé sur cet "
          "ordinateur. Installez-le (gratuit, sur le site de Microsoft), puis relancez TALMEO "
          "Verolan. Windows 11 l'inclut déjà.\n\n";
      texte += conseil_runtime_hors_ligne();
      break;
    case EchecDemarrage::DossierEnUsage:
      texte +=
          "Le dossier des données de la pharmacie est déjà utilisé par un autre programme "
          "ouvert avec d'autres réglages (une autre version de TALMEO Verolan ?). Fermez tous "
          "les programmes TALMEO Verolan ouverts, puis relancez-le ; si le message revient, "
          "redémarrez l'ordinateur.";
      break;
    case EchecDemarrage::RuntimeRetire:
      texte +=
          "Le composant « Microsoft Edge WebView2 Runtime » vient d'être désinstallé ou mis à "
          "jour. Relancez TALMEO Verolan ; si le message revient, réinstallez ce composant "
          "(gratuit, sur le site de Microsoft) puis relancez TALMEO Verolan.";
      break;
    case EchecDemarrage::ChargeurAbsent:
      texte +=
          "Le fichier WebView2Loader.dll manque dans le dossier du programme ou est "
          "illisible. Réinstallez TALMEO Verolan : vos données ne seront pas touchées.";
      break;
    case EchecDemarrage::DossierDonnees:
      texte +=
          "Le dossier où sont gardées les données de la pharmacie n'est pas accessible en "
          "écriture. Vérifiez que le disque n'est pas plein et que votre session Windows a accès "
          "à ce dossier, puis relancez TALMEO Verolan.";
      break;
    case EchecDemarrage::Autre:
      texte +=
          "Une erreur inattendue s'est produite. Redémarrez l'ordinateur puis relancez TALMEO "
          "Verolan ; si l'erreur revient, contactez l'assistance TALMEO en donnant le détail "
          "ci-dessous.";
      break;
  }
  texte += "\n\nDétail : ";
  texte += cause;
  return texte;
}

// The script body is handed to script_entree. It returns early in frames, without the WebView2
// channel, or when __TALMEO_INTERNALS__ already exists. Each call takes the next id, starting at
// 1, and stores its resolver in the map. The listener ignores answers whose id is not a pending
// number, deletes the entry, and resolves with {} when no reponse is present.
std::string script_entree_webview2() {
  return script_entree(R"JS(
  const canal = window.chrome && window.chrome.webview;
  if (window !== window.top || !canal || window.__TALMEO_INTERNALS__) return;
  const attente = new Map();
  let suivant = 1;
  canal.addEventListener('message', (evenement) => {
    const donnees = evenement.data;
    if (!donnees || typeof donnees.id !== 'number' || !attente.has(donnees.id)) return;
    const resoudre = attente.get(donnees.id);
    attente.delete(donnees.id);
    resoudre(donnees.reponse || {});
  });
  const envoyer = (message) => new Promise((resoudre) => {
    const id = suivant++;
    attente.set(id, resoudre);
    canal.postMessage(id + ':' + message);
  });)JS");
}

// Splits "12:ouvrir" into (12, "ouvrir"). An empty id or one longer than 16 characters is refused.
// from_chars must stop exactly at the colon, so "+1:" or "1a:" fail. Sixteen digits stay below the
// uint64 maximum.
std::optional<std::pair<std::uint64_t, std::string_view>> decouper_message(std::string_view texte) {
  const auto separateur = texte.find(':');
  if (separateur == std::string_view::npos || separateur == 0 || separateur > 16)
    return std::nullopt;
  std::uint64_t id = 0;
  const char* fin = texte.data() + separateur;
  auto [ptr, ec] = std::from_chars(texte.data(), fin, id);
  if (ec != std::errc() || ptr != fin) return std::nullopt;
  return std::pair{id, texte.substr(separateur + 1)};
}

// Wraps the answer as {"id": id, "reponse": corps}, the two keys the entry script's listener reads
// to find and resolve the pending call.
std::string texte_reponse_appel(std::uint64_t id, nlohmann::json corps) {
  nlohmann::json enveloppe = nlohmann::json::object();
  enveloppe["id"] = id;
  enveloppe["reponse"] = std::move(corps);
  return texte_reponse(enveloppe);
}

}  // namespace talmeo::fenetre
