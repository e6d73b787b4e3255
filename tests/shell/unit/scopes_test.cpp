// The folder scope, the HTTP allow-list and the link pattern, as the page's
// calls meet them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/context/app_context.hpp"
#include "shell/context/permission_list.hpp"
#include "shell/permissions/fs_scope.hpp"
#include "shell/permissions/http_scope.hpp"
#include "shell/permissions/link_pattern.hpp"

namespace fs = std::filesystem;
using namespace penmoor;

namespace {

class FolderScope : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/penmoor-scope-XXXXXX";
    root = mkdtemp(tmpl);
    home = root + "/home";
    app_data = home + "/.local/share/com.penmoor.app";
    docs = home + "/Documents";
    fs::create_directories(app_data);
    fs::create_directories(docs + "/Penmoor Backups");
    fs::create_directories(root + "/outside");
    std::ofstream(root + "/outside/secret.txt") << "secret";
    scope = make_scope();
  }
  void TearDown() override { fs::remove_all(root); }

  std::unique_ptr<FsScope> make_scope() {
    std::vector<ScopePattern> patterns;
    for (auto p : kFsScopePatterns) patterns.push_back(*parse_scope_pattern(std::string(p)));
    return std::make_unique<FsScope>(patterns, std::map<std::string, std::string>{
                                                   {"APPDATA", app_data}, {"HOME", home}, {"DOCUMENT", docs}});
  }
  bool allowed(const std::string& path, FinalLink link = FinalLink::Follow) {
    return bool(scope->check("fs.writeTextFile", path, link));
  }

  std::string root, home, app_data, docs;
  std::unique_ptr<FsScope> scope;
};

}  // namespace

TEST_F(FolderScope, OpensTheDataFolderAndTheBackupFoldersOnly) {
  EXPECT_TRUE(allowed(app_data));
  EXPECT_TRUE(allowed(app_data + "/shared-document-v5_abc.json"));
  EXPECT_TRUE(allowed(app_data + "/sub/deeper/file.json"));
  EXPECT_TRUE(allowed(docs + "/Penmoor Backups"));
  EXPECT_TRUE(allowed(docs + "/Penmoor Backups/penmoor-backup-2026-01-02.json"));
  EXPECT_FALSE(allowed(docs + "/notes.md"));
  EXPECT_FALSE(allowed(docs));
  EXPECT_FALSE(allowed(home + "/.bashrc"));
  EXPECT_FALSE(allowed(home + "/.local/share/com.penmoor.app-other/x.json"));
  EXPECT_FALSE(allowed("relative/path.json"));
  EXPECT_FALSE(allowed("/etc/passwd"));
}

TEST_F(FolderScope, TheICloudBackupFolderItselfButNothingElseUnderICloud) {
  std::string icloud = home + "/Library/Mobile Documents/com~apple~CloudDocs";
  EXPECT_TRUE(allowed(icloud + "/Penmoor Backups"));
  EXPECT_TRUE(allowed(icloud + "/Penmoor Backups/penmoor-backup-2026-01-02.json"));
  EXPECT_FALSE(allowed(icloud + "/Other Folder"));
  EXPECT_FALSE(allowed(icloud));
}

TEST_F(FolderScope, DotDotCannotStepOutside) {
  EXPECT_FALSE(allowed(app_data + "/../../../../outside/secret.txt"));
  EXPECT_FALSE(allowed(app_data + "/.."));
  EXPECT_FALSE(allowed(docs + "/Penmoor Backups/../notes.md"));
  EXPECT_FALSE(allowed(app_data + "/missing/../../x.json"));
  // Steps that come back inside are fine.
  EXPECT_TRUE(allowed(app_data + "/a/../b.json"));
  EXPECT_TRUE(allowed(app_data + "//./c.json"));
  auto r = scope->check("fs.readTextFile", app_data + "/a/./../b.json");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, app_data + "/b.json");
}

TEST_F(FolderScope, SymbolicLinksPointingOutsideAreRefused) {
  ASSERT_EQ(symlink((root + "/outside").c_str(), (app_data + "/escape").c_str()), 0);
  ASSERT_EQ(symlink((root + "/outside/secret.txt").c_str(), (app_data + "/file.json").c_str()), 0);
  ASSERT_EQ(symlink("../../../../outside", (app_data + "/relative").c_str()), 0);
  EXPECT_FALSE(allowed(app_data + "/escape/secret.txt"));
  EXPECT_FALSE(allowed(app_data + "/escape/new.json"));
  EXPECT_FALSE(allowed(app_data + "/file.json"));
  EXPECT_FALSE(allowed(app_data + "/relative/secret.txt"));
  // ".." after a link is taken from where the link leads.
  EXPECT_FALSE(allowed(app_data + "/escape/../outside/secret.txt"));
  // The link itself may be removed: it lies inside the folder.
  EXPECT_TRUE(allowed(app_data + "/escape", FinalLink::Keep));
}

TEST_F(FolderScope, LinksThatStayInsideAndAHomeReachedThroughALinkWork) {
  fs::create_directories(app_data + "/real");
  ASSERT_EQ(symlink((app_data + "/real").c_str(), (app_data + "/alias").c_str()), 0);
  EXPECT_TRUE(allowed(app_data + "/alias/x.json"));

  std::string linked_home = root + "/home-link";
  ASSERT_EQ(symlink(home.c_str(), linked_home.c_str()), 0);
  FsScope via_link(scope->patterns(), {{"APPDATA", linked_home + "/.local/share/com.penmoor.app"},
                                       {"HOME", linked_home},
                                       {"DOCUMENT", linked_home + "/Documents"}});
  EXPECT_TRUE(via_link.check("fs.exists", app_data + "/x.json"));
  EXPECT_TRUE(via_link.check("fs.exists", linked_home + "/.local/share/com.penmoor.app/x.json"));
}

TEST_F(FolderScope, APathPickedInTheSaveDialogIsOpenForThisRunOnly) {
  std::string picked = docs + "/essay.md";
  EXPECT_FALSE(allowed(picked));
  scope->allow_for_run(picked);
  EXPECT_TRUE(allowed(picked));
  EXPECT_TRUE(allowed(docs + "/./essay.md"));
  EXPECT_FALSE(allowed(docs + "/essay.md.bak"));
  EXPECT_FALSE(allowed(docs + "/other.md"));
  auto next_run = make_scope();
  EXPECT_FALSE(next_run->check("fs.writeTextFile", picked));
}

TEST_F(FolderScope, AFolderPickedToBeReadIsReadableWithWhatIsBelowItButNeverWritten) {
  const std::string picked = docs + "/Cases";
  fs::create_directories(picked + "/2019");
  std::ofstream(picked + "/2019/a.txt") << "a";
  fs::create_symlink(root + "/outside", picked + "/out");
  const auto can = [&](const std::string& op, const std::string& path) { return bool(scope->locate(op, path)); };
  EXPECT_FALSE(can("fs.readDir", picked));
  scope->allow_reading_for_run(picked);
  struct Case {
    std::string op, path;
    bool ok;
  };
  const Case cases[] = {
      {"fs.readDir", picked, true},
      {"fs.readDir", picked + "/2019", true},
      {"fs.readFile", picked + "/2019/a.txt", true},
      {"fs.stat", picked + "/2019/a.txt", true},
      {"fs.exists", picked + "/2019/missing.txt", true},
      {"fs.writeTextFile", picked + "/2019/a.txt", false},
      {"fs.remove", picked + "/2019", false},
      {"fs.mkdir", picked + "/new", false},
      {"fs.readFile", docs + "/Cases-other/a.txt", false},
      {"fs.readFile", picked + "/../notes.md", false},
      {"fs.readFile", picked + "/out/secret.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(can(c.op, c.path), c.ok) << c.op << " " << c.path;
  auto top = scope->locate("fs.readDir", picked);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->anchor, docs);
  auto below = scope->locate("fs.readFile", picked + "/2019/a.txt");
  ASSERT_TRUE(below);
  EXPECT_EQ(below->anchor, picked);
  EXPECT_FALSE(make_scope()->locate("fs.readDir", picked));
}

TEST_F(FolderScope, APlaceStartsFromTheDeepestFolderTheScopeTrusts) {
  struct Case {
    std::string path, anchor, rel;
  };
  const std::string icloud = home + "/Library/Mobile Documents/com~apple~CloudDocs";
  const Case cases[] = {
      {app_data + "/a.json", app_data, "a.json"},
      {app_data + "/sub/a.json", app_data, "sub/a.json"},
      {app_data, home + "/.local/share", "com.penmoor.app"},
      {docs + "/Penmoor Backups", docs, "Penmoor Backups"},
      {docs + "/Penmoor Backups/penmoor-backup-2026-01-02.json", docs + "/Penmoor Backups",
       "penmoor-backup-2026-01-02.json"},
      {icloud + "/Penmoor Backups", icloud, "Penmoor Backups"},
  };
  for (const auto& c : cases) {
    auto place = scope->locate("fs.writeTextFile", c.path);
    ASSERT_TRUE(place) << c.path;
    EXPECT_EQ(place->anchor, c.anchor) << c.path;
    EXPECT_EQ(place->rel, c.rel) << c.path;
  }
  scope->allow_for_run(docs + "/essay.md");
  auto picked = scope->locate("fs.writeTextFile", docs + "/essay.md");
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->anchor, docs);
  EXPECT_EQ(picked->rel, "essay.md");
  EXPECT_FALSE(scope->locate("fs.writeTextFile", docs + "/other.md"));
  EXPECT_FALSE(scope->locate("fs.writeTextFile", "/"));
}

TEST_F(FolderScope, RefusalsNameTheOperationAndThePath) {
  auto r = scope->check("fs.writeTextFile", "/etc/passwd");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "not allowed: fs.writeTextFile /etc/passwd");
}

TEST(ScopePatterns, RefuseUnknownFolders) {
  EXPECT_FALSE(parse_scope_pattern("$TEMP/**"));
  EXPECT_FALSE(parse_scope_pattern("/etc/**"));
  EXPECT_FALSE(parse_scope_pattern("$APPDATA/[x"));
}

namespace {

HttpScope release_http_scope() {
  auto patterns = http_patterns_from_hosts(service_hosts_json());
  std::vector<UrlPattern> out;
  for (const auto& p : *patterns) out.push_back(*parse_url_pattern(p));
  return HttpScope(out);
}

}  // namespace

TEST(HttpAllowList, HoldsTheEighteenServiceHostsInOrder) {
  auto patterns = http_patterns_from_hosts(service_hosts_json());
  ASSERT_TRUE(patterns);
  ASSERT_EQ(patterns->size(), 18u);
  EXPECT_EQ(patterns->front(), "https://api.anthropic.com/*");
  EXPECT_EQ((*patterns)[16], "https://api.tavily.com/*");
  EXPECT_EQ(patterns->back(), "https://penmoor.app/*");
}

TEST(HttpAllowList, SendsOnlyHttpsToExactlyAListedHost) {
  HttpScope scope = release_http_scope();
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://api.openai.com/v1/chat/completions", true},
      {"https://API.OpenAI.com/v1/models", true},
      {"https://api.openai.com:443/v1/models", true},
      {"https://penmoor.app/version.json", true},
      {"https://api.anthropic.com", true},
      {"http://api.openai.com/v1/chat/completions", false},        // plain HTTP to a listed host
      {"https://api.openai.com.evil.example/v1", false},           // look-alike suffix
      {"https://evilapi.openai.com/v1", false},                    // look-alike prefix
      {"https://api-openai.com/v1", false},
      {"https://api.openai.com./v1", false},                       // trailing dot
      {"https://api.openai.com@evil.example/v1", false},           // listed host as user-info
      {"https://user:pw@api.openai.com/v1", false},                // user-info on a listed host
      {"https://evil.example\\@api.openai.com/", false},
      {"https://api.openai.com:8443/v1", false},                   // another port
      {"https://example.com/", false},                             // unlisted
      {"https://127.0.0.1/", false},
      {"https://api%2eopenai.com/v1", true},  // decodes to the listed host, which is what is reached
      {"https:// api.openai.com/", false},
      {"ftp://api.openai.com/", false},
      {"api.openai.com/v1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(bool(scope.check("http.fetch", c.url)), c.allowed) << c.url;
}

TEST(HttpAllowList, RefusalsShowSchemeAndHostButNeverThePathOrQuery) {
  HttpScope scope = release_http_scope();
  auto r = scope.check("http.fetch", "https://evil.example/v1?key=sk-secret");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "not allowed: http.fetch https://evil.example");
  auto u = scope.check("http.fetch", "https://user:sk-secret@api.openai.com/");
  ASSERT_FALSE(u);
  EXPECT_EQ(u.error().find("sk-secret"), std::string::npos);
}

TEST(HttpAllowList, APortWildcardIsOnlyWhatAPatternSays) {
  HttpScope scope({*parse_url_pattern("https://127.0.0.1:*/*")});
  EXPECT_TRUE(scope.check("http.fetch", "https://127.0.0.1:40123/stream"));
  EXPECT_FALSE(scope.check("http.fetch", "http://127.0.0.1:40123/stream"));
  EXPECT_FALSE(scope.check("http.fetch", "https://localhost:40123/"));
  EXPECT_FALSE(parse_url_pattern("http://api.openai.com/*"));
  EXPECT_FALSE(parse_url_pattern("https://api.openai.com"));
}

TEST(LinkPattern, OpensMailPhoneAndWebAddressesOnly) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://penmoor.app/#download", true},
      {"http://example.com", true},
      {"mailto:someone@example.com", true},
      {"tel:12345", true},
      {"ftp://example.com/file", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https://x", false},  // nothing after the first word character
      {"mailto:", false},
      {"  https://example.com", false},
      {"HTTPS://EXAMPLE.COM", false},
      // One address, one argument: no control character or white space anywhere.
      {"https://x.test/\nfile:///etc/passwd", false},
      {"https://x.test/a b", false},
      {"https://x.test/\tb", false},
      {"https://x.test/\x7f", false},
      {"https://x.test/a\xc2\xa0" "b", false},
      {"https://x.test/a\xe2\x80\xa8" "b", false},
      {"https://x.test/a\xe3\x80\x80" "b", false},
      {"https://x.test/a%20b", true},
      {"https://x.test/\xe4\xb8\xad\xe6\x96\x87", true},
      // Mail with its usual fields, never a file to attach.
      {"mailto:someone@example.com?subject=Hi&body=Read%20this", true},
      {"mailto:?attach=/etc/passwd", false},
      {"mailto:a@b.c?subject=x&attach=/etc/passwd", false},
      {"mailto:a@b.c?Attachment=~/.ssh/id_rsa", false},
      {"mailto:a@b.c?%61ttach=/etc/passwd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(link_allowed(c.url), c.allowed) << c.url;
}
