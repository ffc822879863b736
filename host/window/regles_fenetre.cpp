/*
 * Pure window rules usable without Windows. Frames are clipped to the work area and moved inside
 * it for the first and later starts. The placement is stored as five space-separated integers and
 * parsed back with strict checks. A small rule decides which browser keys are swallowed, and a
 * single pass over the context menu decides which entries and separators are removed.
 */
#include "window/regles_fenetre.h"

#include <algorithm>
#include <charconv>

namespace talmeo::fenetre {
namespace {

// Moves [debut, debut + taille) inside [min, max) when it fits; else starts it at `min`.
int ramener(int debut, int taille, int min, int max) {
  // A span as large as the range is pinned at min; otherwise ramener(-50, 400, 0, 1000) gives
  // clamp(-50, 0, 600) = 0.
  if (taille >= max - min) return min;
  return std::clamp(debut, min, max - taille);
}

Cadre cadre_dans(const Cadre& travail, int gauche, int haut, int largeur, int hauteur) {
  // The size is clipped first, so ramener only pins at min when it equals the range.
  largeur = std::min(largeur, travail.largeur());
  hauteur = std::min(hauteur, travail.hauteur());
  const int x = ramener(gauche, largeur, travail.gauche, travail.droite);
  const int y = ramener(haut, hauteur, travail.haut, travail.bas);
  return {x, y, x + largeur, y + hauteur};
}

}  // namespace

Placement placement_initial(const Cadre& travail, int gauche, int haut, int largeur, int hauteur) {
  // 1200 × 800 in a 1366 × 728 work area is too tall: the window opens maximised with the work
  // area as its frame.
  if (largeur > travail.largeur() || hauteur > travail.hauteur()) return {travail, true};
  return {cadre_dans(travail, gauche, haut, largeur, hauteur), false};
}

Placement placement_restaure(const Cadre& travail, const Placement& memorise, int largeur_min,
                             int hauteur_min) {
  // The minimum comes first; cadre_dans may still clip below it on a smaller work area.
  const int largeur = std::max(memorise.cadre.largeur(), largeur_min);
  const int hauteur = std::max(memorise.cadre.hauteur(), hauteur_min);
  return {cadre_dans(travail, memorise.cadre.gauche, memorise.cadre.haut, largeur, hauteur),
          memorise.agrandie};
}

std::string texte_placement(const Placement& p) {
  // For instance {10, 20, 1210, 820} not maximised gives "10 20 1210 820 0".
  return std::to_string(p.cadre.gauche) + " " + std::to_string(p.cadre.haut) + " " +
         std::to_string(p.cadre.droite) + " " + std::to_string(p.cadre.bas) + " " +
         (p.agrandie ? "1" : "0");
}

std::optional<Placement> lire_placement(std::string_view texte) {
  int valeurs[5];
  for (int i = 0; i < 5; ++i) {
    if (i > 0) {
      // Exactly one space separates values; from_chars itself rejects leading spaces and '+'.
      if (texte.empty() || texte.front() != ' ') return std::nullopt;
      texte.remove_prefix(1);
    }
    auto [fin, ec] = std::from_chars(texte.data(), texte.data() + texte.size(), valeurs[i]);
    // ec also reports a number too large for int.
    if (ec != std::errc() || fin == texte.data()) return std::nullopt;
    texte.remove_prefix(static_cast<std::size_t>(fin - texte.data()));
  }
  // Coordinates beyond any screen, an empty frame or a flag other than 0/1: not ours.
  constexpr int kLimite = 100000;
  for (int v : valeurs)
    if (v < -kLimite || v > kLimite) return std::nullopt;
  // Trailing text, a frame with no width or height, or a flag other than 0 or 1 rejects the whole
  // text.
  if (!texte.empty() || valeurs[2] <= valeurs[0] || valeurs[3] <= valeurs[1] ||
      (valeurs[4] != 0 && valeurs[4] != 1))
    return std::nullopt;
  return Placement{{valeurs[0], valeurs[1], valeurs[2], valeurs[3]}, valeurs[4] == 1};
}

bool touche_navigateur_bloquee(unsigned touche, bool ctrl, bool alt) {
  // Any combination with Alt is let through.
  if (alt) return false;
  if (touche == kToucheF5) return true;
  // Shift is not examined, so Ctrl+Shift+R is blocked too.
  return ctrl && (touche == kToucheR || touche == kToucheP);
}

bool entree_menu_edition(std::string_view nom) {
  for (std::string_view garde :
       {"undo", "redo", "cut", "copy", "paste", "pasteAndMatchStyle", "selectAll", "spellCheck"}) {
    if (nom == garde) return true;
  }
  return false;
}

std::vector<std::size_t> entrees_menu_a_retirer(const std::vector<EntreeMenu>& entrees) {
  constexpr std::size_t kAucun = static_cast<std::size_t>(-1);
  std::vector<bool> garder(entrees.size(), false);
  bool apres_entree = false;  // a kept command stands before, since the last kept separator
  std::size_t separateur_en_attente = kAucun;
  for (std::size_t i = 0; i < entrees.size(); ++i) {
    if (entrees[i].separateur) {
      // Only the first separator after a kept command waits; later ones in the same run are never
      // kept, and separators before the first kept command never are either.
      if (apres_entree && separateur_en_attente == kAucun) separateur_en_attente = i;
      continue;
    }
    if (!entree_menu_edition(entrees[i].nom)) continue;
    // A waiting separator is kept only when another kept command follows, so trailing separators
    // go; [copy, sep, sep, print, paste, sep] keeps 0, 1 and 4 and removes 5, 3 and 2.
    if (separateur_en_attente != kAucun) garder[separateur_en_attente] = true;
    separateur_en_attente = kAucun;
    garder[i] = true;
    apres_entree = true;
  }
  std::vector<std::size_t> retirer;
  // Walking down gives indices highest first.
  for (std::size_t i = entrees.size(); i-- > 0;)
    if (!garder[i]) retirer.push_back(i);
  return retirer;
}

}  // namespace talmeo::fenetre
