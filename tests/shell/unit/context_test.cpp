// The application context built from the compiled-in constants.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "shell/context/app_context.hpp"

using namespace penmoor;

// Each test calls build_context afresh, so no state passes between them and their order does not
// matter. Three feed it the compiled-in source unchanged and compare the result with literal
// values or with the functions that supply the constants. The other spoils one input at a time and
// expects no context. The result is tested before it is dereferenced, since a failed build carries
// an error in place of a context.
TEST(AppContext, HoldsTheIdentityTheWindowAndThePackage) {
  auto ctx = build_context(compiled_in_source(), embedded_assets());
  ASSERT_TRUE(ctx) << ctx.error();
  const auto& id = ctx->config.identity;
  EXPECT_EQ(id.product_name, "Penmoor");
  EXPECT_EQ(id.version.text, "0.4.1");
  EXPECT_EQ(id.version.major, 0);
  EXPECT_EQ(id.version.minor, 4);
  EXPECT_EQ(id.version.patch, 1);
  EXPECT_EQ(id.identifier, "com.penmoor.app");

  // This must stop the test on a wrong count, because the next line indexes the first window.
  ASSERT_EQ(ctx->config.windows.size(), 1u);
  const auto& w = ctx->config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Penmoor");
  EXPECT_EQ(w.width, 1200);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 720);
  EXPECT_EQ(w.min_height, 480);
  EXPECT_TRUE(w.resizable);
  EXPECT_FALSE(w.devtools);

  EXPECT_EQ(ctx->package.name, "Penmoor");
  EXPECT_EQ(ctx->package.package_name, "penmoor-app");
  EXPECT_EQ(ctx->package.authors, "");
  EXPECT_TRUE(ctx->config.security.content_security_policy.empty());
  EXPECT_EQ(ctx->window_icon.size(), 4096u);
  EXPECT_EQ(ctx->authority->size(), 116u);
  EXPECT_GE(ctx->assets.size(), 6u);
}

TEST(AppContext, InjectsTheSixBridgeScriptsInOrder) {
  auto ctx = build_context(compiled_in_source(), embedded_assets());
  ASSERT_TRUE(ctx);
  std::vector<std::string> names;
  // Only the names are collected. Comparing whole vectors then catches a missing, extra or
  // reordered script, but not a changed text.
  for (const auto& [name, text] : ctx->bridge_scripts) names.emplace_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"1-core.js", "2-dialog.js", "3-fs.js", "4-http.js", "5-opener.js",
                                             "6-keyring.js"}));
}

TEST(AppContext, ACompiledInValueThatDoesNotParseFailsTheBuild) {
  struct Case {
    std::string version;
    std::vector<std::string> windows;
    std::string_view hosts;
  };
  std::string_view good_hosts = service_hosts_json();
  // Each row has one bad value and keeps the others good, so a failure can only come from that
  // value: a version of two parts, a leading zero in "01", a "v" prefix, an unclosed bracket in a
  // window pattern, and hosts that are not JSON.
  const Case cases[] = {
      {"0.4", {"main"}, good_hosts},
      {"0.4.01", {"main"}, good_hosts},
      {"v0.4.1", {"main"}, good_hosts},
      {"0.4.1", {"[main"}, good_hosts},
      {"0.4.1", {"main"}, "{not json"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each row keeps one row's bad value out of the next.
    ContextSource s = compiled_in_source();
    s.version = c.version;
    s.window_patterns = c.windows;
    s.service_hosts_json = c.hosts;
    EXPECT_FALSE(build_context(s, embedded_assets())) << c.version;
  }
}

// The release program reaches the service hosts and nothing else, trusts the
// public root authorities only, and sends every address where the page asked:
// the test and try builds' loopback and stand-in never leak into it.
TEST(AppContext, TheReleaseBuildReachesOnlyTheServiceHostsWithThePublicRoots) {
  auto ctx = build_context(compiled_in_source(), embedded_assets());
  ASSERT_TRUE(ctx) << ctx.error();
  auto hosts = http_patterns_from_hosts(service_hosts_json());
  ASSERT_TRUE(hosts);
  std::vector<std::string> patterns;
  for (const auto& p : ctx->authority->http_patterns()) patterns.push_back(p.raw);
  // The comparison covers order and count too, so one pattern added to the service hosts fails
  // here.
  EXPECT_EQ(patterns, *hosts);
  for (const auto& p : ctx->authority->http_patterns()) {
    EXPECT_FALSE(p.any_port) << p.raw;
    EXPECT_NE(p.host, "127.0.0.1") << p.raw;
  }
  EXPECT_TRUE(variant_http_patterns().empty());

  std::ifstream system_roots("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
  std::string expected((std::istreambuf_iterator<char>(system_roots)), std::istreambuf_iterator<char>());
  // A bundle that cannot be opened reads as an empty string, which would equal an empty set of
  // built-in roots.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(std::string(root_certificates()), expected);

  // The second address has a query, which must come back unchanged as well.
  for (const char* url : {"https://api.anthropic.com/v1/messages", "https://penmoor.app/version.json?t=1"})
    EXPECT_EQ(variant_http_address(url), url);
}
