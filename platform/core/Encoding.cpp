/*
 * Converts text between UTF-16 and UTF-8 with loops of its own, and between UTF-16 and GBK through
 * iconv. The UTF-8 functions work code point by code point and replace what is malformed before
 * the two Append helpers see it. Each GBK function borrows a descriptor from one of two
 * process-wide pools for the length of the call, so several threads can convert at once. Bad input
 * does not stop a conversion: a substitute is written, and the GBK functions also return false.
 * The char16_t memory goes to iconv as UTF-16LE, which relies on a little-endian host.
 */
#include "platform/core/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Expects a code point up to 0x10FFFF that is no surrogate, and checks neither. U+20AC takes the
// three-byte branch: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, that is E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Above U+FFFF the value is split into two ten-bit halves. U+1F600 less 0x10000 is 0xF600, whose
// upper half 0x3D gives D83D and whose lower half 0x200 gives DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Conversion descriptors are kept in a pool: iconv_t is not thread safe and opening one
// per call is slow. The pool is never destroyed, so conversions still work while static
// objects and thread-locals are being torn down at exit.
class ConverterPool {
 public:
  // Keeps the pointers and not copies, so the names must live as long as the pool; the string
  // literals passed below do.
  ConverterPool(const char* to, const char* from) : m_to(to), m_from(from) {}

  // Hands out a free descriptor, or opens one after the lock is released so that a slow open holds
  // up no other thread. Descriptors are not closed, so a pool grows to the largest number in use
  // at the same time.
  iconv_t Take() {
    {
      std::lock_guard lock(m_mutex);
      if (!m_free.empty()) {
        iconv_t cd = m_free.back();
        m_free.pop_back();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return cd;
      }
    }
    iconv_t cd = iconv_open(m_to, m_from);
    // iconv_open reports failure as -1 cast to the descriptor type, not as null.
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert code page 936");
    return cd;
  }
  void Give(iconv_t cd) {
    std::lock_guard lock(m_mutex);
    m_free.push_back(cd);
  }

 private:
  const char* m_to;
  const char* m_from;
  std::mutex m_mutex;
  std::vector<iconv_t> m_free;
};

// Holds a descriptor for one scope and returns it even when the conversion throws. A copy would
// give the same descriptor back twice, and two threads could then be using it together.
class Converter {
 public:
  explicit Converter(ConverterPool& pool) : m_pool(pool), m_cd(pool.Take()) {}
  ~Converter() { m_pool.Give(m_cd); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t get() const { return m_cd; }

 private:
  ConverterPool& m_pool;
  iconv_t m_cd;
};

ConverterPool& GbkDecoders() {
  // The byte order is named because plain "UTF-16" would bring byte-order marks into play.
  static auto* pool = new ConverterPool("UTF-16LE", "CP936");
  return *pool;
}

ConverterPool& GbkEncoders() {
  static auto* pool = new ConverterPool("CP936", "UTF-16LE");
  return *pool;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
      // extra step of i keeps the low half from being read again as a lone surrogate.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    int extra;
    char32_t cp;
    // The smallest code point that needs this many bytes. It rejects overlong forms: C0 80 decodes
    // to 0, which is below 0x80.
    char32_t min;
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    // Stops at the first byte that is no continuation, leaving that byte to be read afresh. E4 B8
    // 41 therefore becomes one U+FFFD followed by "A".
    size_t j = i + 1;
    for (; j < text.size() && j <= i + extra; ++j) {
      const auto b = static_cast<uint8_t>(text[j]);
      if ((b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (j != i + 1 + extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // A broken sequence: replace what was read of it and go on after it.
      out += kReplacement;
      i = j;
      continue;
    }
    AppendUtf16(out, cp);
    i = j;
  }
  return out;
}

bool GbkToUtf16(std::string_view text, std::u16string& out) {
  Converter converter(GbkDecoders());
  out.clear();
  iconv_t cd = converter.get();
  bool clean = true;
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char16_t buffer[512];
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(buffer);
    size_t outLeft = sizeof(buffer);
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // iconv may have converted part of the input before it reports an error, so the output is
    // taken before the result is looked at. A full buffer (E2BIG) only means another round, as
    // iconv has already moved in and inLeft forward.
    out.append(buffer, (sizeof(buffer) - outLeft) / sizeof(char16_t));
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ: a byte that starts no GBK character; EINVAL: a character cut off at the
      // end. Either way one byte is given up.
      clean = false;
      out += kReplacement;
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return clean;
}

bool Utf16ToGbk(std::u16string_view text, std::string& out) {
  Converter converter(GbkEncoders());
  out.clear();
  iconv_t cd = converter.get();
  bool clean = true;
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
  // iconv counts bytes, not UTF-16 units.
  size_t inLeft = text.size() * sizeof(char16_t);
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof(buffer) - outLeft);
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // No GBK form (or a lone surrogate): Windows' default character, then skip the
      // unit, or the pair when it is one.
      clean = false;
      out += '?';
      size_t skip = sizeof(char16_t);
      const char16_t unit = *reinterpret_cast<const char16_t*>(in);
      // The length check comes first so that a high surrogate at the very end does not cause a
      // read past the text. A whole pair gives a single '?': U+1F600 between "a" and "b" becomes
      // "a?b".
      if (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 2 * sizeof(char16_t)) {
        const char16_t next = *reinterpret_cast<const char16_t*>(in + sizeof(char16_t));
        if (next >= 0xDC00 && next <= 0xDFFF) skip *= 2;
      }
      in += skip;
      inLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return clean;
}
