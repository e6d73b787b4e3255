// The menu bar as a Linux program lays it out, in both languages, and the
// About icon drawn sharp at 128 pixels.
#include <gtest/gtest.h>

#include <set>

#include "shell/runtime/app_menu.hpp"
#include "shell/runtime/languages.hpp"

using namespace penmoor;

TEST(Menu, FollowsLinuxConventionsInEnglishAndChinese) {
  for (const char* lang : {"en", "zh"}) {
    auto items = menu_labels(lang, "Penmoor");
    std::vector<std::string> titles, actions;
    size_t in_menu = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      // The list is flat: an entry with an empty action is a menu's title, and the entries after
      // it belong to that menu until the next title.
      if (items[i].first.empty()) {
        if (i > 0) {
          EXPECT_GT(in_menu, 0u) << lang << ": no empty menu before " << items[i].second;
        }
        titles.push_back(items[i].second);
        in_menu = 0;
      } else {
        actions.push_back(items[i].first);
        ++in_menu;
        EXPECT_FALSE(items[i].second.empty());
      }
    }
    // Inside the loop a menu is checked only when the next title arrives, so the last one has to
    // be checked here.
    EXPECT_GT(in_menu, 0u) << lang << ": the last menu is not empty";
    EXPECT_EQ(actions, (std::vector<std::string>{"close-window", "quit", "undo", "redo", "cut", "copy", "paste",
                                                 "select-all", "fullscreen", "minimize", "maximize", "about"}));
    EXPECT_EQ(titles.size(), 5u);
    EXPECT_EQ(items.back().first, "about") << "About sits under Help, last";
    for (const auto& [action, label] : items) {
      EXPECT_EQ(label.find("Hide"), std::string::npos) << label;
      EXPECT_EQ(label.find("Zoom"), std::string::npos) << label;
    }
  }
  auto en = menu_labels("en", "Penmoor"), zh = menu_labels("zh", "Penmoor");
  EXPECT_EQ(en[0].second, "File");
  EXPECT_EQ(zh[0].second, "文件");
  EXPECT_EQ(en.back().second, "About Penmoor");
  EXPECT_EQ(zh.back().second, "关于 Penmoor");
  // Five titles and twelve actions make 17 entries, so index 16 is "about", 15 the title above it
  // and 14 "maximize". A new entry earlier in the list shifts this index.
  EXPECT_EQ(en[14].second, "Maximize");
  EXPECT_EQ(zh[14].second, "最大化");
}

TEST(Menu, TheAboutIconIsDrawnAt128PixelsWithSmoothEdges) {
  auto px = draw_app_icon(128);
  ASSERT_EQ(px.size(), 128u * 128 * 4);
  std::set<int> alphas;
  // Four bytes a pixel with alpha last, so alpha sits at offsets 3, 7, 11 and so on.
  for (size_t i = 3; i < px.size(); i += 4) alphas.insert(px[i]);
  EXPECT_TRUE(alphas.count(0) && alphas.count(255));
  EXPECT_GT(alphas.size(), 8u) << "corners fade over several steps instead of a 4-pixel staircase";
  // The centre is the pale nib, a corner is transparent.
  const uint8_t* centre = &px[(64 * 128 + 64) * 4];
  EXPECT_GT(centre[0], 200);
  EXPECT_EQ(px[3], 0);
}

// Each name loses its encoding and modifier, "_" becomes "-", and repeats are dropped:
// "de_DE.UTF-8@euro", "de_DE@euro", "de_DE.UTF-8" and "de_DE" all give "de-DE", then "de" follows
// as a tag of its own. "C" and "POSIX" name no language and give nothing, so a list of those alone
// comes out empty.
TEST(Menu, ThePageReadsTheDesktopsLanguageList) {
  struct Case {
    std::vector<const char*> names;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      // LANGUAGE=zh_CN:zh with LANG=C.UTF-8, as GLib lists it
      {{"zh_CN", "zh", "C.UTF-8", "C", nullptr}, {"zh-CN", "zh"}},
      {{"zh_TW.UTF-8", "zh_TW", "zh.UTF-8", "zh", "C", nullptr}, {"zh-TW", "zh"}},
      {{"de_DE.UTF-8@euro", "de_DE@euro", "de_DE.UTF-8", "de_DE", "de", "C", nullptr}, {"de-DE", "de"}},
      {{"C.UTF-8", "C", nullptr}, {}},
      {{"POSIX", nullptr}, {}},
  };
  // Only a pointer is passed, with no length, so every row has to end in nullptr.
  for (const auto& c : cases) EXPECT_EQ(web_languages(c.names.data()), c.tags) << c.names[0];
  EXPECT_TRUE(web_languages(nullptr).empty());
}
