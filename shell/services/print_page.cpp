/*
 * Prints HTML given by the page: it loads the text into a hidden web view, opens a print dialog
 * preset for a PDF file, and prints with the settings the person confirms. One PrintJob carries
 * the reply through this chain of callbacks, from load to dialog to print operation, and
 * current_job refuses a second one meanwhile. A finished, cancelled or failed job goes through
 * end_job, which queues delete_job to drop the signal handlers and objects. The job has no lock,
 * so all of this must run on the main loop's thread.
 */
#include "shell/services/print_page.hpp"

#include <glib/gi18n.h>
#include <gtk/gtkunixprint.h>
#include <webkit/webkit.h>

namespace penmoor {
namespace {

// The hidden view loads the page from memory and nothing else: no script, no
// style sheet, image, font or frame from anywhere.
constexpr const char* kPrintPolicy = "default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:";
// The engine leaves out @page margins, so the page setup carries them.
constexpr double kMarginMm = 25.0;

// Allocated by the dialog.print handler and passed as data to each signal handler; delete_job is
// the only place that frees it.
struct PrintJob {
  Reply reply;
  GtkWindow* parent = nullptr;
  WebKitWebView* view = nullptr;  // held until the job ends
  WebKitPrintOperation* op = nullptr;  // the same
  std::string output_uri;
  int navigations = 0;
  bool started = false;
  bool ended = false;
  GtkWidget* dialog = nullptr;  // while the person has not answered
  bool failed = false;
  std::string failure;
};

// The one job at a time (the dialog is modal to the window).
PrintJob* current_job = nullptr;

// The handlers are disconnected before the references are dropped, because another owner may keep
// an object alive and let it emit again with a freed job. A dialog is still here only if the job
// ended before the person answered.
void delete_job(gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  std::unique_ptr<PrintJob> j(job);
  if (j->dialog) {
    g_signal_handlers_disconnect_by_data(j->dialog, j.get());
    gtk_window_destroy(GTK_WINDOW(j->dialog));
  }
  if (j->op) {
    g_signal_handlers_disconnect_by_data(j->op, j.get());
    g_object_unref(j->op);
  }
  if (j->view) {
    g_signal_handlers_disconnect_by_data(j->view, j.get());
    g_object_unref(j->view);
  }
}

// The ended flag lets only the first call queue the deletion. current_job is cleared at once, so a
// new print may start before this job is freed.
void end_job(PrintJob* job) {
  if (job->ended) return;
  job->ended = true;
  if (current_job == job) current_job = nullptr;
  // Let the engine finish the signal it is in before the view goes.
  g_idle_add_once(delete_job, job);
}

gboolean on_print_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  // FALSE leaves the decision to the engine, which goes on loading. The counter passes the first
  // navigation, the load of the given HTML, and later ones such as a followed link or a refresh
  // are ignored below.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && job->navigations++ == 0) return FALSE;  // the page itself
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE &&
      webkit_response_policy_decision_is_main_frame_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
    return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Only records the error: the engine emits finished after failed as well, and that handler gives
// the reply.
void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  job->failed = true;
  job->failure = error && error->message ? error->message : "unknown error";
}

void on_print_finished(WebKitPrintOperation*, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  if (job->ended) return;
  if (job->failed)
    job->reply.fail("The PDF could not be written: " + job->failure);
  else
    job->reply.ok("printed");
  end_job(job);
}

GtkPrintSettings* preset_settings(const std::string& output_uri) {
  GtkPrintSettings* s = gtk_print_settings_new();
  // The printer is chosen by its display name, so this must be the translated name that GTK itself
  // uses.
  gtk_print_settings_set_printer(s, file_printer_name().c_str());
  gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_URI, output_uri.c_str());
  return s;
}

GtkPageSetup* preset_page_setup() {
  GtkPageSetup* p = gtk_page_setup_new();
  gtk_page_setup_set_top_margin(p, kMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(p, kMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(p, kMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(p, kMarginMm, GTK_UNIT_MM);
  return p;
}

// The person's answer: print with what the dialog holds, or nothing.
void on_dialog_response(GtkDialog* dialog, int response, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  // Cleared first, because the dialog is destroyed here and delete_job must not destroy it again.
  job->dialog = nullptr;
  GtkPrintUnixDialog* d = GTK_PRINT_UNIX_DIALOG(dialog);
  GtkPrinter* printer = response == GTK_RESPONSE_OK ? gtk_print_unix_dialog_get_selected_printer(d) : nullptr;
  if (job->ended || !printer) {
    gtk_window_destroy(GTK_WINDOW(dialog));
    // Leaving the dialog without printing is a normal answer, so the page gets "cancelled" and not
    // an error.
    if (!job->ended) job->reply.ok("cancelled");
    end_job(job);
    return;
  }
  GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(d);
  gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
  WebKitPrintOperation* op = job->op = webkit_print_operation_new(job->view);
  webkit_print_operation_set_print_settings(op, settings);
  webkit_print_operation_set_page_setup(op, gtk_print_unix_dialog_get_page_setup(d));
  g_object_unref(settings);
  // Destroyed only now, since the printer and the page setup were borrowed from it.
  gtk_window_destroy(GTK_WINDOW(dialog));
  g_signal_connect(op, "failed", G_CALLBACK(on_print_failed), job);
  g_signal_connect(op, "finished", G_CALLBACK(on_print_finished), job);
  webkit_print_operation_print(op);
}

// Runs once the page has loaded, outside the engine's signal: the print
// dialog the engine would show, preset, answered without a loop of its own.
void open_dialog(PrintJob* job) {
  // Idle callbacks run in the order they were queued, so if the job ended after this one was
  // queued, it still runs before delete_job and the job can be read.
  if (job->ended) return;
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, job->parent);
  GtkPrintUnixDialog* d = GTK_PRINT_UNIX_DIALOG(dialog);
  GtkPrintSettings* settings = preset_settings(job->output_uri);
  GtkPageSetup* setup = preset_page_setup();
  gtk_print_unix_dialog_set_settings(d, settings);
  gtk_print_unix_dialog_set_page_setup(d, setup);
  g_object_unref(settings);
  g_object_unref(setup);
  gtk_print_unix_dialog_set_embed_page_setup(d, TRUE);
  gtk_print_unix_dialog_set_manual_capabilities(
      d, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                           GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                           GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_GENERATE_PDF |
                                           GTK_PRINT_CAPABILITY_GENERATE_PS | GTK_PRINT_CAPABILITY_NUMBER_UP |
                                           GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_hide_on_close(GTK_WINDOW(dialog), FALSE);
  job->dialog = dialog;
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), job);
  gtk_window_present(GTK_WINDOW(dialog));
}

void on_print_load(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  // The engine also reports a finished load after a failed one; started, set by the failure
  // handler, keeps the dialog from opening then.
  if (event != WEBKIT_LOAD_FINISHED || job->started) return;
  job->started = true;
  g_idle_add_once([](gpointer d) { open_dialog(static_cast<PrintJob*>(d)); }, job);
}

void on_print_view_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  job->reply.fail("The PDF could not be written: the page to print stopped.");
  end_job(job);
}

gboolean on_print_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  if (job->started) return FALSE;
  job->started = true;
  job->reply.fail(std::string("The page to print could not be prepared: ") + (error ? error->message : "unknown error"));
  end_job(job);
  // TRUE keeps the engine from loading its own error page.
  return TRUE;
}

WebKitWebView* make_print_view(PrintJob* job) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, FALSE);
  webkit_settings_set_enable_javascript_markup(settings, FALSE);
  webkit_settings_set_auto_load_images(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Its own content manager (no bridge scripts, no message handler) and a session that keeps nothing.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitNetworkSession* network = webkit_network_session_new_ephemeral();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, "user-content-manager", content,
                                            "network-session", network, "default-content-security-policy",
                                            kPrintPolicy, nullptr));
  // A new widget has a floating reference and no container takes this one, so the job makes it its
  // own until delete_job releases it.
  g_object_ref_sink(view);
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(network);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_print_policy), job);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_print_load), job);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_print_load_failed), job);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_print_view_gone), job);
  return view;
}

}  // namespace

// Looks in GTK's own message catalog, so the result matches the name in the person's language;
// without a translation it is the English text.
std::string file_printer_name() { return g_dgettext("gtk40", "Print to File"); }

// Keeps the part after the last slash or backslash, drops control characters, and trims the name
// after taking off the extension: "a/..Report .PDF" becomes "Report.PDF", and ".pdf" alone becomes
// "document.pdf". Bytes from 0x80 up stay, so UTF-8 names survive.
std::string pdf_file_name(const std::string& requested) {
  std::string name = requested;
  auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string clean;
  for (unsigned char c : name)
    if (c >= 0x20 && c != 0x7f) clean += static_cast<char>(c);
  std::string ext = ".pdf";
  if (clean.size() >= 4 && g_ascii_strcasecmp(clean.c_str() + clean.size() - 4, ".pdf") == 0) {
    ext = clean.substr(clean.size() - 4);
    clean.resize(clean.size() - 4);
  }
  // No hidden file, no name of blanks.
  while (!clean.empty() && (clean.front() == ' ' || clean.front() == '.')) clean.erase(0, 1);
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return (clean.empty() ? "document" : clean) + ext;
}

void add_print_operation(ShellEnv& env, Router& router) {
  GtkWindow* window = env.window;
  Folders folders = env.folders;
  router.add("dialog.print", [window, folders](const Json& a, Reply reply) {
    auto html = arg_string(a, "html");
    if (!html) return reply.fail(html.error());
    if (current_job) return reply.fail("A print dialog is already open.");
    std::string requested = a.is_object() && a.contains("fileName") && a["fileName"].is_string()
                                ? a["fileName"].get<std::string>()
                                : std::string();
    std::string path = documents_or_home(folders) + "/" + pdf_file_name(requested);
    GError* err = nullptr;
    // Fails for a path that is not absolute. Special characters are escaped, so "My page.pdf" ends
    // up as "My%20page.pdf".
    char* uri = g_filename_to_uri(path.c_str(), nullptr, &err);
    if (!uri) {
      std::string why = err ? err->message : "unknown error";
      g_clear_error(&err);
      return reply.fail("The PDF could not be prepared: " + why);
    }
    auto* job = new PrintJob{reply, window};
    job->output_uri = uri;
    g_free(uri);
    // Set before the load starts, so a second request is refused from this point until end_job.
    current_job = job;
    job->view = make_print_view(job);
    webkit_web_view_load_html(job->view, html->c_str(), "about:blank");
  });
}

}  // namespace penmoor
