/*
 * Supplies WebView2 with an environment-options object whose values are fixed: each getter hands
 * back a fresh CoTaskMemAlloc copy of a constant (no extra browser arguments, French language, the
 * target runtime version) or FALSE for single sign-on. Each setter answers E_NOTIMPL, so the
 * runtime cannot change them. creer_options_environnement builds a new object for the caller to
 * own.
 */
#include "window/fenetre_webview2_options.h"

#include <cwchar>

namespace talmeo::fenetre {
namespace {

// The runtime version the SDK in use was made for: the oldest runtime it asks for.
constexpr const wchar_t* kVersionCompatible = L"131.0.2903.40";
constexpr const wchar_t* kLangue = L"fr-FR";

// A copy the runtime frees with CoTaskMemFree.
HRESULT copie(const wchar_t* texte, LPWSTR* sortie) {
  if (sortie == nullptr) return E_POINTER;
  // The count includes the terminating null so the copy is terminated; "fr-FR" gives 6 wide
  // characters, 12 bytes.
  const std::size_t n = std::wcslen(texte) + 1;
  *sortie = static_cast<LPWSTR>(CoTaskMemAlloc(n * sizeof(wchar_t)));
  // On allocation failure the output is left null and the error is returned.
  if (*sortie == nullptr) return E_OUTOFMEMORY;
  std::wmemcpy(*sortie, texte, n);
  return S_OK;
}

class Options final : public ObjetCom<ICoreWebView2EnvironmentOptions> {
 public:
  Options() : ObjetCom(IID_ICoreWebView2EnvironmentOptions) {}
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* valeur) override {
    return copie(L"", valeur);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* valeur) override { return copie(kLangue, valeur); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* valeur) override {
    return copie(kVersionCompatible, valeur);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* valeur) override {
    if (valeur == nullptr) return E_POINTER;
    *valeur = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override {
    return E_NOTIMPL;
  }
};

}  // namespace

ICoreWebView2EnvironmentOptions* creer_options_environnement() { return new Options(); }

}  // namespace talmeo::fenetre
