// What a native service sees of the shell: the context, the standard folders,
// the scopes, the window and a way to reach the page. Services are created in
// their default state at start-up and started once the shell is built.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/bridge/router.hpp"
#include "shell/permissions/fs_scope.hpp"
#include "shell/permissions/http_scope.hpp"

namespace penmoor {

struct AppContext;

struct Folders {
  std::string app_data;  // $XDG_DATA_HOME/com.penmoor.app
  std::string home;
  std::string document;  // the XDG documents folder, else ~/Documents
  std::string cache;     // $XDG_CACHE_HOME/com.penmoor.app
};

Folders standard_folders(const std::string& identifier);

// Where a file the person saves starts out, as in other desktop programs: the
// documents folder while it exists, else the home folder.
std::string documents_or_home(const Folders& folders);

// The native questions open over the window (the page's confirm(), a
// message): each is modal, so while one is open the window takes no key and
// no close. Quitting answers them first, each as Cancel, and the page, told
// so, is free to write what it has pending.
struct OpenQuestions {
  std::vector<GtkWidget*> open;
  void opened(GtkWidget* d) { open.push_back(d); }
  void closed(GtkWidget* d) { open.erase(std::remove(open.begin(), open.end(), d), open.end()); }
  // Each answered as its Cancel button would (its own handler tells the page and closes it).
  void cancel_all() {
    const auto now = open;
    for (GtkWidget* d : now) gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
  }
};

struct ShellEnv {
  const AppContext* context = nullptr;
  Folders folders;
  std::shared_ptr<FsScope> fs_scope;
  std::shared_ptr<HttpScope> http_scope;
  GtkWindow* window = nullptr;
  std::function<void(const std::string& script)> run_in_page;
  // Told of every event the page emits (event.emit), so that the shell itself
  // can follow the page: its look and language ("penmoor:look").
  std::function<void(const std::string& name, const Json& payload)> on_page_event;
  std::shared_ptr<OpenQuestions> questions = std::make_shared<OpenQuestions>();
};

class NativeService {
 public:
  virtual ~NativeService() = default;
  virtual const char* name() const = 0;
  virtual void start(ShellEnv& env, Router& router) = 0;
};

}  // namespace penmoor
