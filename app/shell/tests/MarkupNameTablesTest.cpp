// The markup entity and colour name tables as the program fills them at start-up.
#include <gtest/gtest.h>

#include "app/drawing/MarkupText.h"
#include "app/shell/startup/MarkupNameTables.h"
#include "platform/qt/gdi/GdiObjects.h"

TEST(MarkupNameTables, EntityNamesAndCodePoints) {
  // Each test fills the tables itself and can run alone. When both run in one process the tables
  // are filled twice, so a repeat must not change the exact sizes checked.
  FillMarkupNameTables();
  // The samples below cover a few names; the exact size also catches an entry added or lost
  // elsewhere.
  EXPECT_EQ(MarkupEntityNameMap().size(), 142u);
  const std::pair<const char16_t*, int> known[] = {
      {u"Alpha", 913}, {u"sigmaf", 962}, {u"thetasym", 977}, {u"hellip", 8230}, {u"prime", 8242},
      {u"Prime", 8243}, {u"trade", 8482}, {u"and", 8743}, {u"or", 8744}, {u"cong", 8773},
      {u"asymp", 8776}, {u"perp", 8869}, {u"diams", 9830}, {u"nbsp", 160}, {u"micro", 181},
  };
  for (const auto& [name, code] : known) EXPECT_EQ(LookupMarkupEntity(name), code) << ToUtf8(CXStringT(name));
  // Left out: the markup's own delimiters, lower-case alpha (fnof, lang, rang too), the
  // euro, and the Latin-1 names after micro.
  for (const char16_t* name : {u"amp", u"lt", u"gt", u"quot", u"alpha", u"fnof", u"lang", u"rang", u"euro",
                               u"para", u"eacute", u"ALPHA"}) {
    // Asks the map directly, so the result does not depend on what the lookup returns for an
    // unknown name.
    EXPECT_EQ(MarkupEntityNameMap().count(name), 0u) << ToUtf8(CXStringT(name));
  }
}

TEST(MarkupNameTables, ColourNamesAndValues) {
  FillMarkupNameTables();
  EXPECT_EQ(MarkupColorNameMap().size(), 155u);
  const std::pair<const char16_t*, COLORREF> known[] = {
      {u"GREEN", RGB(0, 128, 0)},      {u"GRAY", RGB(128, 128, 128)},    {u"MAROON", RGB(128, 0, 0)},
      {u"PURPLE", RGB(128, 0, 128)},   {u"SAPPHIRE", 0x672508},          {u"ROSYRED", 0x5E21FC},
      {u"BLACK", 0},                   {u"WHITE", 0xFFFFFF},             {u"LIGHTPINK", RGB(255, 182, 193)},
      {u"LIGHTGREY", RGB(211, 211, 211)}, {u"DARKGRAY", RGB(169, 169, 169)}, {u"DIMGRAY", RGB(105, 105, 105)},
      {u"ORANGERED", RGB(255, 69, 0)}, {u"REBECCAPURPLE", 0xFFFFFFFF},
  };
  for (const auto& [name, colour] : known) {
    const auto found = MarkupColorNameMap().find(name);
    // 0xFFFFFFFF marks a name that must be absent. It cannot be mistaken for a colour made by RGB,
    // whose top byte is zero; white is 0x00FFFFFF.
    if (colour == 0xFFFFFFFF) {
      EXPECT_EQ(found, MarkupColorNameMap().end()) << ToUtf8(CXStringT(name));
    } else {
      // Must stop the test, since the next line dereferences the iterator.
      ASSERT_NE(found, MarkupColorNameMap().end()) << ToUtf8(CXStringT(name));
      EXPECT_EQ(found->second, colour) << ToUtf8(CXStringT(name));
    }
  }
  for (const char16_t* name : {u"FUCHSIA", u"GREY", u"DARKGREY", u"DIMGREY", u"SLATEGREY", u"DARKSLATEGREY",
                               u"LIGHTSLATEGREY", u"LIGHTGRAY"}) {
    // -1 means not found, and differs from black, which is a valid 0.
    EXPECT_EQ(LookupColourName(name), -1) << ToUtf8(CXStringT(name));
  }
  for (const char16_t* name : {u"SLATEGRAY", u"DARKSLATEGRAY", u"LIGHTSLATEGRAY"}) {
    EXPECT_NE(LookupColourName(name), -1) << ToUtf8(CXStringT(name));
  }
  // The table's names are upper case, so these two lookups show that case is ignored.
  EXPECT_EQ(LookupColourName(u"black"), 0);
  EXPECT_EQ(LookupColourName(u"LightPink"), LookupColourName(u"LIGHTPINK"));

  const std::pair<const char16_t*, int> system[] = {
      {u"WINDOW", 5},          {u"WINDOWTEXT", 8},           {u"INFOBK", 24},     {u"INFOTEXT", 23},
      {u"ACTIVECAPTION", 2},   {u"CAPTIONTEXT", 9},          {u"INACTIVECAPTION", 3},
      {u"INACTIVECAPTIONTEXT", 19}, {u"BTNSHADOW", 16},      {u"BTNHIGHLIGHT", 20}, {u"HIGHLIGHT", 13},
      {u"HIGHLIGHTTEXT", 14},  {u"3DLIGHT", 22},             {u"DESKTOP", 1},
  };
  for (const auto& [name, index] : system) {
    // Compared with the system's current colour, not a constant, because these values depend on
    // the desktop's settings.
    EXPECT_EQ(LookupColourName(name), static_cast<long>(GetSysColor(index))) << ToUtf8(CXStringT(name));
  }
}
