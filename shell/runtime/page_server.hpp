// Serves the embedded assets to the web view under the private scheme.
#pragma once

#include <webkit/webkit.h>

#include "shell/context/assets.hpp"

namespace penmoor {

void register_page_server(WebKitWebContext* web_context, const AssetTable* assets);

}  // namespace penmoor
