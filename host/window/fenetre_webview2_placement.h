// Where the Windows window opens: fitted to the work area of its monitor on a first start
// (maximised when 1200 × 800 does not fit), else where the user left it, remembered in the
// user's registry (HKCU\Software\com.talmeo.verolan, value "Fenetre"). Window's thread only.
#pragma once

#include <windows.h>

#include <optional>

#include "window/regles_fenetre.h"

namespace talmeo::fenetre {

// Places the hidden window; returns whether it is to be shown maximised.
bool placer_fenetre(HWND fenetre);

// Remembers the frame the window had when last neither maximised nor minimised, and whether it
// is maximised now.
void memoriser_placement(HWND fenetre, const std::optional<Cadre>& cadre_normal);

Cadre cadre_fenetre(HWND fenetre);

// The minimum outer size (360 × 560 logical pixels of client area) at the window's DPI.
void appliquer_taille_minimale(HWND fenetre, MINMAXINFO& info);

}  // namespace talmeo::fenetre
