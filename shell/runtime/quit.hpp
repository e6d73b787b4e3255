// Quitting asks the page first. The menu's Quit, Ctrl+Q and the window's
// close button all come here: a native question still open is answered as
// Cancel, then the page is asked, behind every key already handed to the web
// view, to write what it has not written yet; the program ends when it
// answers, or after a bound, so that a page that does not answer cannot keep
// the program open.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <array>
#include <cstdint>
#include <functional>

namespace penmoor {

// How long a page may take to answer before the program ends all the same.
constexpr unsigned kQuitBoundMs = 10000;
// Of that, how long the page waits for keys it was told of and has not seen.
constexpr unsigned kQuitKeysWaitMs = 5000;

struct QuitAsk {
  GtkApplication* app = nullptr;
  WebKitWebView* view = nullptr;
  uint64_t keys_sent = 0;  // key presses and releases handed to the web view
  struct Seen {
    guint32 time = 0;
    guint keycode = 0;
  };
  std::array<Seen, 16> recent{};  // the last presses counted
  size_t next_recent = 0;
  bool asking = false;
  guint bound = 0;  // the bound's timeout source while asking
  // Run before the page is asked: the native questions still open answered as Cancel.
  std::function<void()> before_asking;
};

// Counts the keys the web view is given; the window's close button asks the
// page first. `ask` lives as long as the window.
void install_quit(QuitAsk* ask, GtkWindow* window);

// Asks the page, then quits the application (once; a second request while
// the page is asked changes nothing).
void ask_page_then_quit(QuitAsk* ask);

// The script the page runs when asked: the page's own answer, or nothing.
const char* quit_script();

}  // namespace penmoor
