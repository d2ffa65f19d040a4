// The clipboard over QClipboard, and global memory blocks.
#include "platform/qt/window/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Encoding.h"
#include "platform/qt/detail/QtText.h"

struct HGLOBAL__ {
  std::vector<unsigned char> bytes;
  int locks = 0;
};

namespace {

std::set<HGLOBAL>& LiveBlocks() {
  static std::set<HGLOBAL> blocks;
  return blocks;
}

bool Live(HGLOBAL block) { return block != nullptr && LiveBlocks().count(block) != 0; }

struct ClipboardState {
  // The live-block list is made first, so that it is still there when the state goes.
  ClipboardState() { LiveBlocks(); }
  // What the clipboard holds at the program's end is freed with it.
  ~ClipboardState() {
    for (const auto& [format, block] : blocks) GlobalFree(block);
  }
  bool open = false;
  HWND window = 0;
  std::map<UINT, HGLOBAL> blocks;  // what was set or read, per format; owned here
};

ClipboardState& State() {
  static ClipboardState state;
  return state;
}

void Release(UINT format) {
  auto& blocks = State().blocks;
  auto found = blocks.find(format);
  if (found == blocks.end()) return;
  GlobalFree(found->second);
  blocks.erase(found);
}

void ReleaseAll() {
  while (!State().blocks.empty()) Release(State().blocks.begin()->first);
}

QClipboard* Board() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                                 ? QGuiApplication::clipboard()
                                 : nullptr; }

// Text units up to the first NUL, never past the block's end.
template <class Unit>
std::basic_string<Unit> UnitsOf(HGLOBAL block) {
  const size_t count = block->bytes.size() / sizeof(Unit);
  std::basic_string<Unit> text(count, Unit(0));
  std::copy_n(block->bytes.data(), count * sizeof(Unit), reinterpret_cast<unsigned char*>(text.data()));
  const size_t end = text.find(Unit(0));
  if (end != std::basic_string<Unit>::npos) text.resize(end);
  return text;
}

std::u16string WithoutCr(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

std::u16string WithCr(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out.push_back(u'\r');
    out.push_back(text[i]);
  }
  return out;
}

HGLOBAL BlockOf(const void* data, size_t bytes) {
  HGLOBAL block = GlobalAlloc(GHND, bytes);
  std::copy_n(static_cast<const unsigned char*>(data), bytes, block->bytes.data());
  return block;
}

}  // namespace

// ---------------------------------------------------------------- global memory

HGLOBAL GlobalAlloc(UINT, size_t bytes) {
  auto* block = new HGLOBAL__;
  block->bytes.assign(bytes, 0);
  LiveBlocks().insert(block);
  return block;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (!Live(block)) return block;
  LiveBlocks().erase(block);
  delete block;
  return nullptr;
}

void* GlobalLock(HGLOBAL block) {
  if (!Live(block)) return nullptr;
  ++block->locks;
  // A zero-length block still has an address, as on Windows.
  if (block->bytes.empty()) block->bytes.reserve(1);
  return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL block) {
  if (!Live(block) || block->locks == 0) return FALSE;
  --block->locks;
  return block->locks > 0 ? TRUE : FALSE;
}

size_t GlobalSize(HGLOBAL block) { return Live(block) ? block->bytes.size() : 0; }

// ---------------------------------------------------------------- clipboard

BOOL OpenClipboard(HWND owner) {
  ClipboardState& state = State();
  if (state.open && state.window != owner) return FALSE;
  state.open = true;
  state.window = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& state = State();
  if (!state.open) return FALSE;
  state.open = false;
  state.window = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!State().open) return FALSE;
  QClipboard* board = Board();
  if (board == nullptr) return FALSE;
  ReleaseAll();
  board->clear();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  auto block = static_cast<HGLOBAL>(data);
  if (!State().open || !Live(block) || (format != CF_TEXT && format != CF_UNICODETEXT)) return nullptr;
  QClipboard* board = Board();
  if (board == nullptr) return nullptr;
  std::u16string text;
  if (format == CF_UNICODETEXT) {
    text = UnitsOf<char16_t>(block);
  } else {
    GbkToUtf16(UnitsOf<char>(block), text);  // bytes that are not GBK read as U+FFFD
  }
  text = WithoutCr(text);
  board->setText(qtlayer::ToQ(text));
  // Setting one text format replaces the other: both read back from the one text. The
  // block may be one the clipboard already holds; it is kept, not freed.
  for (auto& [held, heldBlock] : State().blocks) {
    if (heldBlock == block) heldBlock = nullptr;
  }
  ReleaseAll();
  State().blocks[format] = block;
  return block;
}

HANDLE GetClipboardData(UINT format) {
  if (!State().open || (format != CF_TEXT && format != CF_UNICODETEXT)) return nullptr;
  QClipboard* board = Board();
  if (board == nullptr) return nullptr;
  const QMimeData* mime = board->mimeData();
  if (mime == nullptr || !mime->hasText()) return nullptr;
  const QString qtext = board->text();
  const std::u16string text = WithCr(std::u16string(reinterpret_cast<const char16_t*>(qtext.utf16()),
                                                    static_cast<size_t>(qtext.size())));
  HGLOBAL block = nullptr;
  if (format == CF_UNICODETEXT) {
    block = BlockOf(text.c_str(), (text.size() + 1) * sizeof(char16_t));
  } else {
    std::string gbk;
    Utf16ToGbk(text, gbk);  // characters without a GBK form read as '?', as on Windows
    block = BlockOf(gbk.c_str(), gbk.size() + 1);
  }
  Release(format);
  State().blocks[format] = block;
  return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  if (format != CF_TEXT && format != CF_UNICODETEXT) return FALSE;
  QClipboard* board = Board();
  const QMimeData* mime = board != nullptr ? board->mimeData() : nullptr;
  return mime != nullptr && mime->hasText() ? TRUE : FALSE;
}

HWND GetOpenClipboardWindow() { return State().open ? State().window : 0; }
