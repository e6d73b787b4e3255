/*
 * Registers opener.openUrl, which checks the page's address with link_allowed, hands it to the
 * desktop's default program for that kind of address, and replies when the launch has finished.
 */
#include "shell/services/opener_service.hpp"

#include <gio/gio.h>

#include "shell/permissions/link_pattern.hpp"

namespace penmoor {

void OpenerService::start(ShellEnv&, Router& router) {
  router.add("opener.openUrl", [](const Json& a, Reply reply) {
    auto url = arg_string(a, "url");
    if (!url) return reply.fail(url.error());
    if (!link_allowed(*url)) return reply.fail("not allowed: opener.openUrl " + url->substr(0, 80));
    g_app_info_launch_default_for_uri_async(
        url->c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* res, gpointer data) {
          // Takes back the Reply allocated for this callback, so it is freed on both outcomes.
          std::unique_ptr<Reply> r(static_cast<Reply*>(data));
          GError* err = nullptr;
          if (g_app_info_launch_default_for_uri_finish(res, &err)) return r->done();
          std::string msg = err ? err->message : "cannot open the address";
          g_clear_error(&err);
          r->fail(msg);
        },
        new Reply(reply));
  });
}

}  // namespace penmoor
