#include "store/watchtext/FolderText.h"

#include <memory>
#include <new>

#include "common/HeapArena.h"
#include "store/market/MarketMemoryDb.h"
#include "store/watchtext/FolderTextParse.h"

namespace watchtext_detail {

FOLDERTEXT_VALUE CFolderTextParse::Append(FOLDERTEXT_VALUE list, const FOLDERTEXT_VALUE& code) {
  auto* node = static_cast<CodeNode*>(m_arena.Alloc(sizeof(CodeNode)));
  *node = CodeNode{code.Text, code.Length, nullptr};
  if (list.Last != nullptr) {
    list.Last->Next = node;
  } else {
    list.First = node;
  }
  list.Last = node;
  return list;
}

void CFolderTextParse::OnFolder(const FOLDERTEXT_VALUE& header, const FOLDERTEXT_VALUE& codes) {
  const CXStringT name(std::u16string_view(header.Text, header.Length));
  std::vector<std::u16string_view> views;
  for (const CodeNode* node = codes.First; node != nullptr; node = node->Next) views.emplace_back(node->Text, node->Length);
  m_onFolder(name, views);
}

}  // namespace watchtext_detail

namespace {

using watchtext_detail::CFolderTextParse;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The tokens of the folder text, longest match at the current position. Token texts are
// copied into the arena, zero-terminated, so that they outlive the parser's stack.
class CFolderTextScanner {
 public:
  CFolderTextScanner(const char16_t* begin, const char16_t* end, CHeapArena& arena)
      : m_at(begin), m_end(end), m_arena(arena) {}

  // The next token's kind (TOK_YYEOF at the end) and text; false on a lexical error.
  bool Next(int& kind, FOLDERTEXT_VALUE& value) {
    value = FOLDERTEXT_VALUE{nullptr, 0, nullptr, nullptr};
    for (;;) {
      if (m_at == m_end) {
        kind = TOK_YYEOF;
        return true;
      }
      const char16_t c = *m_at;
      if (c == u' ' || c == u'\t' || c == u'\v' || c == u'\f') {
        ++m_at;
      } else if (c == u'\r') {
        if (Left() < 2 || m_at[1] != u'\n') return false;
        m_at += 2;
      } else {
        break;
      }
    }
    const char16_t c = *m_at;
    if (c == u',') {
      ++m_at;
      kind = TOK_COMMA;
      return true;
    }
    if (c == u'[') return Header(kind, value);
    if (IsDigit(c)) return Code(kind, value);
    return false;
  }

 private:
  size_t Left() const { return static_cast<size_t>(m_end - m_at); }

  // "[", one or more units other than CR, LF, "[" and "]", then "]".
  bool Header(int& kind, FOLDERTEXT_VALUE& value) {
    const char16_t* first = m_at + 1;
    const char16_t* last = first;
    while (last != m_end && *last != u'\r' && *last != u'\n' && *last != u'[' && *last != u']') ++last;
    if (last == m_end || *last != u']' || last == first) return false;
    value.Text = Copy(first, last);
    value.Length = static_cast<size_t>(last - first);
    m_at = last + 1;
    kind = TOK_HEADER;
    return true;
  }

  // Six digits, then S or s, then H, Z, h or z.
  bool Code(int& kind, FOLDERTEXT_VALUE& value) {
    constexpr size_t kLength = 8;
    if (Left() < kLength) return false;
    for (size_t i = 0; i < 6; ++i) {
      if (!IsDigit(m_at[i])) return false;
    }
    const char16_t s = m_at[6], market = m_at[7];
    if (s != u'S' && s != u's') return false;
    if (market != u'H' && market != u'Z' && market != u'h' && market != u'z') return false;
    value.Text = Copy(m_at, m_at + kLength);
    value.Length = kLength;
    m_at += kLength;
    kind = TOK_CODE;
    return true;
  }

  const char16_t* Copy(const char16_t* first, const char16_t* last) {
    const size_t n = static_cast<size_t>(last - first);
    char16_t* text = m_arena.AllocChars(n + 1);
    std::char_traits<char16_t>::copy(text, first, n);
    text[n] = u'\0';
    return text;
  }

  const char16_t* m_at;
  const char16_t* const m_end;
  CHeapArena& m_arena;
};

}  // namespace

CXStringT WriteFolderText(const StockFolderMap& folders) {
  CXStringT text;
  CXStringT code;
  for (const auto& [name, ids] : folders) {
    text += u"[";
    text += name;
    text += u"]\r\n";
    bool any = false;
    for (int32_t id : ids) {
      if (!CMarketMemoryDb::GetStockCode(id, code)) continue;
      text += code;
      text += u",";
      any = true;
    }
    if (any) text.pop_back();
    text += u"\r\n";
  }
  return text;
}

void ReadFolderText(const CXStringT& text, const FolderTextHandler& onFolder) {
  // Token texts and code lists of this import only: released when it ends, either way.
  CHeapArena arena;
  CFolderTextParse parse(arena, onFolder);
  std::unique_ptr<foldertext_pstate, void (*)(foldertext_pstate*)> state(foldertext_pstate_new(),
                                                                         &foldertext_pstate_delete);
  if (state == nullptr) throw std::bad_alloc();

  const char16_t* begin = text.c_str();
  CFolderTextScanner scanner(begin, begin + std::char_traits<char16_t>::length(begin), arena);
  for (;;) {
    int kind = TOK_YYEOF;
    FOLDERTEXT_VALUE value;
    if (!scanner.Next(kind, value)) throw CXStringT(kFolderTextError);
    const int status = foldertext_push_parse(state.get(), kind, &value, parse);
    if (status == YYPUSH_MORE) continue;
    if (status == 0) return;
    // The grammar is left-recursive, so the parser's stack never fills: 2 cannot happen
    // for lack of depth, only for lack of memory.
    if (status == 2) throw std::bad_alloc();
    throw CXStringT(kFolderTextError);
  }
}
