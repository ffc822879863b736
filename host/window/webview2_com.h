// COM plumbing of the Windows window, written by hand (mingw-w64 has no WRL): a handler object
// around a function for the WebView2 callbacks and events, and the conversions of the strings
// WebView2 hands out. Windows only; used on the window's thread.
#pragma once

// <windows.h> comes first: the WebView2 header needs its declarations.
#include <windows.h>
// The WebView2 SDK.
#include <WebView2.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "window/webview2_commun.h"

namespace talmeo::fenetre {

inline std::wstring large(std::string_view texte) {
  auto u16 = utf16_depuis_utf8(texte);
  return u16 ? std::wstring(u16->begin(), u16->end()) : std::wstring();
}

// Takes a string allocated by WebView2 and frees it.
inline std::optional<std::string> prendre(LPWSTR texte) {
  if (texte == nullptr) return std::nullopt;
  std::u16string u16(reinterpret_cast<const char16_t*>(texte));
  CoTaskMemFree(texte);
  return utf8_depuis_utf16(u16);
}

// QueryInterface and reference counting of a COM object of ours implementing one interface.
template <typename Interface>
class ObjetCom : public Interface {
 public:
  explicit ObjetCom(const IID& iid) : iid_(iid) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** objet) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *objet = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *objet = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --references_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  virtual ~ObjetCom() = default;

 private:
  const IID& iid_;
  std::atomic<ULONG> references_{1};
};

// A handler around a function: the WebView2 callbacks and events.
template <typename Interface, typename... Args>
class Gestionnaire final : public ObjetCom<Interface> {
 public:
  Gestionnaire(const IID& iid, std::function<HRESULT(Args...)> f)
      : ObjetCom<Interface>(iid), f_(std::move(f)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return f_(args...); }

 private:
  std::function<HRESULT(Args...)> f_;
};

// Creates a handler; the caller hands it to WebView2, then releases its own reference.
template <typename Interface, typename... Args>
Interface* gestionnaire(const IID& iid, std::function<HRESULT(Args...)> f) {
  return new Gestionnaire<Interface, Args...>(iid, std::move(f));
}

template <typename T>
void liberer(T*& objet) {
  if (objet) objet->Release();
  objet = nullptr;
}

// The newer interface `I` of `objet` (nullptr on a runtime too old to have it); the caller
// releases it.
template <typename I, typename T>
I* interface_recente(T* objet, const IID& iid) {
  void* recente = nullptr;
  if (objet == nullptr || FAILED(objet->QueryInterface(iid, &recente))) return nullptr;
  return static_cast<I*>(recente);
}

}  // namespace talmeo::fenetre
