/*
 * Shows native file choosers and message dialogs for the page and answers each request when the
 * person responds. An operation builds its dialog, hands a heap-allocated Pending to the
 * "response" signal and returns without waiting; the response handler takes that Pending back,
 * closes the dialog and replies. Choosers also open the chosen path in the file scope before the
 * reply, so the page can use it at once. Message dialogs are reported to the shared OpenQuestions
 * when they open and when they close.
 */
#include "shell/services/dialog_service.hpp"

#include "shell/context/app_context.hpp"
#include "shell/services/print_page.hpp"

namespace penmoor {
namespace {

// A missing value and one of the wrong type both give the fallback, so a bad option never fails
// the request.
std::string opt_string(const Json& a, const char* name, const std::string& fallback = "") {
  return a.is_object() && a.contains(name) && a[name].is_string() ? a[name].get<std::string>() : fallback;
}

// What a response handler needs after the operation has returned. Choosers set the scope and leave
// questions null; message dialogs do the reverse. Each dialog gets its own.
struct Pending {
  Reply reply;
  std::shared_ptr<FsScope> scope;
  std::shared_ptr<OpenQuestions> questions = nullptr;
};

// The path the person chose, or null when they cancelled; `allow` opens it to the page for this run.
Json take_chosen(GtkNativeDialog* dialog, int response, Pending& p, void (FsScope::*allow)(const std::string&)) {
  // Stays null on cancel, and also when the chosen file has no local path, since g_file_get_path
  // then returns null.
  Json chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
    if (char* path = file ? g_file_get_path(file) : nullptr) {
      ((*p.scope).*allow)(path);
      chosen = path;
      g_free(path);
    }
    if (file) g_object_unref(file);
  }
  // Destroying a native dialog does not drop the reference its constructor gave, so the unref is
  // needed as well.
  gtk_native_dialog_destroy(dialog);
  g_object_unref(dialog);
  return chosen;
}

// A file picked to be written: the page may write it for this run.
void on_save_response(GtkNativeDialog* dialog, int response, gpointer data) {
  // Takes ownership back from the signal, so the Pending is freed when this handler ends; it must
  // therefore run only once per dialog.
  std::unique_ptr<Pending> p(static_cast<Pending*>(data));
  p->reply.ok(take_chosen(dialog, response, *p, &FsScope::allow_for_run));
}

// A file or folder picked to be read: the page may read it, and what is below it, for this run.
void on_open_response(GtkNativeDialog* dialog, int response, gpointer data) {
  std::unique_ptr<Pending> p(static_cast<Pending*>(data));
  p->reply.ok(take_chosen(dialog, response, *p, &FsScope::allow_reading_for_run));
}

// Replies true for the OK button alone; closing the window gives another response and counts as
// Cancel.
void on_ask_response(GtkDialog* dialog, int response, gpointer data) {
  std::unique_ptr<Pending> p(static_cast<Pending*>(data));
  // Reported while the widget still exists, before the destroy below.
  p->questions->closed(GTK_WIDGET(dialog));
  gtk_window_destroy(GTK_WINDOW(dialog));
  p->reply.ok(response == GTK_RESPONSE_OK);
}

// The response is ignored: the button and closing the window both just end the message.
void on_message_response(GtkDialog* dialog, int, gpointer data) {
  std::unique_ptr<Pending> p(static_cast<Pending*>(data));
  p->questions->closed(GTK_WIDGET(dialog));
  gtk_window_destroy(GTK_WINDOW(dialog));
  p->reply.done();
}

// A question of the program's own: the application's shortcuts hold in it
// (Ctrl+Q quits, answering it as Cancel first), and quitting knows it is open.
GtkWidget* message_dialog(GtkWindow* parent, const std::string& title, const std::string& message) {
  // The text goes in as an argument of "%s", so a percent sign in a message such as "100% done" is
  // shown and not read as a format.
  GtkWidget* d = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(d), title.c_str());
  if (GtkApplication* app = parent ? gtk_window_get_application(parent) : nullptr) gtk_window_set_application(GTK_WINDOW(d), app);
  return d;
}

}  // namespace

// The handlers run after start has returned, so they capture copies of the window pointer, the
// folders and the shared pointers, not env itself.
void DialogService::start(ShellEnv& env, Router& router) {
  GtkWindow* window = env.window;
  auto scope = env.fs_scope;
  std::string product = env.context->config.identity.product_name;

  Folders folders = env.folders;
  router.add("dialog.save", [window, scope, folders](const Json& a, Reply reply) {
    std::string title = opt_string(a, "title");
    // Null for the title or the button labels leaves GTK's defaults in place.
    GtkFileChooserNative* d = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), window,
                                                          GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
    // A bare file name starts in Documents; left alone, the chooser would
    // start in the program's working folder.
    std::string def = opt_string(a, "defaultPath");
    std::string start = documents_or_home(folders);
    auto slash = def.rfind('/');
    // An absolute default is split into folder and name: "/home/u/a.txt" starts in "/home/u" with
    // "a.txt" filled in, and "/a.txt" starts in "/". With "/home/u/" no name is left, so none is
    // set.
    if (!def.empty() && def.front() == '/' && slash != std::string::npos) {
      start = slash == 0 ? "/" : def.substr(0, slash);
      def = def.substr(slash + 1);
    }
    GFile* folder = g_file_new_for_path(start.c_str());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), folder, nullptr);
    // The chooser holds its own reference to the folder, so this one is given back.
    g_object_unref(folder);
    if (!def.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(d), def.c_str());
    if (a.contains("filters") && a["filters"].is_array()) {
      for (const auto& f : a["filters"]) {
        // An entry that is not an object is skipped, and the other filters still apply.
        if (!f.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, opt_string(f, "name").c_str());
        if (f.contains("extensions") && f["extensions"].is_array())
          for (const auto& ext : f["extensions"])
            if (ext.is_string()) gtk_file_filter_add_suffix(filter, ext.get<std::string>().c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(d), filter);
        // The chooser keeps the filter alive from here on.
        g_object_unref(filter);
      }
    }
    // The Pending and the dialog's reference both live until on_save_response, which releases
    // them.
    g_signal_connect(d, "response", G_CALLBACK(on_save_response), (new Pending{reply, scope}));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
  });

  // One file, or with `directory` one folder, to be read.
  router.add("dialog.open", [window, scope](const Json& a, Reply reply) {
    // Only a real true picks a folder; a missing or non-boolean value means a file.
    bool folder = a.is_object() && a.contains("directory") && a["directory"].is_boolean() && a["directory"].get<bool>();
    std::string title = opt_string(a, "title");
    GtkFileChooserNative* d = gtk_file_chooser_native_new(
        title.empty() ? nullptr : title.c_str(), window,
        folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
    // Differs from saving in its handler, which grants reading where on_save_response grants
    // writing.
    g_signal_connect(d, "response", G_CALLBACK(on_open_response), (new Pending{reply, scope}));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
  });

  auto questions = env.questions;
  router.add("dialog.ask", [window, product, questions](const Json& a, Reply reply) {
    GtkWidget* d = message_dialog(window, opt_string(a, "title", product), opt_string(a, "message"));
    gtk_dialog_add_button(GTK_DIALOG(d), opt_string(a, "cancelLabel", "Cancel").c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(d), opt_string(a, "okLabel", "OK").c_str(), GTK_RESPONSE_OK);
    // Enter therefore answers OK unless the focus is on another button.
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
    g_signal_connect(d, "response", G_CALLBACK(on_ask_response), (new Pending{reply, nullptr, questions}));
    // Pairs with closed() in on_ask_response; a dialog opened without that pair would still count
    // as open after it is gone.
    questions->opened(d);
    gtk_window_present(GTK_WINDOW(d));
  });

  add_print_operation(env, router);

  router.add("dialog.message", [window, product, questions](const Json& a, Reply reply) {
    GtkWidget* d = message_dialog(window, opt_string(a, "title", product), opt_string(a, "message"));
    gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(d), nullptr);
    // message_dialog builds its dialogs as questions, so the type is changed here to an
    // informational one.
    g_object_set(d, "message-type", GTK_MESSAGE_INFO, "text", opt_string(a, "message").c_str(), nullptr);
    gtk_dialog_add_button(GTK_DIALOG(d), opt_string(a, "okLabel", "OK").c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
    // No scope is passed, as a message opens no path to the page; the reply is sent only once the
    // person has dismissed it.
    g_signal_connect(d, "response", G_CALLBACK(on_message_response), (new Pending{reply, nullptr, questions}));
    questions->opened(d);
    gtk_window_present(GTK_WINDOW(d));
  });
}

}  // namespace penmoor
