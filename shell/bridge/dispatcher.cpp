#include "shell/bridge/dispatcher.hpp"

#include <sys/random.h>

#include <cstdio>

namespace penmoor {

bool is_app_address(const std::string& uri) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  return uri.compare(0, prefix.size(), prefix) == 0;
}

namespace {

// Compares without stopping at the first difference.
bool same_text(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string make_bridge_token() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  std::string hex;
  char two[3];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

void Dispatcher::dispatch(const std::string& message, const CallOrigin& origin, Reply reply) const {
  Json call = Json::parse(message, nullptr, false);
  if (call.is_discarded() || !call.is_object() || !call.contains("op") || !call["op"].is_string())
    return reply.fail("malformed bridge call");
  if (!token_.empty()) {
    const Json* given = call.contains("token") ? &call["token"] : nullptr;
    if (!given || !given->is_string() || !same_text(given->get_ref<const std::string&>(), token_))
      return reply.fail("not allowed: the call did not come from the application's page");
  }
  std::string op = call["op"].get<std::string>();
  auto allowed = authority_->check(op, origin);
  if (!allowed) return reply.fail(allowed.error());
  const Handler* handler = router_.find(op);
  if (!handler) return reply.fail("not available: " + op);
  Json args = call.contains("args") && call["args"].is_object() ? call["args"] : Json::object();
  try {
    (*handler)(args, reply);
  } catch (const std::exception& e) {
    reply.fail(op + ": " + e.what());
  }
}

}  // namespace penmoor
