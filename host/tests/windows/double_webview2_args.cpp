// The event arguments the double hands to the program's handlers.
#include "tests/windows/double_webview2.h"

namespace double_webview2 {
namespace {

// Recovers the double's own struct from the interface pointer that a C-form method gets as its
// first argument. Each args object is made by nouveau as that struct, with its table in lpVtbl.
template <typename T>
T* soi(void* objet) {
  return reinterpret_cast<T*>(objet);
}

// The request inside a resource event: only its URI varies, and its method always reads back as
// GET.
struct Requete : Objet {
  std::wstring uri;
};
// reponse stays null until the program calls put_Response, and it is what get_Response hands back.
struct ArgsRessource : Objet {
  Requete* requete = nullptr;
  ICoreWebView2WebResourceResponse* reponse = nullptr;
};
struct ArgsMessage : Objet {
  std::wstring source, texte;
};
// annule is written by the program's put_Cancel. args_navigation gives its caller the address, so
// the decision can be read after the handler has returned.
struct ArgsNavigation : Objet {
  std::wstring uri;
  BOOL annule = FALSE;
};
// traitee records put_Handled in the same way, for args_fenetre's caller.
struct ArgsFenetre : Objet {
  std::wstring uri;
  BOOL traitee = FALSE;
};
struct ArgsEchec : Objet {
  COREWEBVIEW2_PROCESS_FAILED_KIND genre{};
};
// touche is the virtual key code from the scenario. traitee is read back by args_touche's caller
// as for ArgsFenetre.
struct ArgsTouche : Objet {
  UINT touche = 0;
  BOOL traitee = FALSE;
};
// A separator keeps "separator" as its name for get_Name but is recorded as "|" in restants.
struct EntreeMenu : Objet {
  std::wstring nom_menu;
  bool separateur = false;
};
// restants mirrors entrees as UTF-8 names, with "|" for separators, and is rebuilt after each
// removal. args_menu's caller keeps a pointer to it.
struct Collection : Objet {
  std::vector<EntreeMenu*> entrees;
  std::vector<std::string> restants;
};
struct ArgsMenu : Objet {
  Collection* collection = nullptr;
};

// Makes one object holding a single reference (Objet's count starts at 1). QueryInterface answers
// only IUnknown and iid.
template <typename T, typename Vtbl>
T* nouveau(Vtbl* table, const char* nom, const IID& iid) {
  auto* o = new T();
  o->lpVtbl = table;
  o->nom = nom;
  o->interfaces = {iid};
  return o;
}

}  // namespace

// Each table below is built once, on the first call, and shared by every object of its kind.
// Entries not assigned here stay stubs that log and return E_NOTIMPL.
ICoreWebView2WebResourceRequestedEventArgs* args_ressource(const std::wstring& uri) {
  static auto* tr = [] {
    auto* t = table<ICoreWebView2WebResourceRequestVtbl>();
    t->get_Uri = [](auto* s, LPWSTR* sortie) -> HRESULT {
      return copie(soi<Requete>(s)->uri, sortie);
    };
    t->get_Method = [](auto*, LPWSTR* sortie) -> HRESULT { return copie(L"GET", sortie); };
    return t;
  }();
  static auto* ta = [] {
    auto* t = table<ICoreWebView2WebResourceRequestedEventArgsVtbl>();
    // Hands out the same request object on every call and adds a reference that the caller
    // releases.
    t->get_Request = [](auto* s, ICoreWebView2WebResourceRequest** sortie) -> HRESULT {
      auto* r = soi<ArgsRessource>(s)->requete;
      ++r->references;
      *sortie = reinterpret_cast<ICoreWebView2WebResourceRequest*>(r);
      return S_OK;
    };
    // Returns null with S_OK when no response has been put yet; otherwise it returns a new
    // reference to the stored one.
    t->get_Response = [](auto* s, ICoreWebView2WebResourceResponse** sortie) -> HRESULT {
      auto* a = soi<ArgsRessource>(s);
      *sortie = a->reponse;
      if (a->reponse) a->reponse->lpVtbl->AddRef(a->reponse);
      return S_OK;
    };
    // Takes its own reference to the response so that it outlives the program's Release.
    t->put_Response = [](auto* s, ICoreWebView2WebResourceResponse* r) -> HRESULT {
      if (r) r->lpVtbl->AddRef(r);
      soi<ArgsRessource>(s)->reponse = r;
      return S_OK;
    };
    // Every request is reported as the page document, whatever its URI.
    t->get_ResourceContext = [](auto*, COREWEBVIEW2_WEB_RESOURCE_CONTEXT* c) -> HRESULT {
      *c = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
      return S_OK;
    };
    return t;
  }();
  auto* a = nouveau<ArgsRessource>(ta, "WebResourceRequestedEventArgs",
                                   IID_ICoreWebView2WebResourceRequestedEventArgs);
  a->requete = nouveau<Requete>(tr, "WebResourceRequest", IID_ICoreWebView2WebResourceRequest);
  a->requete->uri = uri;
  return reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(a);
}

ICoreWebView2WebMessageReceivedEventArgs* args_message(const std::wstring& source,
                                                       const std::wstring& texte) {
  static auto* t = [] {
    auto* t = table<ICoreWebView2WebMessageReceivedEventArgsVtbl>();
    t->get_Source = [](auto* s, LPWSTR* sortie) -> HRESULT {
      return copie(soi<ArgsMessage>(s)->source, sortie);
    };
    // The text is returned as given, with no check that the message was a string.
    t->TryGetWebMessageAsString = [](auto* s, LPWSTR* sortie) -> HRESULT {
      return copie(soi<ArgsMessage>(s)->texte, sortie);
    };
    return t;
  }();
  auto* a = nouveau<ArgsMessage>(t, "WebMessageReceivedEventArgs",
                                 IID_ICoreWebView2WebMessageReceivedEventArgs);
  a->source = source;
  a->texte = texte;
  return reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(a);
}

// The program's handler reads the URI and may set Cancel. get_Cancel reads back what it set, which
// is FALSE by default.
ICoreWebView2NavigationStartingEventArgs* args_navigation(const std::wstring& uri, BOOL** annule) {
  static auto* t = [] {
    auto* t = table<ICoreWebView2NavigationStartingEventArgsVtbl>();
    t->get_Uri = [](auto* s, LPWSTR* sortie) -> HRESULT {
      return copie(soi<ArgsNavigation>(s)->uri, sortie);
    };
    t->put_Cancel = [](auto* s, BOOL v) -> HRESULT {
      soi<ArgsNavigation>(s)->annule = v;
      return S_OK;
    };
    t->get_Cancel = [](auto* s, BOOL* v) -> HRESULT {
      *v = soi<ArgsNavigation>(s)->annule;
      return S_OK;
    };
    // Navigations are never reported as started by the user.
    t->get_IsUserInitiated = [](auto*, BOOL* v) -> HRESULT {
      *v = FALSE;
      return S_OK;
    };
    return t;
  }();
  auto* a = nouveau<ArgsNavigation>(t, "NavigationStartingEventArgs",
                                    IID_ICoreWebView2NavigationStartingEventArgs);
  a->uri = uri;
  *annule = &a->annule;
  return reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(a);
}

ICoreWebView2NewWindowRequestedEventArgs* args_fenetre(const std::wstring& uri, BOOL** traitee) {
  static auto* t = [] {
    auto* t = table<ICoreWebView2NewWindowRequestedEventArgsVtbl>();
    t->get_Uri = [](auto* s, LPWSTR* sortie) -> HRESULT {
      return copie(soi<ArgsFenetre>(s)->uri, sortie);
    };
    t->put_Handled = [](auto* s, BOOL v) -> HRESULT {
      soi<ArgsFenetre>(s)->traitee = v;
      return S_OK;
    };
    return t;
  }();
  auto* a = nouveau<ArgsFenetre>(t, "NewWindowRequestedEventArgs",
                                 IID_ICoreWebView2NewWindowRequestedEventArgs);
  a->uri = uri;
  *traitee = &a->traitee;
  return reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(a);
}

ICoreWebView2ProcessFailedEventArgs* args_echec(COREWEBVIEW2_PROCESS_FAILED_KIND genre) {
  static auto* t = [] {
    auto* t = table<ICoreWebView2ProcessFailedEventArgsVtbl>();
    t->get_ProcessFailedKind = [](auto* s, COREWEBVIEW2_PROCESS_FAILED_KIND* g) -> HRESULT {
      *g = soi<ArgsEchec>(s)->genre;
      return S_OK;
    };
    return t;
  }();
  auto* a =
      nouveau<ArgsEchec>(t, "ProcessFailedEventArgs", IID_ICoreWebView2ProcessFailedEventArgs);
  a->genre = genre;
  return reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(a);
}

ICoreWebView2AcceleratorKeyPressedEventArgs* args_touche(UINT touche, BOOL** traitee) {
  static auto* t = [] {
    auto* t = table<ICoreWebView2AcceleratorKeyPressedEventArgsVtbl>();
    // Only key-down events are played.
    t->get_KeyEventKind = [](auto*, COREWEBVIEW2_KEY_EVENT_KIND* g) -> HRESULT {
      *g = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
      return S_OK;
    };
    t->get_VirtualKey = [](auto* s, UINT* v) -> HRESULT {
      *v = soi<ArgsTouche>(s)->touche;
      return S_OK;
    };
    t->put_Handled = [](auto* s, BOOL v) -> HRESULT {
      soi<ArgsTouche>(s)->traitee = v;
      return S_OK;
    };
    return t;
  }();
  auto* a = nouveau<ArgsTouche>(t, "AcceleratorKeyPressedEventArgs",
                                IID_ICoreWebView2AcceleratorKeyPressedEventArgs);
  a->touche = touche;
  *traitee = &a->traitee;
  return reinterpret_cast<ICoreWebView2AcceleratorKeyPressedEventArgs*>(a);
}

ICoreWebView2ContextMenuRequestedEventArgs* args_menu(std::vector<std::string>** restants) {
  static auto* te = [] {
    auto* t = table<ICoreWebView2ContextMenuItemVtbl>();
    t->get_Name = [](auto* s, LPWSTR* sortie) -> HRESULT {
      return copie(soi<EntreeMenu>(s)->nom_menu, sortie);
    };
    // The kind follows separateur: separators report SEPARATOR, and all other entries report
    // COMMAND.
    t->get_Kind = [](auto* s, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND* g) -> HRESULT {
      *g = soi<EntreeMenu>(s)->separateur ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR
                                          : COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
      return S_OK;
    };
    return t;
  }();
  static auto* tc = [] {
    auto* t = table<ICoreWebView2ContextMenuItemCollectionVtbl>();
    t->get_Count = [](auto* s, UINT32* n) -> HRESULT {
      *n = static_cast<UINT32>(soi<Collection>(s)->entrees.size());
      return S_OK;
    };
    // An index past the end gives E_INVALIDARG and leaves sortie untouched.
    t->GetValueAtIndex = [](auto* s, UINT32 i, ICoreWebView2ContextMenuItem** sortie) -> HRESULT {
      auto& e = soi<Collection>(s)->entrees;
      if (i >= e.size()) return E_INVALIDARG;
      ++e[i]->references;
      *sortie = reinterpret_cast<ICoreWebView2ContextMenuItem*>(e[i]);
      return S_OK;
    };
    // After erase, later entries shift down, so restants is rebuilt from entrees. For example,
    // removing index 0 from the 16 entries leaves 15, starting "forward reload |".
    t->RemoveValueAtIndex = [](auto* s, UINT32 i) -> HRESULT {
      auto* c = soi<Collection>(s);
      if (i >= c->entrees.size()) return E_INVALIDARG;
      c->entrees.erase(c->entrees.begin() + i);
      c->restants.clear();
      for (auto* e : c->entrees)
        c->restants.push_back(e->separateur ? "|" : utf8(e->nom_menu.c_str()));
      return S_OK;
    };
    return t;
  }();
  static auto* ta = [] {
    auto* t = table<ICoreWebView2ContextMenuRequestedEventArgsVtbl>();
    t->get_MenuItems = [](auto* s, ICoreWebView2ContextMenuItemCollection** sortie) -> HRESULT {
      // Returns the same collection on every call, so the program's removals persist and show in
      // restants.
      auto* c = soi<ArgsMenu>(s)->collection;
      ++c->references;
      *sortie = reinterpret_cast<ICoreWebView2ContextMenuItemCollection*>(c);
      return S_OK;
    };
    return t;
  }();
  auto* a = nouveau<ArgsMenu>(ta, "ContextMenuRequestedEventArgs",
                              IID_ICoreWebView2ContextMenuRequestedEventArgs);
  a->collection = nouveau<Collection>(tc, "ContextMenuItemCollection",
                                      IID_ICoreWebView2ContextMenuItemCollection);
  // Chromium's menu over a text field of a page.
  for (const wchar_t* nom :
       {L"back", L"forward", L"reload", L"|", L"saveAs", L"print", L"|", L"undo", L"redo", L"|",
        L"cut", L"copy", L"paste", L"selectAll", L"|", L"inspectElement"}) {
    // Sixteen entries, four of them separators. entrees and restants are filled in the same order,
    // so their indices match until the first removal rebuilds restants.
    auto* e = nouveau<EntreeMenu>(te, "ContextMenuItem", IID_ICoreWebView2ContextMenuItem);
    e->separateur = std::wstring(nom) == L"|";
    e->nom_menu = e->separateur ? L"separator" : nom;
    a->collection->entrees.push_back(e);
    a->collection->restants.push_back(e->separateur ? "|" : utf8(nom));
  }
  *restants = &a->collection->restants;
  // The args, its collection and each entry keep their own single reference.
  return reinterpret_cast<ICoreWebView2ContextMenuRequestedEventArgs*>(a);
}

}  // namespace double_webview2
