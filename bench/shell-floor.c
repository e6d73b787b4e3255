/* The floor of the shell benchmark: a bare WebKitGTK window of the same size
 * that loads the page's dist/index.html from a file, with nothing else. */
#include <gtk/gtk.h>
#include <webkit/webkit.h>

static char* page_uri;

static void activate(GtkApplication* app, gpointer data) {
  (void)data;
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget* view = webkit_web_view_new();
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page_uri);
  gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    g_printerr("usage: penmoor-bench-floor PATH/TO/index.html\n");
    return 2;
  }
  page_uri = g_filename_to_uri(argv[1], NULL, NULL);
  GtkApplication* app = gtk_application_new("com.penmoor.benchfloor", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
  int status = g_application_run(G_APPLICATION(app), 0, NULL);
  g_object_unref(app);
  return status;
}
