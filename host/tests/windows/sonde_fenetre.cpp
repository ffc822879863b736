// A probe of the program's window for the tests under Wine, seen from outside as the person sees
// it: how many windows TALMEO Verolan has, where the window stands against the work area of its
// monitor, whether it is maximised, minimised or in front. Commands (one per run):
//   sonde_fenetre attendre <ms>    waits until the window is visible (exit 1 after <ms>)
//   sonde_fenetre mesure           prints key=value lines
//   sonde_fenetre reduire | fermer minimises it, or asks it to close (WM_CLOSE)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr const wchar_t* kClasse = L"TalmeoVerolanFenetre";

int compter() {
  int n = 0;
  EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        wchar_t classe[64];
        if (GetClassNameW(h, classe, 64) && std::wcscmp(classe, kClasse) == 0)
          ++*reinterpret_cast<int*>(l);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&n));
  return n;
}

void cadre(const char* nom, const RECT& r) {
  std::printf("%s=%ld %ld %ld %ld\n", nom, r.left, r.top, r.right, r.bottom);
}

}  // namespace

int main(int argc, char** argv) {
  SetProcessDPIAware();
  if (argc < 2) return 2;
  const char* commande = argv[1];
  if (std::strcmp(commande, "attendre") == 0) {
    const DWORD delai = argc > 2 ? static_cast<DWORD>(std::atoi(argv[2])) : 30000;
    const DWORD debut = GetTickCount();
    for (;;) {
      HWND h = FindWindowW(kClasse, nullptr);
      if (h && IsWindowVisible(h)) return 0;
      if (GetTickCount() - debut > delai) return 1;
      Sleep(50);
    }
  }
  HWND h = FindWindowW(kClasse, nullptr);
  if (h == nullptr) {
    std::printf("fenetres=0\n");
    return 1;
  }
  if (std::strcmp(commande, "reduire") == 0) return ShowWindow(h, SW_MINIMIZE) ? 0 : 0;
  if (std::strcmp(commande, "fermer") == 0) return PostMessageW(h, WM_CLOSE, 0, 0) ? 0 : 1;
  if (std::strcmp(commande, "mesure") != 0) return 2;
  RECT r;
  GetWindowRect(h, &r);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &info);
  RECT client;
  GetClientRect(h, &client);
  std::printf("fenetres=%d\n", compter());
  cadre("cadre", r);
  cadre("travail", info.rcWork);
  cadre("ecran", info.rcMonitor);
  std::printf("client=%ld %ld\n", client.right, client.bottom);
  std::printf("agrandie=%d\nreduite=%d\nvisible=%d\npremier_plan=%d\n", IsZoomed(h) ? 1 : 0,
              IsIconic(h) ? 1 : 0, IsWindowVisible(h) ? 1 : 0, GetForegroundWindow() == h ? 1 : 0);
  HDC ecran = GetDC(nullptr);
  std::printf("dpi=%d\n", GetDeviceCaps(ecran, LOGPIXELSX));
  ReleaseDC(nullptr, ecran);
  return 0;
}
