#include "shell/services/keyring_service.hpp"

#include <libsecret/secret.h>

#include <thread>

#include "shell/common/main_thread.hpp"
#include "shell/context/app_context.hpp"

namespace penmoor {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.penmoor.app.AccessKey",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// The Secret Service may block (or ask to unlock the keyring): every call runs
// on a thread of its own and settles on the main thread.
void off_main(Reply reply, std::function<Result<Json>()> work) {
  std::thread([reply, work = std::move(work)]() mutable {
    auto result = work();
    run_on_main([reply, result = std::move(result)]() mutable { reply.settle(result); });
  }).detach();
}

std::string take_message(GError* err, const char* fallback) {
  std::string msg = err && err->message ? err->message : fallback;
  g_clear_error(&err);
  return "credential store: " + msg;
}

Result<std::string> reference(const Json& a) {
  auto ref = arg_string(a, "ref");
  if (!ref) return ref;
  if (ref->empty() || ref->size() > 512) return fail("invalid credential reference");
  return ref;
}

}  // namespace

void KeyringService::start(ShellEnv& env, Router& router) {
  std::string service = env.context->config.identity.identifier;
  std::string product = env.context->config.identity.product_name;

  // The page reads its keys before it first draws. Meeting the Secret
  // Service (connecting, agreeing on a session key) while the page still
  // loads takes that off every start's path: libsecret keeps the connection
  // for the lookups that follow. A desktop without one fails here quietly.
  std::thread([] {
    if (SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr)) g_object_unref(s);
  }).detach();

  router.add("keyring.set", [service, product](const Json& a, Reply reply) {
    auto ref = reference(a);
    if (!ref) return reply.fail(ref.error());
    if (!a.contains("secret") || !a["secret"].is_string()) return reply.fail("missing argument \"secret\"");
    std::string secret = a["secret"].get<std::string>();
    off_main(reply, [service, product, ref = *ref, secret]() -> Result<Json> {
      GError* err = nullptr;
      std::string label = product + " access key (" + ref + ")";
      if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                      &err, "service", service.c_str(), "account", ref.c_str(), nullptr))
        return fail(take_message(err, "the key could not be stored"));
      return Json();
    });
  });

  router.add("keyring.get", [service](const Json& a, Reply reply) {
    auto ref = reference(a);
    if (!ref) return reply.fail(ref.error());
    off_main(reply, [service, ref = *ref]() -> Result<Json> {
      GError* err = nullptr;
      gchar* secret = secret_password_lookup_sync(schema(), nullptr, &err, "service", service.c_str(), "account",
                                                  ref.c_str(), nullptr);
      if (err) return fail(take_message(err, "the key could not be read"));
      if (!secret) return fail("credential store: no entry for " + ref);
      Json out = std::string(secret);
      secret_password_free(secret);
      return out;
    });
  });

  router.add("keyring.delete", [service](const Json& a, Reply reply) {
    auto ref = reference(a);
    if (!ref) return reply.fail(ref.error());
    off_main(reply, [service, ref = *ref]() -> Result<Json> {
      GError* err = nullptr;
      secret_password_clear_sync(schema(), nullptr, &err, "service", service.c_str(), "account", ref.c_str(), nullptr);
      if (err) return fail(take_message(err, "the key could not be deleted"));
      return Json();
    });
  });
}

}  // namespace penmoor
