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

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
long escaped_unit(std::string_view text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (size_t k = at + 2; k < at + 6; ++k) {
    int d = hex_digit(text[k]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

}  // namespace

std::string with_lone_surrogates_replaced(std::string_view json) {
  std::string out;
  size_t copied = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '\\') continue;
    long unit = escaped_unit(json, i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      ++i;  // the escaped character, whatever it is, is no escape of its own
      continue;
    }
    if (unit <= 0xDBFF) {
      long next = escaped_unit(json, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        i += 11;  // a whole pair
        continue;
      }
    }
    out.append(json.substr(copied, i - copied));
    out += "\\ufffd";
    copied = i + 6;
    i += 5;
  }
  if (out.empty()) return std::string(json);
  out.append(json.substr(copied));
  return out;
}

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
  // Half of a surrogate pair, which JSON.stringify writes as an escape of its
  // own (a text cut inside a pair, say), is no character: it is read as the
  // replacement character, so that a text holding one can still be saved.
  bool lone = message.find("\\ud") != std::string::npos || message.find("\\uD") != std::string::npos;
  Json call = lone ? Json::parse(with_lone_surrogates_replaced(message), nullptr, false) : Json::parse(message, nullptr, false);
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
