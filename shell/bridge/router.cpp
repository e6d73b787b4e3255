#include "shell/bridge/router.hpp"

namespace penmoor {

Result<std::string> arg_string(const Json& args, const char* name) {
  if (!args.is_object() || !args.contains(name) || !args[name].is_string())
    return fail(std::string("missing argument \"") + name + "\"");
  return args[name].get<std::string>();
}

bool arg_bool(const Json& args, const char* name, bool fallback) {
  if (!args.is_object() || !args.contains(name) || !args[name].is_boolean()) return fallback;
  return args[name].get<bool>();
}

}  // namespace penmoor
