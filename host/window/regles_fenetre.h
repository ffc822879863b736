// Rules of the Windows window that need neither Windows nor WebView2, so that they are tested on
// Linux as well as under Wine: where the window opens and how its place is remembered, which of
// the browser's own keys are swallowed, which context-menu entries stay. Thread-safe (pure
// functions).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talmeo::fenetre {

// A rectangle in screen pixels (right and bottom excluded), as Windows' RECT.
struct Cadre {
  int gauche = 0, haut = 0, droite = 0, bas = 0;
  int largeur() const { return droite - gauche; }
  int hauteur() const { return bas - haut; }
  bool operator==(const Cadre&) const = default;
};

// Where the window stands: its frame when not maximised, and whether it is maximised.
struct Placement {
  Cadre cadre;
  bool agrandie = false;
  bool operator==(const Placement&) const = default;
};

// First start: the window of outer size `largeur` × `hauteur` at the position Windows proposed
// (`gauche`, `haut`), on a monitor whose work area (the screen less the taskbar) is `travail`.
// When it fits, it is moved inside the work area; when it does not, it opens maximised, and its
// restored frame is the work area itself, so that it fits when the user restores it.
Placement placement_initial(const Cadre& travail, int gauche, int haut, int largeur, int hauteur);

// A later start: the remembered placement, made to fit the work area of the monitor nearest to
// it (a screen may have been removed or its resolution lowered since): no smaller than the
// minimum outer size, no larger than the work area, and moved inside it.
Placement placement_restaure(const Cadre& travail, const Placement& memorise, int largeur_min,
                             int hauteur_min);

// The remembered placement as text ("gauche haut droite bas agrandie"), and back; nullopt for
// text that is not one (then the window opens as on a first start).
std::string texte_placement(const Placement& p);
std::optional<Placement> lire_placement(std::string_view texte);

// Windows virtual-key codes used by the rule below.
inline constexpr unsigned kToucheF5 = 0x74, kToucheR = 0x52, kToucheP = 0x50;

// Whether a key press is one of the browser's own commands that would lose the page's work or
// print the application screen: F5 and Ctrl+R (reload, with or without Shift or Ctrl), Ctrl+P
// (print). Used when the runtime cannot turn the browser's keys off by itself.
bool touche_navigateur_bloquee(unsigned touche, bool ctrl, bool alt);

// One entry of the page's context menu: its unlocalised name and whether it is a separator.
struct EntreeMenu {
  std::string nom;
  bool separateur = false;
};

// Whether an entry is one of the editing commands kept in the context menu (cut, copy, paste,
// select all, undo, redo, spelling suggestions).
bool entree_menu_edition(std::string_view nom);

// Indices of the entries to remove (highest first, so that they can be removed one by one):
// every entry that is not an editing command, and the separators left at either end or next to
// another separator.
std::vector<std::size_t> entrees_menu_a_retirer(const std::vector<EntreeMenu>& entrees);

}  // namespace talmeo::fenetre
