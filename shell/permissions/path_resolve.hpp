// Turning a path the page gives into the one the shell will touch: absolute,
// with ".", ".." and symbolic links resolved. What the scope checks is exactly
// what the file-system service then uses.
#pragma once

#include <string>
#include <string_view>

#include "shell/common/result.hpp"

namespace penmoor {

enum class FinalLink { Follow, Keep };

// Resolves every symbolic link on the way (and the last component too, unless
// `final_link` is Keep). Components that do not exist are taken as written.
Result<std::string> resolve_path(std::string_view path, FinalLink final_link = FinalLink::Follow);

// Lexical normalisation without touching the disk: repeated "/" and "."
// dropped, ".." applied ("/.." stays "/"); a relative path stays relative.
std::string normalize_lexically(std::string_view path);

}  // namespace penmoor
