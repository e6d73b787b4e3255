// The permission list as data, the authority's check and the bridge dispatcher.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <set>

#include "shell/bridge/dispatcher.hpp"
#include "shell/context/app_context.hpp"
#include "shell/context/permission_list.hpp"

using namespace penmoor;

namespace {

// The shared pointer keeps the authority alive after the context it was built in goes out of scope
// here.
std::shared_ptr<const PermissionAuthority> release_authority() {
  auto ctx = build_context(compiled_in_source(), embedded_assets());
  EXPECT_TRUE(ctx) << ctx.error();
  return ctx->authority;
}

// Both origins name the window "main" and differ only in whether the page is the application's
// own, so a refusal of kRemote can come only from that flag.
const CallOrigin kMain{"main", true};
const CallOrigin kRemote{"main", false};

}  // namespace

TEST(PermissionList, GrantsEveryListedOperationOnceToWindowMainOnly) {
  std::set<std::string_view> names;
  std::map<Service, int> per_service;
  for (const auto& g : kGrantedOperations) {
    // insert reports false in second when the name is already in the set, which is how a duplicate
    // shows up.
    EXPECT_TRUE(names.insert(g.op).second) << "listed twice: " << g.op;
    ++per_service[g.service];
  }
  // The eight services counted below add up to 82 of the 116; the other 34 operations belong to
  // services not counted here. Adding an operation changes this total, the authority's size below
  // and, for a counted service, its own line.
  EXPECT_EQ(names.size(), 116u);
  EXPECT_EQ(per_service[Service::App], 8);
  EXPECT_EQ(per_service[Service::Menu], 22);
  EXPECT_EQ(per_service[Service::Window], 28);
  EXPECT_EQ(per_service[Service::Dialog], 5);
  EXPECT_EQ(per_service[Service::Fs], 10);
  EXPECT_EQ(per_service[Service::Http], 5);
  EXPECT_EQ(per_service[Service::Opener], 1);
  EXPECT_EQ(per_service[Service::Keyring], 3);

  auto authority = release_authority();
  // An equal size, together with finding every listed operation below, shows that the authority
  // grants nothing beyond the list.
  EXPECT_EQ(authority->size(), 116u);
  for (const auto& g : kGrantedOperations) {
    const Grant* grant = authority->grant(std::string(g.op));
    ASSERT_NE(grant, nullptr);
    ASSERT_EQ(grant->windows.size(), 1u);
    EXPECT_EQ(grant->windows[0].pattern(), "main");
    EXPECT_TRUE(grant->local_only);
    // Comparing two truth values checks both directions: each Http operation has the HttpCommand
    // scope, and no other service's operation has it. The next line does the same for Fs.
    EXPECT_EQ(grant->scope == ScopeKind::HttpCommand, g.service == Service::Http) << g.op;
    EXPECT_EQ(grant->scope == ScopeKind::FsGlobal, g.service == Service::Fs) << g.op;
  }
}

TEST(PermissionList, EveryOperationThePageCallsIsOnIt) {
  auto authority = release_authority();
  for (const char* op : {"app.getVersion", "path.resolveDirectory", "path.join", "dialog.save", "dialog.ask", "dialog.print",
                         "fs.exists", "fs.mkdir", "fs.readDir", "fs.readTextFile", "fs.writeTextFile", "fs.remove",
                         "fs.stat", "http.fetch", "http.fetchSend", "http.fetchReadBody", "http.fetchCancel",
                         "http.fetchCancelBody", "opener.openUrl", "keyring.set", "keyring.get", "keyring.delete"})
    EXPECT_TRUE(authority->check(op, kMain)) << op;
}

// The error text tells which rule refused: an unlisted operation gives the bare name, a wrong
// window adds the window's name, and a foreign page adds its own remark. "main-2" is refused
// because the pattern "main" has to match the whole window name, not just its start.
TEST(PermissionAuthority, RefusesUnlistedOperationsOtherWindowsAndRemotePages) {
  auto authority = release_authority();
  struct Case {
    const char* op;
    CallOrigin origin;
    const char* error;
  };
  const Case cases[] = {
      {"fs.rename", kMain, "not allowed: fs.rename"},
      {"fs.writeFile", kMain, "not allowed: fs.writeFile"},
      {"shell.execute", kMain, "not allowed: shell.execute"},
      {"window.close", kMain, "not allowed: window.close"},
      {"window.setSize", kMain, "not allowed: window.setSize"},
      {"fs.readTextFile", {"other", true}, "not allowed: fs.readTextFile (window \"other\")"},
      {"fs.readTextFile", {"main-2", true}, "not allowed: fs.readTextFile (window \"main-2\")"},
      {"fs.readTextFile", {"main", false}, "not allowed: fs.readTextFile (not the application's page)"},
  };
  for (const auto& c : cases) {
    auto r = authority->check(c.op, c.origin);
    ASSERT_FALSE(r) << c.op;
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_TRUE(authority->check("window.toggleMaximize", kMain));
}

TEST(PermissionAuthority, AWindowPatternThatDoesNotParseIsAnError) {
  // The grants are the real ones, so the unclosed class in the window pattern is what makes the
  // build fail.
  auto r = PermissionAuthority::build({kGrantedOperations.begin(), kGrantedOperations.end()}, {"[main"}, {}, {});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("invalid window pattern"), std::string::npos);
}

TEST(Dispatcher, ChecksEveryCallBeforeItsServiceSeesIt) {
  auto authority = release_authority();
  Router router;
  Json seen;
  router.add("fs.readTextFile", [&](const Json& args, Reply r) {
    seen = args;
    r.ok("text");
  });
  // Throws on purpose: the dispatcher has to turn a handler's exception into an error reply that
  // starts with the operation's name.
  router.add("fs.exists", [](const Json&, Reply) { throw std::runtime_error("boom"); });
  Dispatcher d(authority, router);
  // Returns what the reply sent. The handlers here answer before dispatch returns, so out is
  // filled by then; a handler that answered later would write to a dead local.
  auto call = [&](const std::string& message, CallOrigin origin = kMain) {
    std::string out;
    d.dispatch(message, origin, Reply([&](const std::string& env) { out = env; }));
    return out;
  };
  EXPECT_EQ(call(R"({"op":"fs.readTextFile","args":{"path":"/x"}})"), R"({"ok":"text"})");
  EXPECT_EQ(seen["path"], "/x");
  // Cleared so that a null after the remote call proves the handler never ran, and not merely that
  // the reply was an error.
  seen = nullptr;
  const std::string remote_refusal = R"j({"err":"not allowed: fs.readTextFile (not the application's page)"})j";
  const std::string read_call = R"({"op":"fs.readTextFile","args":{"path":"/x"}})";
  EXPECT_EQ(call(read_call, kRemote), remote_refusal);
  EXPECT_TRUE(seen.is_null());
  EXPECT_EQ(call(R"({"op":"fs.rename","args":{}})"), R"({"err":"not allowed: fs.rename"})");
  // "tray.new" passes the permission check but has no handler in this router, hence "not
  // available". "fs.rename" has no handler either, yet gets "not allowed", since the check comes
  // before the lookup.
  EXPECT_EQ(call(R"({"op":"tray.new"})"), R"({"err":"not available: tray.new"})");
  EXPECT_EQ(call("not json"), R"({"err":"malformed bridge call"})");
  EXPECT_EQ(call(R"({"args":{}})"), R"({"err":"malformed bridge call"})");
  EXPECT_EQ(call(R"({"op":"fs.exists","args":{}})"), R"({"err":"fs.exists: boom"})");
}

TEST(Dispatcher, HalfOfASurrogatePairIsReadAsTheReplacementCharacter) {
  struct Case {
    const char* what;
    std::string json;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"a lone high half", R"({"t":"a\ud800b"})", R"({"t":"a\ufffdb"})"},
      {"a lone low half", R"({"t":"\uDC00"})", R"({"t":"\ufffd"})"},
      {"a high half at the end", R"({"t":"x\ud83d"})", R"({"t":"x\ufffd"})"},
      {"halves the wrong way round", R"({"t":"\udc00\ud800"})", R"({"t":"\ufffd\ufffd"})"},
      {"a high half before another high half and its pair", R"({"t":"\ud800\ud83d\ude00"})", R"({"t":"\ufffd\ud83d\ude00"})"},
      {"a whole pair", R"({"t":"\ud83d\ude00"})", R"({"t":"\ud83d\ude00"})"},
      {"an escaped backslash before the letters", R"({"t":"\\ud800"})", R"({"t":"\\ud800"})"},
      {"other escapes", R"({"t":"\n\u0041\"\u00e9"})", R"({"t":"\n\u0041\"\u00e9"})"},
      {"a cut escape", R"({"t":"\ud8"})", R"({"t":"\ud8"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_lone_surrogates_replaced(c.json), c.want) << c.what;
    // A cut escape is left as it was and is still not valid JSON, so only that case skips the
    // parse.
    if (std::string(c.what) != "a cut escape") {
      EXPECT_FALSE(Json::parse(with_lone_surrogates_replaced(c.json), nullptr, false).is_discarded()) << c.what;
    }
  }

  auto authority = release_authority();
  Router router;
  Json seen;
  router.add("fs.writeTextFile", [&](const Json& args, Reply r) {
    seen = args;
    r.ok(nullptr);
  });
  Dispatcher d(authority, router);
  std::string out;
  d.dispatch(R"({"op":"fs.writeTextFile","args":{"path":"/x","text":"title \ud83d"}})", kMain,
             Reply([&](const std::string& env) { out = env; }));
  EXPECT_EQ(out, R"({"ok":null})");
  // These three bytes are U+FFFD in UTF-8: the handler gets the decoded character, not the escape.
  EXPECT_EQ(seen["text"], "title \xEF\xBF\xBD");
}

TEST(Dispatcher, OnlyTheApplicationsOwnAddressesCountAsLocal) {
  EXPECT_TRUE(is_app_address("penmoor://app/index.html"));
  EXPECT_TRUE(is_app_address("penmoor://app/"));
  EXPECT_FALSE(is_app_address("penmoor://app"));
  EXPECT_FALSE(is_app_address("penmoor://app.evil/index.html"));
  EXPECT_FALSE(is_app_address("penmoor://appx/index.html"));
  EXPECT_FALSE(is_app_address("https://app/index.html"));
  EXPECT_FALSE(is_app_address("about:blank"));
}

// The first settlement wins and later ones are dropped silently. done() sends an envelope with no
// "ok" key at all, while ok(nullptr) sends one whose value is null.
TEST(Reply, SettlesOnceWithTheEnvelopeThePageReads) {
  std::vector<std::string> sent;
  Reply r([&](const std::string& e) { sent.push_back(e); });
  r.done();
  r.fail("late");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "{}");
  Reply n([&](const std::string& e) { sent.push_back(e); });
  n.ok(nullptr);
  EXPECT_EQ(sent.back(), R"({"ok":null})");
}

// The engine hands a long answer over through a file held to the program's
// file-size limit, at a byte a character for ASCII and two a UTF-16 unit for
// any other text: an answer past the limit would never arrive, so the call
// fails instead, saying so.
TEST(Reply, AnAnswerPastTheFileSizeLimitFailsSayingSo) {
  struct rlimit was {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  // Puts the limit back even when an ASSERT leaves the test early; otherwise the small limit would
  // stay on the process for the tests that follow.
  struct Restore {
    rlimit lim;
    ~Restore() { setrlimit(RLIMIT_FSIZE, &lim); }
  } restore{was};
  auto repeat = [](const std::string& unit, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += unit;
    return out;
  };
  // The limit is 65536 bytes. 32768 Chinese characters at two bytes, or 16384 surrogate pairs at
  // four, reach exactly that and already fail. 29768 characters or 14884 pairs come to 59536 bytes
  // and cross.
  constexpr rlim_t L = 64 * 1024;
  struct Case {
    const char* name;
    rlim_t limit;
    std::string text;
    bool crosses;
  } cases[] = {
      {"ASCII well within", L, std::string(L - 5000, 'a'), true},
      {"ASCII as long as the limit", L, std::string(L, 'a'), false},
      {"Chinese, two bytes a character, within", L, repeat("合", L / 2 - 3000), true},
      {"Chinese at half the limit in characters", L, repeat("合", L / 2), false},
      {"Latin letters past ASCII take two bytes too", L, repeat("é", L / 2), false},
      {"a surrogate pair a character, within", L, repeat("😀", L / 4 - 1500), true},
      {"a surrogate pair a character, past", L, repeat("😀", L / 4), false},
      {"short enough to go within the engine's message", 1024, std::string(3000, 'a'), true},
      {"no limit", RLIM_INFINITY, repeat("合", L), true},
  };
  for (const auto& c : cases) {
    // Only the soft limit changes and the hard one keeps its old value, so the soft limit can be
    // raised again for the next case.
    struct rlimit lim = was;
    lim.rlim_cur = c.limit;
    // A soft limit above the hard one makes setrlimit fail, so a case that asks for more, or for
    // no limit, gets the hard limit instead.
    if (was.rlim_max != RLIM_INFINITY && (c.limit == RLIM_INFINITY || c.limit > was.rlim_max)) lim.rlim_cur = was.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0) << c.name;
    std::string sent;
    Reply r([&](const std::string& e) { sent = e; });
    r.ok(c.text);
    // Restored before the checks, so that whatever they print to a file is not held to the small
    // limit.
    setrlimit(RLIMIT_FSIZE, &was);
    Json got = Json::parse(sent);
    if (c.crosses) {
      EXPECT_EQ(got, (Json{{"ok", c.text}})) << c.name;
    } else {
      ASSERT_TRUE(got.contains("err")) << c.name;
      EXPECT_NE(got["err"].get<std::string>().find("file-size limit): File too large"), std::string::npos) << c.name << ": " << got["err"];
    }
  }
}
