#include "window/regles_fenetre.h"

#include <gtest/gtest.h>

namespace talmeo::fenetre {
namespace {

// Outer sizes of a 1200 × 800 client area with Windows 10's frame: 1216 × 839 at 100 %, and
// 1824 × 1259 at 150 %.
TEST(PlacementFenetre, PremierDemarrageDansLaZoneDeTravail) {
  struct Cas {
    const char* nom;
    Cadre travail;
    int x, y, largeur, hauteur;
    Placement attendu;
  };
  const Cas cas[] = {
      // 1366 × 768, taskbar 40 px: 839 px do not fit in 728: maximised, restored to the area.
      {"1366x768 100 %", {0, 0, 1366, 728}, 26, 26, 1216, 839, {{0, 0, 1366, 728}, true}},
      // 1920 × 1080 at 150 %: 1259 px do not fit in 1032.
      {"1920x1080 150 %", {0, 0, 1920, 1032}, 39, 39, 1824, 1259, {{0, 0, 1920, 1032}, true}},
      // 1920 × 1080 at 100 %: fits where Windows put it.
      {"1920x1080 100 %", {0, 0, 1920, 1040}, 26, 26, 1216, 839, {{26, 26, 1242, 865}, false}},
      // Fits, but Windows' cascade pushed it past the bottom: moved up inside the area.
      {"décalée", {0, 0, 1920, 1040}, 700, 400, 1216, 839, {{700, 201, 1916, 1040}, false}},
      // A second monitor on the left, taskbar on top.
      {"écran de gauche",
       {-1920, 48, 0, 1080},
       -5000,
       0,
       1216,
       839,
       {{-1920, 48, -704, 887}, false}},
      // Exactly the size of the area: fits.
      {"au pixel près", {0, 0, 1216, 839}, 0, 0, 1216, 839, {{0, 0, 1216, 839}, false}},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(placement_initial(c.travail, c.x, c.y, c.largeur, c.hauteur), c.attendu) << c.nom;
  }
}

TEST(PlacementFenetre, PlaceMemoriseeRameneeSurLEcran) {
  const Cadre travail{0, 0, 1366, 728};
  struct Cas {
    const char* nom;
    Placement memorise, attendu;
  };
  const Cas cas[] = {
      {"inchangée", {{100, 50, 900, 650}, false}, {{100, 50, 900, 650}, false}},
      {"agrandie gardée", {{100, 50, 900, 650}, true}, {{100, 50, 900, 650}, true}},
      // Left on a 1920 × 1080 screen since replaced: shrunk and moved back.
      {"écran plus petit", {{600, 200, 1900, 1050}, false}, {{66, 0, 1366, 728}, false}},
      // Left on a second screen since removed (nearest monitor is this one).
      {"écran retiré", {{2000, 100, 2800, 700}, false}, {{566, 100, 1366, 700}, false}},
      // Smaller than the minimum (a value written by hand): the minimum.
      {"trop petite", {{10, 10, 20, 20}, false}, {{10, 10, 386, 609}, false}},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(placement_restaure(travail, c.memorise, 376, 599), c.attendu) << c.nom;
  }
}

TEST(PlacementFenetre, TexteAllerRetourEtTexteRefuse) {
  for (const Placement& p :
       {Placement{{-1920, 48, -704, 887}, false}, Placement{{0, 0, 1366, 728}, true}}) {
    EXPECT_EQ(lire_placement(texte_placement(p)), p) << texte_placement(p);
  }
  for (std::string_view mauvais :
       {"", "1 2 3 4", "1 2 3 4 1 ", "1 2 3 4 2", "10 10 5 20 0", "0 0 10 10 0 7", "a b c d 0",
        "0  0 10 10 0", "0 0 10 10 0\n", "0 0 999999 10 0", "+1 0 10 10 0"}) {
    EXPECT_EQ(lire_placement(mauvais), std::nullopt) << mauvais;
  }
}

TEST(ToucheNavigateur, RechargementEtImpressionBloques) {
  struct Cas {
    unsigned touche;
    bool ctrl, alt, bloquee;
  };
  const Cas cas[] = {
      {kToucheF5, false, false, true}, {kToucheF5, true, false, true},
      {kToucheR, true, false, true},   {kToucheP, true, false, true},
      {kToucheR, false, false, false}, {kToucheP, false, false, false},  // typing r and p
      {kToucheR, true, true, false},    // AltGr (Ctrl+Alt) + R is a character
      {0x43, true, false, false},       // Ctrl+C copies
      {0x56, true, false, false},       // Ctrl+V pastes
      {0x74 + 1, false, false, false},  // F6
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(touche_navigateur_bloquee(c.touche, c.ctrl, c.alt), c.bloquee)
        << c.touche << " ctrl=" << c.ctrl << " alt=" << c.alt;
  }
}

TEST(MenuContextuel, SeulesLesCommandesDEditionRestent) {
  const auto sep = EntreeMenu{"", true};
  auto e = [](const char* nom) { return EntreeMenu{nom, false}; };
  // The menu of a page: browsing entries, separators, then editing entries.
  const std::vector<EntreeMenu> page = {e("back"),
                                        e("forward"),
                                        e("reload"),
                                        sep,
                                        e("saveAs"),
                                        e("print"),
                                        sep,
                                        e("undo"),
                                        e("redo"),
                                        sep,
                                        sep,
                                        e("cut"),
                                        e("copy"),
                                        e("paste"),
                                        e("selectAll"),
                                        sep,
                                        e("inspectElement")};
  EXPECT_EQ(entrees_menu_a_retirer(page),
            (std::vector<std::size_t>{16, 15, 10, 6, 5, 4, 3, 2, 1, 0}));
  // Nothing of ours: everything goes.
  EXPECT_EQ(entrees_menu_a_retirer({e("back"), sep, e("print")}),
            (std::vector<std::size_t>{2, 1, 0}));
  EXPECT_TRUE(entrees_menu_a_retirer({}).empty());
  for (const char* garde : {"cut", "copy", "paste", "selectAll", "spellCheck"})
    EXPECT_TRUE(entree_menu_edition(garde)) << garde;
  for (const char* retire : {"reload", "saveAs", "print", "copyLinkLocation", "Copy", ""})
    EXPECT_FALSE(entree_menu_edition(retire)) << retire;
}

}  // namespace
}  // namespace talmeo::fenetre
