/*
 * Works out the user's folders from GLib as plain paths, creating none of them.
 */
#include <glib.h>

#include "shell/services/service.hpp"

namespace penmoor {

Folders standard_folders(const std::string& identifier) {
  Folders f;
  f.home = g_get_home_dir();
  f.app_data = std::string(g_get_user_data_dir()) + "/" + identifier;
  f.cache = std::string(g_get_user_cache_dir()) + "/" + identifier;
  const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  // GLib gives null when no documents folder is configured; the fallback needs `f.home` set above.
  f.document = docs && *docs ? docs : f.home + "/Documents";
  return f;
}

std::string documents_or_home(const Folders& folders) {
  const std::string& docs = folders.document;
  // The path may name a missing folder, hence the directory test.
  return !docs.empty() && g_file_test(docs.c_str(), G_FILE_TEST_IS_DIR) ? docs : folders.home;
}

}  // namespace penmoor
