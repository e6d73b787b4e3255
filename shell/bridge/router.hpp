// The native end of the bridge: one reply per call, and the table that maps
// each operation name to the service that carries it out.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/common/result.hpp"

namespace penmoor {

using Json = nlohmann::json;

// Settles one bridge call. The page receives {"ok": value}, {} for undefined,
// or {"err": message} (with "code" when the failure has one), and turns the
// last into a rejected promise. Only the first settlement counts; it must
// happen on the main thread.
class Reply {
 public:
  using Sink = std::function<void(const std::string& envelope)>;
  explicit Reply(Sink sink) : state_(std::make_shared<State>(State{std::move(sink)})) {}

  void ok(const Json& value) { send(Json{{"ok", value}}); }
  void done() { send(Json::object()); }
  void fail(const std::string& message, const std::string& code = {}) {
    Json envelope{{"err", message}};
    if (!code.empty()) envelope["code"] = code;
    send(envelope);
  }
  void settle(const Result<Json>& r) { send_text(envelope_of(r)); }
  void settle(const Status& s) { s ? done() : fail(s.error(), s.error_code()); }

  // The text a result is sent as. Making it costs time in proportion to the
  // value, so a service whose answers can be megabytes long makes it on its
  // worker and settles with the text, leaving the main thread (and with it the
  // window's frames) only the hand-over.
  static std::string envelope_of(const Result<Json>& r) {
    if (r) return text_of(Json{{"ok", *r}});
    Json envelope{{"err", r.error()}};
    if (!r.error_code().empty()) envelope["code"] = r.error_code();
    return text_of(envelope);
  }
  void send_text(std::string envelope) {
    if (state_->sent) return;
    state_->sent = true;
    if (!crosses_to_page(envelope)) envelope = too_large_to_cross(envelope.size());
    state_->sink(envelope);
  }

  // The engine hands an answer of more than a few KiB to the page through a
  // file in memory as large as the answer (one byte a character when the text
  // is ASCII, two otherwise), and that file is held to the program's
  // file-size limit (what `ulimit -f` sets): an answer past the limit never
  // arrives and its call would never settle. Such an answer is not sent; the
  // call fails, its message naming the limit ("File too large").
  static bool crosses_to_page(const std::string& envelope);
  static std::string too_large_to_cross(size_t bytes);

 private:
  struct State {
    Sink sink;
    bool sent = false;
  };
  static std::string text_of(const Json& envelope) { return envelope.dump(-1, ' ', false, Json::error_handler_t::replace); }
  void send(const Json& envelope) {
    if (state_->sent) return;
    send_text(text_of(envelope));
  }
  std::shared_ptr<State> state_;
};

using Handler = std::function<void(const Json& args, Reply reply)>;

class Router {
 public:
  void add(const std::string& op, Handler h) { handlers_[op] = std::move(h); }
  const Handler* find(const std::string& op) const {
    auto it = handlers_.find(op);
    return it == handlers_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Handler> handlers_;
};

// Reading arguments: a missing or mistyped member is an error naming it.
Result<std::string> arg_string(const Json& args, const char* name);
bool arg_bool(const Json& args, const char* name, bool fallback = false);

}  // namespace penmoor
