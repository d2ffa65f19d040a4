// The clipboard: text round trips with their line ends, and the failure answers.
#include <QClipboard>
#include <QGuiApplication>
#include <cstring>

#include "platform/qt/window/Clipboard.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

class ClipboardTest : public QtTest {
 protected:
  void TearDown() override {
    while (CloseClipboard()) {
    }
    QtTest::TearDown();
  }

  static HGLOBAL UnicodeBlock(const std::u16string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, (text.size() + 1) * 2);
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(block);
    return block;
  }
  static std::u16string UnicodeOf(HANDLE data) {
    auto block = static_cast<HGLOBAL>(data);
    const auto* text = static_cast<const char16_t*>(GlobalLock(block));
    std::u16string out = text != nullptr ? text : u"";
    GlobalUnlock(block);
    return out;
  }
};

TEST_F(ClipboardTest, UnicodeTextGoesOutWithLfAndComesBackWithCrLf) {
  ASSERT_TRUE(OpenClipboard(7));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, UnicodeBlock(u"代码\t名称\r\n600000\t浦发银行\r\n")), nullptr);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("代码\t名称\n600000\t浦发银行\n"));
  ASSERT_TRUE(CloseClipboard());

  // Text that another program put there with LF (and a CR LF already) reads with CR LF.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("一\n二\r\n三"));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(7));
  EXPECT_EQ(UnicodeOf(GetClipboardData(CF_UNICODETEXT)), u"一\r\n二\r\n三");
  // The narrow format is GBK.
  auto narrow = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
  ASSERT_NE(narrow, nullptr);
  const std::string gbk(static_cast<const char*>(GlobalLock(narrow)));
  GlobalUnlock(narrow);
  EXPECT_EQ(gbk, "\xD2\xBB\r\n\xB6\xFE\r\n\xC8\xFD");
  EXPECT_TRUE(CloseClipboard());

  // GBK in, Unicode out.
  ASSERT_TRUE(OpenClipboard(0));
  HGLOBAL block = GlobalAlloc(GHND, 5);
  std::memcpy(GlobalLock(block), "\xC9\xCF\xBA\xA3", 5);  // 上海
  GlobalUnlock(block);
  ASSERT_EQ(SetClipboardData(CF_TEXT, block), block);
  EXPECT_EQ(UnicodeOf(GetClipboardData(CF_UNICODETEXT)), u"上海");
  CloseClipboard();
}

TEST_F(ClipboardTest, CallsWithoutAnOpenClipboardOrWhileAnotherHoldsItFail) {
  EXPECT_FALSE(CloseClipboard());
  EXPECT_FALSE(EmptyClipboard());
  HGLOBAL block = UnicodeBlock(u"x");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), nullptr);
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);

  ASSERT_TRUE(OpenClipboard(5));
  EXPECT_EQ(GetOpenClipboardWindow(), 5u);
  EXPECT_FALSE(OpenClipboard(6));  // another window holds it
  EXPECT_TRUE(OpenClipboard(5));   // the holder may open it again
  // Unknown formats and dead blocks fail; the caller keeps its block.
  EXPECT_EQ(SetClipboardData(49000, block), nullptr);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);
  EXPECT_EQ(GetClipboardData(49000), nullptr);
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), nullptr);

  // Emptied: no text to read.
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(OpenClipboard(6));
}

TEST_F(ClipboardTest, GlobalBlocksAreZeroFilledAndFreedOnce) {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, 4);
  EXPECT_EQ(GlobalSize(block), 4u);
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
  EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
  EXPECT_FALSE(GlobalUnlock(block));  // no locks left
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block);
  EXPECT_EQ(GlobalLock(block), nullptr);
}

}  // namespace
