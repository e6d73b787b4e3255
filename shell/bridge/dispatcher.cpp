#include "shell/bridge/dispatcher.hpp"

namespace penmoor {

bool is_app_address(const std::string& uri) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  return uri.compare(0, prefix.size(), prefix) == 0;
}

void Dispatcher::dispatch(const std::string& message, const CallOrigin& origin, Reply reply) const {
  Json call = Json::parse(message, nullptr, false);
  if (call.is_discarded() || !call.is_object() || !call.contains("op") || !call["op"].is_string())
    return reply.fail("malformed bridge call");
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
