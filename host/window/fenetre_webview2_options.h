// The WebView2 environment options of TALMEO Verolan, an object of our own (the SDK's helper
// needs WRL, which mingw-w64 lacks): the engine speaks French (its menus, dialogs and the
// print preview), and every other option keeps the runtime's default. These options never
// change from one version of the program to the next: two programs opening one data folder with
// different options make the second fail (ERROR_INVALID_STATE). Window's thread only.
#pragma once

#include "window/webview2_com.h"

namespace talmeo::fenetre {

// A new options object (one reference, for the caller).
ICoreWebView2EnvironmentOptions* creer_options_environnement();

}  // namespace talmeo::fenetre
