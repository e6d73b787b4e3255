#include "shell/runtime/shell.hpp"

#include <epoxy/gl.h>
#include <gtk/gtk.h>
#include <cstdio>
#include <webkit/webkit.h>

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>
#endif

#include "shell/bridge/dispatcher.hpp"
#include "shell/runtime/app_menu.hpp"
#include "shell/runtime/languages.hpp"
#include "shell/runtime/page_server.hpp"
#include "shell/runtime/painting.hpp"
#include "shell/runtime/quit.hpp"
#include "shell/runtime/tooltips.hpp"

namespace penmoor {

struct Shell::Impl {
  std::unique_ptr<AppContext> context;
  std::vector<std::unique_ptr<NativeService>> services;
  Router router;
  std::unique_ptr<Dispatcher> dispatcher;
  ShellEnv env;
  MenuTarget menu{};
  QuitAsk quit{};
  GtkApplication* app = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
  GdkTexture* icon = nullptr;
  std::string token;  // this run's bridge token, held only by the top page's injected script

  const WindowConfig& window_config() const { return context->config.windows.front(); }
  void activate();
};

namespace {

// Every call of the page arrives here with its reply.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* impl = static_cast<Shell::Impl*>(data);
  const char* uri = webkit_web_view_get_uri(impl->web_view);
  CallOrigin origin{impl->window_config().label, uri && is_app_address(uri)};
  char* text = jsc_value_to_string(value);
  std::string message = text ? text : "";
  g_free(text);
  // The envelope goes back as plain text, the message of a refusal (the core
  // bridge script reads it from there), never as a script value made here: a
  // reply can come long after the call, when the engine has already let go of
  // the script context the call arrived in and made another, and a value of
  // the old context read in the new one corrupted memory (the program crashed
  // later, as either context was freed). Nor is the call's context kept.
  webkit_script_message_reply_ref(reply);
  Reply r([reply](const std::string& envelope) {
    webkit_script_message_reply_return_error_message(reply, envelope.c_str());
    webkit_script_message_reply_unref(reply);
  });
  impl->dispatcher->dispatch(message, origin, r);
  return TRUE;
}

// The application's page is the only document: the window goes nowhere else,
// and a frame gets nothing to show (about:blank, about:srcdoc and blob:
// documents can only ever be frames here).
bool navigation_allowed(const std::string& uri) { return is_app_address(uri); }

// The window never leaves the application's own pages, opens no other window
// and loads no frame.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE &&
      !webkit_response_policy_decision_is_main_frame_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* nav = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
    if (!uri || !navigation_allowed(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// The default window icon, for window managers that show one (X11's _NET_WM_ICON).
void set_window_icon(GtkWidget* window, gpointer data) {
#ifdef GDK_WINDOWING_X11
  auto* impl = static_cast<Shell::Impl*>(data);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!GDK_IS_X11_SURFACE(surface)) return;
  const auto& px = impl->context->window_icon;
  std::vector<unsigned long> prop = {32, 32};
  for (size_t i = 0; i < px.size(); i += 4)
    prop.push_back((static_cast<unsigned long>(px[i + 3]) << 24) | (px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
  GdkDisplay* display = gdk_surface_get_display(surface);
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  XChangeProperty(xdisplay, gdk_x11_surface_get_xid(surface), gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_ICON"),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(prop.data()),
                  static_cast<int>(prop.size()));
#else
  (void)window;
  (void)data;
#endif
}

// Inside the shell every request the page needs leaves through the HTTP
// service and its allow-list. The web view itself loads nothing but the
// application's own scheme (and data held in memory): no fetch, image, beacon,
// form, socket or frame reaches the network behind the allow-list's back.
constexpr const char* kOwnLoadsOnly = R"([
  {"trigger": {"url-filter": ".*"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^penmoor://app/"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^data:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^blob:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": ".*", "resource-type": ["document"], "load-context": ["child-frame"]}, "action": {"type": "block"}}
])";

// The compiled filter is kept in the cache folder under a name that carries
// the rules' checksum: a start after the first loads it from there instead of
// compiling it again (the page waits for it), and changed rules get a new name.
std::string filter_name() {
  uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  for (const char* c = kOwnLoadsOnly; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ULL;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("penmoor-own-loads-only-") + hex;
}

struct PendingLoad {
  WebKitWebView* view;
  std::string uri;
  std::string name;
};

// Adds the filter to the web view and loads the page; without a filter the
// page is not shown.
void load_with(std::unique_ptr<PendingLoad> p, WebKitUserContentFilter* filter, GError* err) {
  auto* content = static_cast<WebKitUserContentManager*>(g_object_get_data(G_OBJECT(p->view), "penmoor-content"));
  if (filter && content) {
    webkit_user_content_manager_add_filter(content, filter);
    webkit_web_view_load_uri(p->view, p->uri.c_str());
  } else {
    // Without the filter the page would reach hosts the allow-list does not name: it is not shown.
    g_printerr("Penmoor: the web view's load filter could not be set up: %s\n", err ? err->message : "unknown");
  }
  if (filter) webkit_user_content_filter_unref(filter);
  g_clear_error(&err);
  g_object_unref(p->view);
}

void on_filter_saved(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingLoad> p(static_cast<PendingLoad*>(data));
  GError* err = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &err);
  load_with(std::move(p), filter, err);
  g_object_unref(source);
}

void on_filter_loaded(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingLoad> p(static_cast<PendingLoad*>(data));
  auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
  GError* err = nullptr;
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_load_finish(store, result, &err);
  if (filter) {
    load_with(std::move(p), filter, nullptr);
    g_object_unref(source);
    return;
  }
  // Not compiled yet (the first start, or new rules): compile and keep it.
  g_clear_error(&err);
  GBytes* rules = g_bytes_new_static(kOwnLoadsOnly, std::char_traits<char>::length(kOwnLoadsOnly));
  std::string name = p->name;
  webkit_user_content_filter_store_save(store, name.c_str(), rules, nullptr, on_filter_saved, p.release());
  g_bytes_unref(rules);
}

// Adds the filter to the web view, then loads the page: the page never runs
// without it.
void load_behind_filter(Shell::Impl& impl, const std::string& uri) {
  std::string store_dir = impl.env.folders.cache + "/webkit/content-filters";
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(store_dir.c_str());
  auto* pending = new PendingLoad{WEBKIT_WEB_VIEW(g_object_ref(impl.web_view)), uri, filter_name()};
  webkit_user_content_filter_store_load(store, pending->name.c_str(), nullptr, on_filter_loaded, pending);
}

WebKitWebView* make_web_view(Shell::Impl& impl) {
  const Folders& f = impl.env.folders;
  WebKitWebContext* web_context = webkit_web_context_new();
  register_page_server(web_context, &impl.context->assets);
  // The page starts in the desktop's language. Left alone, the web process
  // reads only its own character-type locale, and so speaks English when the
  // desktop names its language through LANGUAGE alone, or names a locale
  // whose files this computer lacks.
  std::vector<std::string> languages = web_languages(g_get_language_names());
  if (!languages.empty()) {
    std::vector<const char*> list;
    for (const auto& tag : languages) list.push_back(tag.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(web_context, list.data());
  }
  // Local and session storage, and the web view's own caches, persist here.
  std::string data_dir = f.app_data + "/webkit", cache_dir = f.cache + "/webkit";
  WebKitNetworkSession* network = webkit_network_session_new(data_dir.c_str(), cache_dir.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string allow = std::string(kAppOrigin) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  bool first = true;
  for (const auto& [name, source] : impl.context->bridge_scripts) {
    std::string code(source);
    // The core bridge (the first script) alone holds the run's token, in its closure.
    if (first) code = "((__penmoorToken) => {\n" + code + "\n})(\"" + impl.token + "\");\n";
    first = false;
    WebKitUserScript* script = webkit_user_script_new(code.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "penmoor", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::penmoor", G_CALLBACK(on_bridge_message), &impl);

  const WindowConfig& w = impl.window_config();
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, w.devtools);
  webkit_settings_set_enable_javascript(settings, TRUE);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "network-session", network,
                                            "user-content-manager", content, "settings", settings, nullptr));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_object_set_data_full(G_OBJECT(view), "penmoor-content", g_object_ref(content), g_object_unref);
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(network);
  g_object_unref(web_context);
  return view;
}

// The renderer of a GL context on the display, as GTK makes one; nothing when
// the display offers no GL.
std::optional<std::string> display_gl_renderer() {
  GdkDisplay* display = gdk_display_get_default();
  GError* err = nullptr;
  GdkGLContext* gl = display ? gdk_display_create_gl_context(display, &err) : nullptr;
  std::optional<std::string> name;
  if (gl && gdk_gl_context_realize(gl, &err)) {
    gdk_gl_context_make_current(gl);
    if (const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) name = r;
    gdk_gl_context_clear_current();
  }
  g_clear_error(&err);
  if (gl) g_object_unref(gl);
  return name;
}

// Where the display's only GL is a software renderer, WebKit paints on the
// CPU. Decided once, before the web process starts: it inherits this
// environment. A person's own setting is left as it is.
void choose_display_painting() {
  EnvLookup env = [](const char* name) { return g_getenv(name); };
  std::optional<std::string> renderer;
  if (!painting_settled_by_env(env)) renderer = display_gl_renderer();
  if (choose_painting(renderer, env).set_env) g_setenv(kCpuRenderingVar, "1", FALSE);
}

}  // namespace

void Shell::Impl::activate() {
  if (window) {
    gtk_window_present(window);
    return;
  }
  const WindowConfig& w = window_config();
  window = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window, w.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(w.width), static_cast<int>(w.height));
  gtk_window_set_resizable(window, w.resizable);
  gtk_window_set_decorated(window, w.decorations);
  gtk_window_set_deletable(window, w.closable);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
  GBytes* pixels = g_bytes_new_static(context->window_icon.data(), context->window_icon.size());
  icon = gdk_memory_texture_new(32, 32, GDK_MEMORY_R8G8B8A8, pixels, 32 * 4);
  g_bytes_unref(pixels);
  g_signal_connect(window, "realize", G_CALLBACK(set_window_icon), this);

  web_view = make_web_view(*this);
  // The smallest size the window can be dragged to is that of its content.
  gtk_widget_set_size_request(GTK_WIDGET(web_view), static_cast<int>(w.min_width), static_cast<int>(w.min_height));
  gtk_window_set_child(window, GTK_WIDGET(web_view));

  env.window = window;
  WebKitWebView* view = web_view;
  env.run_in_page = [view](const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  };
  // The page says its day or night and its language; the menu, the native
  // dialogs and the hover texts follow.
  env.on_page_event = [this](const std::string& name, const Json& payload) {
    if (name != "penmoor:look" || !payload.is_object()) return;
    auto text = [&](const char* key) {
      return payload.contains(key) && payload[key].is_string() ? payload[key].get<std::string>() : std::string();
    };
    apply_page_look(&menu, text("theme"), text("lang"));
    apply_tooltip_look(text("lang"));
  };
  for (auto& s : services) s->start(env, router);

  quit.app = app;
  quit.view = web_view;
  quit.before_asking = [questions = env.questions] { questions->cancel_all(); };
  install_quit(&quit, window);
  menu = MenuTarget{app, window, web_view, context->config.identity.product_name, context->config.identity.version.text,
                    icon};
  menu.quit = +[](gpointer d) { ask_page_then_quit(static_cast<QuitAsk*>(d)); };
  menu.quit_data = &quit;
  install_default_menu(&menu);

  load_behind_filter(*this, std::string(kAppOrigin) + "/" + w.url);
  gtk_window_present(window);
  gtk_widget_grab_focus(GTK_WIDGET(web_view));
}

ShellBuilder& ShellBuilder::add(std::unique_ptr<NativeService> service) {
  services_.push_back(std::move(service));
  return *this;
}

ShellBuilder& ShellBuilder::context(AppContext ctx) {
  context_ = std::make_unique<AppContext>(std::move(ctx));
  return *this;
}

Result<std::unique_ptr<Shell>> ShellBuilder::build() {
  if (!context_) return fail("no application context");
  if (!gtk_init_check()) return fail("cannot open a display (no graphical session: DISPLAY and WAYLAND_DISPLAY are unset or unreachable)");
  auto impl = std::make_unique<Shell::Impl>();
  choose_display_painting();
  impl->context = std::move(context_);
  impl->services = std::move(services_);
  const Identity& id = impl->context->config.identity;
  impl->env.context = impl->context.get();
  impl->env.folders = standard_folders(id.identifier);
  const Folders& f = impl->env.folders;
  // The program's own folders are the person's alone (documents, keys' references, cookies).
  g_mkdir_with_parents(f.app_data.c_str(), 0700);
  g_mkdir_with_parents(f.cache.c_str(), 0700);
  impl->env.fs_scope = std::make_shared<FsScope>(
      impl->context->authority->fs_patterns(),
      std::map<std::string, std::string>{{"APPDATA", f.app_data}, {"HOME", f.home}, {"DOCUMENT", f.document}});
  impl->env.http_scope = std::make_shared<HttpScope>(impl->context->authority->http_patterns());
  impl->dispatcher = std::make_unique<Dispatcher>(impl->context->authority, impl->router);
  impl->token = make_bridge_token();
  impl->dispatcher->require_token(impl->token);

  g_set_application_name(id.product_name.c_str());
  impl->app = gtk_application_new(id.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
  if (!impl->app) return fail("cannot create the application");
  g_signal_connect(impl->app, "activate", G_CALLBACK(+[](GtkApplication*, gpointer d) {
                     static_cast<Shell::Impl*>(d)->activate();
                   }),
                   impl.get());
  return std::unique_ptr<Shell>(new Shell(std::move(impl)));
}

Shell::Shell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Shell::~Shell() {
  impl_->services.clear();  // services finish their queued work first
  if (impl_->app) g_object_unref(impl_->app);
  if (impl_->icon) g_object_unref(impl_->icon);
}

int Shell::run() {
  // No command-line argument reaches the application.
  return g_application_run(G_APPLICATION(impl_->app), 0, nullptr);
}

}  // namespace penmoor
