#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "assets/asset_store.h"
#include "platform/platform.h"
#include "window/fenetre.h"
#include "window/noyau_messages.h"

#ifndef TALMEO_AUTOMATION
#define TALMEO_AUTOMATION 0
#endif

namespace talmeo::fenetre {
namespace {

gint64 debut_processus() {
  static const gint64 debut = g_get_monotonic_time();
  return debut;
}

constexpr const char* kGestionnaire = "talmeo";

// From this size on, a message's text and what it was parsed into are handed back to the
// system once answered (see sur_message).
constexpr std::size_t kGrandMessage = std::size_t{1} << 20;

// The entry point's transport: WebKit's script message handler with reply, whose promise gives
// the answer as JSON text.
constexpr const char* kTransport = R"JS(
  const canal = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.talmeo;
  if (!canal || window.__TALMEO_INTERNALS__) return;
  const envoyer = (message) => canal.postMessage(message).then((texte) => JSON.parse(texte));)JS";

struct Contexte {
  std::optional<NoyauMessages> noyau;
  WebKitWebView* vue = nullptr;
  GtkWidget* fenetre = nullptr;
  // The page was asked for its work before closing (see sur_demande_fermeture).
  bool fermeture_demandee = false;
  bool fermee = false;
};

Contexte* contexte_courant = nullptr;

// Longest wait for the page's work before the window closes anyway (a backup of a big pharmacy
// takes seconds; a page that never answers must not keep the program open).
constexpr guint kDelaiFermetureSecondes = 120;

void fermer_fenetre(Contexte* ctx) {
  if (ctx->fermee) return;
  ctx->fermee = true;
  gtk_widget_destroy(ctx->fenetre);
}

// The page's answer (or its failure: the window closes either way).
void sur_page_prete_a_fermer(GObject* vue, GAsyncResult* resultat, gpointer donnees) {
  if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(vue),
                                                                          resultat, nullptr)) {
    g_object_unref(v);
  }
  fermer_fenetre(static_cast<Contexte*>(donnees));
}

gboolean sur_delai_fermeture(gpointer donnees) {
  fermer_fenetre(static_cast<Contexte*>(donnees));
  return G_SOURCE_REMOVE;
}

// The user closes the window: the page may finish its work first (the closing backup) through
// the function it registered, awaited here with a deadline.
gboolean sur_demande_fermeture(GtkWidget*, GdkEvent*, gpointer donnees) {
  auto* ctx = static_cast<Contexte*>(donnees);
  if (ctx->fermeture_demandee) return TRUE;
  ctx->fermeture_demandee = true;
  webkit_web_view_call_async_javascript_function(
      ctx->vue,
      "const f = window.__talmeoAvantFermeture; if (typeof f === 'function') await f(); "
      "return true;",
      -1, nullptr, nullptr, nullptr, nullptr, sur_page_prete_a_fermer, ctx);
  g_timeout_add_seconds(kDelaiFermetureSecondes, sur_delai_fermeture, ctx);
  return TRUE;
}

bool page_de_confiance(WebKitWebView* vue) {
  const char* uri = webkit_web_view_get_uri(vue);
  return uri != nullptr && page_de_origine(uri, kOrigine);
}

void repondre(WebKitScriptMessageReply* reponse, JSCContext* js, const nlohmann::json& corps) {
  JSCValue* valeur = jsc_value_new_string(js, texte_reponse(corps).c_str());
  webkit_script_message_reply_return_value(reponse, valeur);
  g_object_unref(valeur);
}

gboolean sur_message(WebKitUserContentManager*, JSCValue* valeur, WebKitScriptMessageReply* reponse,
                     gpointer donnees) {
  auto* ctx = static_cast<Contexte*>(donnees);
  nlohmann::json corps;
  bool grand = false;
  if (!jsc_value_is_string(valeur)) {
    corps = ctx->noyau->traiter(page_de_confiance(ctx->vue), std::nullopt);
  } else {
    gchar* texte = jsc_value_to_string(valeur);
    const std::string_view vue(texte);
    grand = vue.size() >= kGrandMessage;
    corps = ctx->noyau->traiter(page_de_confiance(ctx->vue), vue);
    g_free(texte);
  }
  repondre(reponse, jsc_value_get_context(valeur), corps);
  // A published copy of the data is tens of megabytes of text, parsed into a tree several
  // times larger; the tree it replaced and the text were freed in pieces too small for the
  // allocator to hand back on its own. Give those pages back to the system rather than keep
  // them for the program's lifetime.
  if (grand) malloc_trim(0);
  return TRUE;
}

void sur_requete_schema(WebKitURISchemeRequest* requete, gpointer) {
  const ReponseFichier r = reponse_fichier(webkit_uri_scheme_request_get_path(requete), kOrigine);
  const auto taille = static_cast<gssize>(r.corps.size());
  GInputStream* flux = g_memory_input_stream_new_from_data(r.corps.data(), taille, nullptr);
  WebKitURISchemeResponse* reponse = webkit_uri_scheme_response_new(flux, taille);
  webkit_uri_scheme_response_set_status(reponse, static_cast<guint>(r.statut), nullptr);
  webkit_uri_scheme_response_set_content_type(reponse, r.type.c_str());
  // These headers replace all others (the content type is among them).
  SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [nom, valeur] : r.entetes)
    soup_message_headers_append(entetes, nom.c_str(), valeur.c_str());
  webkit_uri_scheme_response_set_http_headers(reponse, entetes);
  webkit_uri_scheme_request_finish_with_response(requete, reponse);
  g_object_unref(reponse);
  g_object_unref(flux);
}

// The view only ever shows our own pages; anything else is refused.
gboolean sur_decision(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
      !navigation_autorisee(uri ? uri : "", kOrigine)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

std::string preparer_dossier(const std::filesystem::path& dossier) {
  std::error_code ec;
  std::filesystem::create_directories(dossier, ec);
  if (ec) return "dossier de données " + platform::texte_chemin(dossier) + " : " + ec.message();
  std::filesystem::permissions(dossier, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  return {};
}

void definir_icone(GtkWindow* fenetre) {
  const assets::Fichier* icone = assets::trouver("medias/logos/talmeo-256.png");
  if (icone == nullptr) return;
  GdkPixbufLoader* chargeur = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(chargeur, icone->donnees, icone->taille, nullptr) &&
      gdk_pixbuf_loader_close(chargeur, nullptr)) {
    if (GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(chargeur))
      gtk_window_set_icon(fenetre, image);
  }
  g_object_unref(chargeur);
}

#if TALMEO_AUTOMATION
// Test build only: with TALMEO_MESURE_DEMARRAGE set, reports on standard output how long the
// page took to load after the process started, then the page's own navigation timings (used by
// the start-up benchmark).
void sur_temps_page(GObject* vue, GAsyncResult* resultat, gpointer) {
  JSCValue* valeur =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(vue), resultat, nullptr);
  if (valeur == nullptr) return;
  gchar* texte = jsc_value_to_string(valeur);
  std::printf("temps_page=%s\n", texte);
  std::fflush(stdout);
  g_free(texte);
  g_object_unref(valeur);
}

void sur_chargement(WebKitWebView* vue, WebKitLoadEvent evenement, gpointer) {
  if (evenement != WEBKIT_LOAD_FINISHED || g_getenv("TALMEO_MESURE_DEMARRAGE") == nullptr) return;
  static bool fait = false;
  if (fait) return;
  fait = true;
  std::printf("chargement_ms=%.1f\n",
              static_cast<double>(g_get_monotonic_time() - debut_processus()) / 1000.0);
  std::fflush(stdout);
  constexpr const char* kTemps =
      "JSON.stringify({ navigation: performance.getEntriesByType('navigation').map((e) => "
      "e.toJSON()) })";
  webkit_web_view_evaluate_javascript(vue, kTemps, -1, nullptr, nullptr, nullptr, sur_temps_page,
                                      nullptr);
}

WebKitWebView* sur_vue_automation(WebKitAutomationSession*, gpointer donnees) {
  return static_cast<Contexte*>(donnees)->vue;
}
void sur_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer donnees) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kTitre);
  webkit_application_info_set_version(info, 1, 0, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(sur_vue_automation), donnees);
}
#endif

}  // namespace

std::string executer(int argc, char** argv, const RegistreCommandes& registre) {
  (void)debut_processus();
  // The web storage holds every record, account and journal entry: without a known user data
  // folder the program refuses to start rather than keep them somewhere lost at the next reboot.
  const auto dossier = platform::dossier_donnees_fenetre(kIdentifiant);
  if (!dossier)
    return "dossier de données local introuvable (HOME et XDG_DATA_HOME absents ou invalides)";
  if (!gtk_init_check(&argc, &argv)) return "affichage graphique indisponible";

  const auto& racine = *dossier;
  if (auto e = preparer_dossier(racine); !e.empty()) return e;
  if (auto e = preparer_dossier(racine / "webview"); !e.empty()) return e;
  if (auto e = preparer_dossier(racine / "cache"); !e.empty()) return e;

  const std::string donnees = platform::texte_chemin(racine / "webview");
  const std::string cache = platform::texte_chemin(racine / "cache");
  WebKitWebsiteDataManager* gestionnaire_donnees = webkit_website_data_manager_new(
      "base-data-directory", donnees.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* contexte_web =
      webkit_web_context_new_with_website_data_manager(gestionnaire_donnees);
  if (contexte_web == nullptr) return "moteur web indisponible";
  webkit_web_context_set_cache_model(contexte_web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  static Contexte ctx;
  NoyauMessages::Ajustement ajuster;
#if TALMEO_AUTOMATION
  // Test build only: the Wi-Fi server listens on the port the test chose, so no test depends
  // on the product's fixed port being free on the machine.
  ajuster = [](const std::string& commande, nlohmann::json& args) {
    const char* port = g_getenv("TALMEO_PORT_WIFI_ESSAI");
    if (port && args.is_object() && commande == "demarrer_serveur_wifi")
      args["port"] = std::atoi(port);
  };
#endif
  ctx.noyau.emplace(registre, std::move(ajuster));

  webkit_web_context_register_uri_scheme(contexte_web, kSchema, sur_requete_schema, nullptr,
                                         nullptr);
  WebKitSecurityManager* securite = webkit_web_context_get_security_manager(contexte_web);
  webkit_security_manager_register_uri_scheme_as_secure(securite, kSchema);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, kSchema);

  WebKitUserContentManager* contenu = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(contenu, kGestionnaire,
                                                                         nullptr);
  g_signal_connect(contenu, "script-message-with-reply-received::talmeo", G_CALLBACK(sur_message),
                   &ctx);
  WebKitUserScript* script = webkit_user_script_new(
      script_entree(kTransport).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contenu, script);
  webkit_user_script_unref(script);

#if TALMEO_AUTOMATION
  webkit_web_context_set_automation_allowed(contexte_web, TRUE);
  g_signal_connect(contexte_web, "automation-started", G_CALLBACK(sur_automation), &ctx);
#endif

  WebKitSettings* reglages = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(reglages, TALMEO_AUTOMATION ? TRUE : FALSE);
  webkit_settings_set_javascript_can_access_clipboard(reglages, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(reglages, FALSE);
  // Pages drawn without the GPU compositor: the screens are lists, forms and tables, and the
  // compositor's buffers cost the web process about a third of its memory (≈ 120 MB with 50 000
  // records shared) while the software GL that many counter machines fall back to makes it slower,
  // not faster.
  webkit_settings_set_hardware_acceleration_policy(reglages,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  ctx.vue = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte_web,
                                         "user-content-manager", contenu, "settings", reglages,
                                         "is-controlled-by-automation",
                                         TALMEO_AUTOMATION ? TRUE : FALSE, nullptr));
  g_signal_connect(ctx.vue, "decide-policy", G_CALLBACK(sur_decision), nullptr);
#if TALMEO_AUTOMATION
  g_signal_connect(ctx.vue, "load-changed", G_CALLBACK(sur_chargement), nullptr);
#endif
  // The first load starts WebKit's web and network processes: ask for the page before the
  // window is built, so they start while the window and its icon are made.
  webkit_web_view_load_uri(ctx.vue, (std::string(kOrigine) + "/index.html").c_str());

  ctx.fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* fenetre = GTK_WINDOW(ctx.fenetre);
  gtk_window_set_title(fenetre, kTitre);
  gtk_window_set_role(fenetre, "main");
  gtk_widget_set_name(ctx.fenetre, "main");
  gtk_window_set_default_size(fenetre, 1200, 800);
  GdkGeometry limites{};
  limites.min_width = 360;
  limites.min_height = 560;
  gtk_window_set_geometry_hints(fenetre, nullptr, &limites, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(fenetre, TRUE);
  definir_icone(fenetre);
  gtk_container_add(GTK_CONTAINER(ctx.fenetre), GTK_WIDGET(ctx.vue));
  g_signal_connect(ctx.fenetre, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(ctx.fenetre, "delete-event", G_CALLBACK(sur_demande_fermeture), &ctx);
  contexte_courant = &ctx;
  g_signal_connect_swapped(ctx.vue, "close", G_CALLBACK(gtk_widget_destroy), ctx.fenetre);

  gtk_widget_show_all(ctx.fenetre);
  gtk_window_present(fenetre);
  gtk_main();
  return {};
}

std::optional<std::filesystem::path> choisir_dossier() {
#if TALMEO_AUTOMATION
  // Test build only: WebDriver cannot reach the system's dialog, so a window test names the
  // folder the user would have picked.
  if (const char* d = g_getenv("TALMEO_ESSAI_DOSSIER_CHOISI"); d && *d) {
    return std::filesystem::path(d);
  }
#endif
  GtkWindow* parent = contexte_courant ? GTK_WINDOW(contexte_courant->fenetre) : nullptr;
  GtkFileChooserNative* dialogue =
      gtk_file_chooser_native_new("Dossier des sauvegardes automatiques", parent,
                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Choisir", "Annuler");
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialogue), TRUE);
  std::optional<std::filesystem::path> choix;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialogue)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* nom = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialogue))) {
      choix = std::filesystem::path(nom);
      g_free(nom);
    }
  }
  g_object_unref(dialogue);
  return choix;
}

}  // namespace talmeo::fenetre
