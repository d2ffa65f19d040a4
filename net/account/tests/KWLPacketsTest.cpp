// The request packets as the server reads them, and the login and message replies as the
// client reads them.
#include "net/account/KWLPackets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/Coding.h"
#include "platform/core/Encoding.h"

namespace {

// Reads up to the first zero byte or the end of the field, whichever comes first. The bound
// matters because a field filled to its last byte has no terminator, and an unbounded read would
// run on into the next field.
std::string Field(const KWLRequest& request, size_t offset, size_t size) {
  const char* start = reinterpret_cast<const char*>(request.data() + offset);
  return std::string(start, strnlen(start, size));
}

// Checks from the offset through the packet's last byte, so a caller can show that nothing follows
// the last field it filled.
bool ZeroFrom(const KWLRequest& request, size_t offset) {
  for (size_t i = offset; i < request.size(); ++i) {
    if (request[i] != 0) return false;
  }
  return true;
}

TEST(KWLPacketsTest, ADataRequestIsTheTypeTheCodeAndZeros) {
  const KWLRequest request = MakeKWLDataRequest(256, "1");
  EXPECT_EQ(request.size(), 130u);
  EXPECT_EQ(DecodeFixed16(request.data()), 256);
  EXPECT_EQ(Field(request, 2, 12), "1");
  // The code "1" takes only byte 2, so starting at 3 covers both its terminator and the unused
  // rest of the packet.
  EXPECT_TRUE(ZeroFrom(request, 3));
  const KWLRequest stock = MakeKWLDataRequest(0xA021, "600000");
  EXPECT_EQ(DecodeFixed16(stock.data()), 0xA021);
  EXPECT_EQ(Field(stock, 2, 12), "600000");
}

// Leading spaces are skipped, a minus sign is accepted and reading stops at the first character
// that is no digit, so "  42a17 " gives 42. A text without digits is no error and gives 0; only a
// number past the range is refused.
TEST(KWLPacketsTest, TheAccountIsItsLeadingNumberAndAnythingPastTheInt32RangeIsRefused) {
  const struct {
    const char16_t* text;
    KWLRequestError error;
    int32_t number;
  } cases[] = {
      {u"12345", KWLRequestError::None, 12345},
      {u"  42a17 ", KWLRequestError::None, 42},  // digits, a letter and more digits
      {u"", KWLRequestError::None, 0},
      {u"-7", KWLRequestError::None, -7},
      {u"2147483647", KWLRequestError::None, 2147483647},
      {u"2147483648", KWLRequestError::AccountTooLarge, 0},
      {u"99999999999999999999999", KWLRequestError::AccountTooLarge, 0},
  };
  for (const auto& c : cases) {
    int32_t number = 0;
    EXPECT_EQ(ParseKWLAccount(CXStringT(c.text), number), c.error) << Utf16ToUtf8(c.text);
    // The number is compared only on success. What it holds after a refusal is not fixed here, so
    // a caller has to look at the error first.
    if (c.error == KWLRequestError::None) {
      EXPECT_EQ(number, c.number) << Utf16ToUtf8(c.text);
    }
  }
}

// The layout checked here is the type at 0, the account as four bytes at 2, the password at 6 and
// the two markers at 38 and 54. That adds up to 2 + 4 + 32 + 16 + 16 = 70 bytes, with zeros after
// them.
TEST(KWLPacketsTest, TheLoginCarriesTheTrimmedPasswordAndTheMarkersInTheirFields) {
  KWLRequest request;
  ASSERT_EQ(MakeKWLLoginRequest(CXStringT(u" 800001 "), CXStringT(u"  pass word  "), CXStringT(u"VANTORA-STD"),
                                CXStringT(u"3.0.1"), request),
            KWLRequestError::None);
  EXPECT_EQ(DecodeFixed16(request.data()), 0);
  EXPECT_EQ(static_cast<int32_t>(DecodeFixed32(request.data() + 2)), 800001);
  EXPECT_EQ(Field(request, 6, 32), "pass word");  // inner spaces stay
  EXPECT_EQ(Field(request, 38, 16), "VANTORA-STD");
  EXPECT_EQ(Field(request, 54, 16), "3.0.1");
  EXPECT_TRUE(ZeroFrom(request, 70));
  // A marker past 15 bytes is cut before a character, never inside one.
  ASSERT_EQ(MakeKWLLoginRequest(CXStringT(u"1"), CXStringT(u"p"), CXStringT(u"万拓证券分析系统标准"),
                                CXStringT(u"0123456789abcdefgh"), request),
            KWLRequestError::None);
  // The ten characters need 20 bytes in GBK, but the field keeps its 16th byte for a zero. Seven
  // characters take 14 bytes; an eighth would end at 16, so the 15th byte stays unused.
  EXPECT_EQ(Field(request, 38, 16).size(), 14u);
  EXPECT_EQ(request[53], 0);
  // With one byte per character the cut falls exactly at 15, and byte 69, the field's last,
  // remains zero.
  EXPECT_EQ(Field(request, 54, 16), "0123456789abcde");
  EXPECT_EQ(request[69], 0);
  WipeKWLRequest(request);
  EXPECT_TRUE(ZeroFrom(request, 0));
}

// The limit counts GBK bytes, not characters. Unlike a marker, a password that is too long is
// refused instead of cut, since a shortened one would be a different password.
TEST(KWLPacketsTest, APasswordOfThirtyGbkBytesGoesAndOneOfThirtyOneIsRefused) {
  const CXStringT thirty(std::u16string(15, u'密'));  // 15 Chinese characters, 30 bytes
  KWLRequest request;
  ASSERT_EQ(MakeKWLLoginRequest(CXStringT(u"1"), thirty, CXStringT(), CXStringT(), request), KWLRequestError::None);
  EXPECT_EQ(Field(request, 6, 32).size(), 30u);
  // Thirty bytes from offset 6 end at 35, which leaves the field's last two bytes, 36 and 37,
  // zero.
  EXPECT_EQ(request[36], 0);
  EXPECT_EQ(request[37], 0);
  // The same packet still holds the accepted login from above, so the zeros checked next show that
  // a refusal also clears what was there before.
  EXPECT_EQ(MakeKWLLoginRequest(CXStringT(u"1"), CXStringT(thirty + u"x"), CXStringT(), CXStringT(), request),
            KWLRequestError::PasswordTooLong);
  EXPECT_TRUE(ZeroFrom(request, 0)) << "nothing of a refused password stays in the packet";

  // This request has no account number: the old password starts right after the type at 2 and the
  // new one at 34, ending at 66. The old one is trimmed as at login.
  ASSERT_EQ(MakeKWLChangePasswordRequest(CXStringT(u" old "), thirty, request), KWLRequestError::None);
  EXPECT_EQ(DecodeFixed16(request.data()), 16);
  EXPECT_EQ(Field(request, 2, 32), "old");
  EXPECT_EQ(Field(request, 34, 32).size(), 30u);
  EXPECT_TRUE(ZeroFrom(request, 66));
  EXPECT_EQ(MakeKWLChangePasswordRequest(CXStringT(thirty + u"x"), CXStringT(u"new"), request),
            KWLRequestError::PasswordTooLong);
}

TEST(KWLPacketsTest, TextsAreBoundedByTheirFieldAndTheBody) {
  std::string gbk;
  Utf16ToGbk(u"密码错误", gbk);
  std::vector<uint8_t> body(4, 0);
  EncodeFixed32(body.data(), 3);
  body.insert(body.end(), gbk.begin(), gbk.end());  // no terminating zero
  int32_t code = 0;
  CXStringT reason;
  // The four code bytes are followed by eight bytes of text that run to the very end of the body,
  // so the body's size is the only thing that stops the read.
  ASSERT_TRUE(DecodeKWLFailure(body.data(), body.size(), code, reason));
  EXPECT_EQ(code, 3);
  EXPECT_EQ(reason, u"密码错误");
  EXPECT_EQ(FormatKWLFailure(true, code, reason), u"登录失败：\r\n错误代码 3 \r\n错误原因:密码错误");
  EXPECT_EQ(FormatKWLFailure(false, 5, CXStringT(u"x")), u"修改密码失败：\r\n错误代码 5 \r\n错误原因:x");
  // Three bytes cannot hold the four-byte code, so decoding fails.
  EXPECT_FALSE(DecodeKWLFailure(body.data(), 3, code, reason));

  // A title that fills its 32 bytes stops there; the marquee's text sits at 32.
  std::vector<uint8_t> popup(32, 'T');
  const std::string text = "hello";
  popup.insert(popup.end(), text.begin(), text.end());
  CXStringT title;
  CXStringT content;
  DecodeKWLPopup(popup.data(), popup.size(), title, content);
  EXPECT_EQ(title, CXStringT(std::u16string(32, u'T')));
  EXPECT_EQ(content, u"hello");
  EXPECT_EQ(DecodeKWLMarquee(popup.data(), popup.size()), u"hello");
  // A body of 20 bytes ends inside the title, before the text's offset of 32, and gives an empty
  // text.
  EXPECT_EQ(DecodeKWLMarquee(popup.data(), 20), u"");

  // A server's reason or message of 60,000 bytes is cut to what a box can show.
  std::vector<uint8_t> huge(4, 0);
  huge.resize(60'004, 'a');
  ASSERT_TRUE(DecodeKWLFailure(huge.data(), huge.size(), code, reason));
  // Each 'a' is one byte and one character, so the length after the cut equals the limit whichever
  // of the two it counts.
  EXPECT_EQ(reason, CXStringT(std::u16string(kKWLMaxServerText, u'a')));
  std::vector<uint8_t> message(32 + 60'000, 'b');
  EXPECT_EQ(DecodeKWLMarquee(message.data(), message.size()).size(), kKWLMaxServerText);
  DecodeKWLPopup(message.data(), message.size(), title, content);
  EXPECT_EQ(content.size(), kKWLMaxServerText);
}

}  // namespace
