/*
 * Sizes and places the top-level window, turning logical client sizes into outer pixel sizes at
 * the window's DPI and leaving the fitting rules to placement_initial and placement_restaure.
 * placer_fenetre reads the remembered text from the user's registry and parses it with
 * lire_placement. When that fails, it starts from the position Windows proposed.
 * memoriser_placement writes the placement back as text under the same key and value.
 * appliquer_taille_minimale feeds the same minimum outer size into the MINMAXINFO it is given.
 */
#include "window/fenetre_webview2_placement.h"

#include <string>

#include "talmeo_identite.h"
#include "window/webview2_com.h"

namespace talmeo::fenetre {
namespace {

constexpr int kLargeur = 1200, kHauteur = 800, kLargeurMin = 360, kHauteurMin = 560;
constexpr const wchar_t* kValeur = L"Fenetre";

std::wstring cle_registre() { return L"Software\\" + large(kIdentifiantPaquet); }

UINT dpi_fenetre(HWND fenetre) {
  using DpiPourFenetre = UINT(WINAPI*)(HWND);
  // Looked up at run time once, so the program still loads where user32 lacks GetDpiForWindow; the
  // pointer is then null.
  static const auto fonction = reinterpret_cast<DpiPourFenetre>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  const UINT dpi = fonction && fenetre ? fonction(fenetre) : 0;
  // Zero when the function is missing, the window is null or the call fails; the screen's DPI is
  // used then, and 96 as a last resort.
  if (dpi != 0) return dpi;
  HDC ecran = GetDC(nullptr);
  const int systeme = ecran ? GetDeviceCaps(ecran, LOGPIXELSX) : 96;
  if (ecran) ReleaseDC(nullptr, ecran);
  return systeme > 0 ? static_cast<UINT>(systeme) : 96;
}

// Outer size of a window whose client area is `largeur` × `hauteur` logical pixels, with the
// frame drawn at that DPI (Windows 10 1607 and later) or at the system's.
SIZE taille_exterieure(HWND fenetre, int largeur, int hauteur) {
  using AjusterPourDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto ajuster = reinterpret_cast<AjusterPourDpi>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  const UINT dpi = dpi_fenetre(fenetre);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(fenetre, GWL_STYLE));
  // Logical to physical pixels: 1200 at 144 DPI gives MulDiv(1200, 144, 96) = 1800.
  RECT r{0, 0, MulDiv(largeur, static_cast<int>(dpi), 96),
         MulDiv(hauteur, static_cast<int>(dpi), 96)};
  // Without AdjustWindowRectExForDpi the frame is added at the system DPI instead.
  if (!(ajuster && ajuster(&r, style, FALSE, 0, dpi))) AdjustWindowRectEx(&r, style, FALSE, 0);
  return {r.right - r.left, r.bottom - r.top};
}

Cadre depuis(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

Cadre zone_de_travail(HMONITOR ecran) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (ecran && GetMonitorInfoW(ecran, &info)) return depuis(info.rcWork);
  RECT travail;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &travail, 0);
  return depuis(travail);
}

std::optional<Placement> placement_memorise() {
  wchar_t texte[128];
  // RegGetValueW takes the buffer size in bytes (256 here); a longer value fails and leads to the
  // first-start path.
  DWORD taille = sizeof texte;
  if (RegGetValueW(HKEY_CURRENT_USER, cle_registre().c_str(), kValeur, RRF_RT_REG_SZ, nullptr,
                   texte, &taille) != ERROR_SUCCESS)
    return std::nullopt;
  // wchar_t is 16 bits on Windows, so the buffer is read as UTF-16.
  const auto utf8 = utf8_depuis_utf16(reinterpret_cast<const char16_t*>(texte));
  return utf8 ? lire_placement(*utf8) : std::nullopt;
}

}  // namespace

Cadre cadre_fenetre(HWND fenetre) {
  RECT r{};
  GetWindowRect(fenetre, &r);
  return depuis(r);
}

bool placer_fenetre(HWND fenetre) {
  // The minimum outer size is computed before the branch but only the restore path uses it.
  const SIZE min = taille_exterieure(fenetre, kLargeurMin, kHauteurMin);
  Placement p;
  if (const auto memorise = placement_memorise()) {
    const RECT r{memorise->cadre.gauche, memorise->cadre.haut, memorise->cadre.droite,
                 memorise->cadre.bas};
    // The monitor nearest the remembered frame, so a frame left on a screen since removed lands on
    // one that remains.
    p = placement_restaure(zone_de_travail(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST)),
                           *memorise, min.cx, min.cy);
  } else {
    // The position Windows chose for the new window, on its monitor, at that monitor's DPI.
    const Cadre propose = cadre_fenetre(fenetre);
    const SIZE voulue = taille_exterieure(fenetre, kLargeur, kHauteur);
    p = placement_initial(zone_de_travail(MonitorFromWindow(fenetre, MONITOR_DEFAULTTONEAREST)),
                          propose.gauche, propose.haut, voulue.cx, voulue.cy);
  }
  // The window keeps its z-order and is not activated while it is placed.
  SetWindowPos(fenetre, nullptr, p.cadre.gauche, p.cadre.haut, p.cadre.largeur(), p.cadre.hauteur(),
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The caller shows the window maximised when this is true.
  return p.agrandie;
}

void memoriser_placement(HWND fenetre, const std::optional<Cadre>& cadre_normal) {
  WINDOWPLACEMENT actuel{};
  actuel.length = sizeof actuel;
  GetWindowPlacement(fenetre, &actuel);
  Placement p;
  // A frame the caller tracked itself takes precedence over the one Windows reports.
  p.cadre = cadre_normal ? *cadre_normal : depuis(actuel.rcNormalPosition);
  // A minimised window that will restore to maximised counts as maximised.
  p.agrandie = IsZoomed(fenetre) || (IsIconic(fenetre) && (actuel.flags & WPF_RESTORETOMAXIMIZED));
  // An empty frame is not stored; lire_placement would reject it anyway.
  if (p.cadre.largeur() <= 0 || p.cadre.hauteur() <= 0) return;
  const std::wstring texte = large(texte_placement(p));
  // The size is in bytes and includes the terminating null.
  RegSetKeyValueW(HKEY_CURRENT_USER, cle_registre().c_str(), kValeur, REG_SZ, texte.c_str(),
                  static_cast<DWORD>((texte.size() + 1) * sizeof(wchar_t)));
}

void appliquer_taille_minimale(HWND fenetre, MINMAXINFO& info) {
  const SIZE min = taille_exterieure(fenetre, kLargeurMin, kHauteurMin);
  // Windows will not let the user drag the window below this size.
  info.ptMinTrackSize = {min.cx, min.cy};
}

}  // namespace talmeo::fenetre
