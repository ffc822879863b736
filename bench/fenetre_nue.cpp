// Reference of the start-up benchmark: the least a WebKitGTK program does to show a page through
// a custom secure scheme (a window, a view, one tiny embedded page). It prints
// "chargement_ms=<ms>" when the page's load event has fired, like the test build of the program.
// Built by bench/demarrage.bench.mjs only; never part of the product.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

gint64 debut = 0;

constexpr const char* kPage =
    "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>nue</title></head>"
    "<body><p>Bonjour</p></body></html>";

void sur_requete(WebKitURISchemeRequest* requete, gpointer) {
  const auto taille = static_cast<gssize>(std::strlen(kPage));
  GInputStream* flux = g_memory_input_stream_new_from_data(kPage, taille, nullptr);
  WebKitURISchemeResponse* reponse = webkit_uri_scheme_response_new(flux, taille);
  webkit_uri_scheme_response_set_content_type(reponse, "text/html; charset=utf-8");
  webkit_uri_scheme_request_finish_with_response(requete, reponse);
  g_object_unref(reponse);
  g_object_unref(flux);
}

void sur_chargement(WebKitWebView*, WebKitLoadEvent evenement, gpointer) {
  if (evenement != WEBKIT_LOAD_FINISHED) return;
  std::printf("chargement_ms=%.1f\n", static_cast<double>(g_get_monotonic_time() - debut) / 1000.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  debut = g_get_monotonic_time();
  if (!gtk_init_check(&argc, &argv)) return 1;
  WebKitWebContext* contexte = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(contexte, "nue", sur_requete, nullptr, nullptr);
  WebKitSecurityManager* securite = webkit_web_context_get_security_manager(contexte);
  webkit_security_manager_register_uri_scheme_as_secure(securite, "nue");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, "nue");
  GtkWidget* vue = webkit_web_view_new_with_context(contexte);
  g_signal_connect(vue, "load-changed", G_CALLBACK(sur_chargement), nullptr);
  GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(fenetre), 1200, 800);
  gtk_container_add(GTK_CONTAINER(fenetre), vue);
  g_signal_connect(fenetre, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vue), "nue://app/index.html");
  gtk_widget_show_all(fenetre);
  gtk_main();
  return 0;
}
