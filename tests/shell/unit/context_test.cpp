// The application context built from the compiled-in constants.
#include <gtest/gtest.h>

#include "shell/context/app_context.hpp"

using namespace penmoor;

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
  EXPECT_EQ(ctx->authority->size(), 115u);
  EXPECT_GE(ctx->assets.size(), 6u);
}

TEST(AppContext, InjectsTheSixBridgeScriptsInOrder) {
  auto ctx = build_context(compiled_in_source(), embedded_assets());
  ASSERT_TRUE(ctx);
  std::vector<std::string> names;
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
  const Case cases[] = {
      {"0.4", {"main"}, good_hosts},
      {"0.4.01", {"main"}, good_hosts},
      {"v0.4.1", {"main"}, good_hosts},
      {"0.4.1", {"[main"}, good_hosts},
      {"0.4.1", {"main"}, "{not json"},
  };
  for (const auto& c : cases) {
    ContextSource s = compiled_in_source();
    s.version = c.version;
    s.window_patterns = c.windows;
    s.service_hosts_json = c.hosts;
    EXPECT_FALSE(build_context(s, embedded_assets())) << c.version;
  }
}
