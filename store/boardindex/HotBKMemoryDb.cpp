#include "store/boardindex/HotBKMemoryDb.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

#include "store/boardindex/BoardIndexDetail.h"
#include "store/classify/StockClassify.h"
#include "store/frame/FloatOrder.h"
#include "store/market/MarketRecord.h"

// The members in change order, a new or moved member after those with an equal change.
// A board has tens to a few hundred members: arrays that a quote's update reads from end
// to end cost less than the nodes of a tree spread over the heap. The changes are kept
// apart from ids and names, as their FloatRank: a search reads a few cache lines of
// ranks, without branches, instead of the whole members' records.
class CBKMemberSet {
 public:
  // Takes in `member`: a stock seen before keeps its place while its change still lies
  // between its neighbours' and otherwise goes after the members with an equal change.
  // `hint` is the change the stock is likely to be held at (its previous quote's).
  void Put(const tag_BK_MEMBER_STRUCT& member, const float* hint) {
    const size_t at = Find(member.m_StockID, hint);
    const uint32_t rank = FloatRank(member.m_fZhangDieFu);
    if (at != m_ranks.size()) {
      const bool afterPrevious = at == 0 || !(rank < m_ranks[at - 1]);
      const bool beforeNext = at + 1 == m_ranks.size() || !(m_ranks[at + 1] < rank);
      if (afterPrevious && beforeNext) {
        m_ranks[at] = rank;
        m_names[at] = member.m_pName;
        return;
      }
      Erase(at);
    }
    const auto to = static_cast<std::ptrdiff_t>(UpperBound(rank));
    m_ranks.insert(m_ranks.begin() + to, rank);
    m_ids.insert(m_ids.begin() + to, member.m_StockID);
    m_names.insert(m_names.begin() + to, member.m_pName);
  }

  // The name of the member with the highest change.
  const CXStringT* LeaderName() const { return m_names.empty() ? nullptr : m_names.back(); }

  // The board's share of the batch that UpdateBK sorts by board: how many updates, and
  // where they start. Zero outside UpdateBK.
  uint32_t batchCount = 0;
  uint32_t batchStart = 0;

 private:
  void Erase(size_t at) {
    const auto from = static_cast<std::ptrdiff_t>(at);
    m_ranks.erase(m_ranks.begin() + from);
    m_ids.erase(m_ids.begin() + from);
    m_names.erase(m_names.begin() + from);
  }

  // The index of the first member whose change ranks above (UpperBound) or not below
  // (LowerBound) `rank`.
  size_t UpperBound(uint32_t rank) const {
    size_t first = 0, count = m_ranks.size();
    if (count == 0) return 0;
    while (count > 1) {
      const size_t half = count / 2;
      first = rank < m_ranks[first + half] ? first : first + half;
      count -= half;
    }
    return first + (rank < m_ranks[first] ? 0 : 1);
  }
  size_t LowerBound(uint32_t rank) const {
    size_t first = 0, count = m_ranks.size();
    if (count == 0) return 0;
    while (count > 1) {
      const size_t half = count / 2;
      first = m_ranks[first + half] < rank ? first + half : first;
      count -= half;
    }
    return first + (m_ranks[first] < rank ? 1 : 0);
  }

  // The member's index, or the count when the stock is not a member.
  size_t Find(int32_t stockId, const float* hint) const {
    if (hint != nullptr) {
      const uint32_t rank = FloatRank(*hint);
      for (size_t i = LowerBound(rank); i < m_ranks.size() && m_ranks[i] == rank; ++i) {
        if (m_ids[i] == stockId) return i;
      }
    }
    const auto it = std::find(m_ids.begin(), m_ids.end(), stockId);
    return static_cast<size_t>(it - m_ids.begin());
  }

  std::vector<uint32_t> m_ranks;  // FloatRank of each member's change, ascending
  std::vector<int32_t> m_ids;
  std::vector<const CXStringT*> m_names;
};

namespace {

constexpr float kUnset = -FLT_MAX;
constexpr float kEpsilon = 1e-6f;

struct BoardState {
  std::shared_mutex mutex;
  std::map<int32_t, tag_REALTIME_BKJC_STRUCT> boards;  // node-based: boards never move
  std::map<int32_t, std::vector<tag_REALTIME_BKJC_STRUCT*>> byParent;
  // A batch's updates sorted by board; kept for their capacity.
  std::vector<tag_REALTIME_BKJC_STRUCT*> touched;
  std::vector<uint32_t> byBoard;
};

BoardState& TheBoards() {
  static BoardState state;
  return state;
}

using Shared = std::shared_lock<std::shared_mutex>;
using Exclusive = std::unique_lock<std::shared_mutex>;

// How a quote counts in a board: its change as a fraction against its price limit.
struct Standing {
  bool rise, fall, upLimit, downLimit, traded;
};

Standing StandingOf(const tag_BK_QUOTE_STRUCT& quote) {
  const float c = (quote.m_fNewPrice - quote.m_fLastClose) / quote.m_fLastClose;
  Standing standing{c > 0, c<0, false, false, std::fabs(quote.m_fVolume)> kEpsilon};
  // Without a market record there is no price limit to be at.
  if (quote.m_bHasLimit) {
    const float limit = quote.m_fLimit;
    standing.upLimit = c >= limit || std::fabs(c - limit) < kEpsilon;
    standing.downLimit = c <= -limit || std::fabs(c + limit) < kEpsilon;
  }
  return standing;
}

void Count(tag_REALTIME_BKJC_STRUCT& b, const Standing& standing, int step) {
  auto apply = [step](int32_t& counter, bool hit) {
    if (!hit || (step < 0 && counter <= 0)) return;  // a count at 0 stays 0
    counter += step;
  };
  apply(b.m_nRiseCount, standing.rise);
  apply(b.m_nFallCount, standing.fall);
  apply(b.m_nZTCount, standing.upLimit);
  apply(b.m_nDTCount, standing.downLimit);
  apply(b.m_nTradedCount, standing.traded);
}

void TakeOut(tag_REALTIME_BKJC_STRUCT& b, const tag_BK_QUOTE_STRUCT& o) {
  auto lose = [](float& sum, float value) {
    if (sum > 0) sum = std::fmax(sum - value, 0.0f);
  };
  lose(b.m_fTotalPrice, o.m_fNewPrice);
  lose(b.m_fTotalVolume, o.m_fVolume);
  lose(b.m_fTotalAmount, o.m_fAmount);
  if (b.m_fTotalZhangDieFu != kUnset) b.m_fTotalZhangDieFu -= o.m_fZhangDieFu;
  auto loseRatio = [](float& sum, float value) {
    if (sum != kUnset) sum -= value;
    if (sum < 0) sum = 0;  // an unset sum becomes 0 here as well
  };
  loseRatio(b.m_fTotalHuanShouLv, o.m_fHuanShouLv);
  loseRatio(b.m_fTotalZhenFu, o.m_fZhenFu);
  Count(b, StandingOf(o), -1);
}

void PutIn(tag_REALTIME_BKJC_STRUCT& b, const tag_BK_QUOTE_STRUCT& n, const float* hint) {
  b.m_fTotalPrice += n.m_fNewPrice;
  if (n.m_fNewPrice > b.m_fMaxPrice) b.m_fMaxPrice = n.m_fNewPrice;
  if (n.m_fNewPrice < b.m_fMinPrice) b.m_fMinPrice = n.m_fNewPrice;
  b.m_fTotalVolume += n.m_fVolume;
  b.m_fTotalAmount += n.m_fAmount;
  auto add = [](float& sum, float value) { sum = sum == kUnset ? value : sum + value; };
  add(b.m_fTotalZhangDieFu, n.m_fZhangDieFu);
  add(b.m_fTotalHuanShouLv, n.m_fHuanShouLv);
  add(b.m_fTotalZhenFu, n.m_fZhenFu);
  Count(b, StandingOf(n), +1);

  b.m_fAvgPrice = b.m_nStockCount > 0 ? b.m_fTotalPrice / static_cast<float>(b.m_nStockCount) : 0;
  const auto traded = static_cast<float>(b.m_nTradedCount);
  const bool anyTraded = b.m_nTradedCount > 0;
  b.m_fAvgZhangDieFu = anyTraded ? b.m_fTotalZhangDieFu / traded : 0;
  b.m_fAvgHuanShouLv = anyTraded ? b.m_fTotalHuanShouLv / traded : 0;
  b.m_fAvgZhenFu = anyTraded ? b.m_fTotalZhenFu / traded : 0;

  const tag_BK_MEMBER_STRUCT member{n.m_StockID, n.m_pName,
                                    n.m_fZhangDieFu};
  CBKMemberSet& members = *b.m_pMembers;
  members.Put(member, hint);
  b.m_pLeaderName = members.LeaderName();
}

}  // namespace

tag_BK_QUOTE_STRUCT tag_BK_QUOTE_STRUCT::Of(const tag_REALTIME_STRUCT& quote) {
  tag_BK_QUOTE_STRUCT view;
  view.m_StockID = quote.m_StockID;
  if (quote.m_pMarket != nullptr) {
    view.m_pName = &quote.m_pMarket->StockName;
    view.m_bHasLimit = true;
    view.m_fLimit = quote.m_pMarket->ZhangDieRange;
  }
  view.m_fNewPrice = quote.m_fNewPrice;
  view.m_fLastClose = quote.m_fLastClose;
  view.m_fVolume = quote.m_fVolume;
  view.m_fAmount = quote.m_fAmount;
  view.m_fZhangDieFu = quote.m_fZhangDieFu;
  view.m_fHuanShouLv = quote.m_fHuanShouLv;
  view.m_fZhenFu = quote.m_fZhenFu;
  return view;
}

tag_REALTIME_BKJC_STRUCT::tag_REALTIME_BKJC_STRUCT()
    : m_fMaxPrice(-FLT_MAX),
      m_fMinPrice(FLT_MAX),
      m_fTotalZhangDieFu(kUnset),
      m_fTotalHuanShouLv(kUnset),
      m_fTotalZhenFu(kUnset),
      m_pMembers(std::make_unique<CBKMemberSet>()) {}

tag_REALTIME_BKJC_STRUCT::~tag_REALTIME_BKJC_STRUCT() = default;

tag_REALTIME_BKJC_STRUCT::tag_REALTIME_BKJC_STRUCT(const tag_REALTIME_BKJC_STRUCT& other)
    : m_BKID(other.m_BKID),
      m_BKName(other.m_BKName),
      m_fTotalPrice(other.m_fTotalPrice),
      m_fAvgPrice(other.m_fAvgPrice),
      m_fMaxPrice(other.m_fMaxPrice),
      m_fMinPrice(other.m_fMinPrice),
      m_fTotalVolume(other.m_fTotalVolume),
      m_fTotalAmount(other.m_fTotalAmount),
      m_fTotalZhangDieFu(other.m_fTotalZhangDieFu),
      m_fAvgZhangDieFu(other.m_fAvgZhangDieFu),
      m_fTotalHuanShouLv(other.m_fTotalHuanShouLv),
      m_fAvgHuanShouLv(other.m_fAvgHuanShouLv),
      m_fTotalZhenFu(other.m_fTotalZhenFu),
      m_fAvgZhenFu(other.m_fAvgZhenFu),
      m_pLeaderName(other.m_pLeaderName),
      m_nRiseCount(other.m_nRiseCount),
      m_nFallCount(other.m_nFallCount),
      m_nZTCount(other.m_nZTCount),
      m_nDTCount(other.m_nDTCount),
      m_nTradedCount(other.m_nTradedCount),
      m_nStockCount(other.m_nStockCount),
      m_pMembers(std::make_unique<CBKMemberSet>(*other.m_pMembers)) {}

tag_REALTIME_BKJC_STRUCT::tag_REALTIME_BKJC_STRUCT(tag_REALTIME_BKJC_STRUCT&&) noexcept = default;
tag_REALTIME_BKJC_STRUCT& tag_REALTIME_BKJC_STRUCT::operator=(tag_REALTIME_BKJC_STRUCT&&) noexcept = default;

tag_REALTIME_BKJC_STRUCT& tag_REALTIME_BKJC_STRUCT::operator=(const tag_REALTIME_BKJC_STRUCT& other) {
  if (this != &other) *this = tag_REALTIME_BKJC_STRUCT(other);
  return *this;
}

namespace boardindex_detail {

void ResetForTests() {
  BoardState& s = TheBoards();
  const Exclusive lock(s.mutex);
  s.byParent.clear();
  s.boards.clear();
}

}  // namespace boardindex_detail

std::shared_lock<std::shared_mutex> CHotBKMemoryDb::ReadLock() { return Shared(TheBoards().mutex); }

void CHotBKMemoryDb::Initialize_From_StockClassifyCustom() {
  // Copy what the boards need out of the tree first: the tree's lock and this store's
  // are never held together.
  struct Source {
    int32_t id, parentId, stockCount;
    CXStringT name;
  };
  std::vector<Source> sources;
  {
    std::vector<const tag_STOCKCLASSIFY_STRUCT*> flagged;
    CStockClassifyCustom::Get_NeedSSJCBK(flagged);
    const auto treeLock = CStockClassifyCustom::ReadLock();
    for (const tag_STOCKCLASSIFY_STRUCT* d : flagged)
      sources.push_back({d->_Id, d->_ParentId, d->_NumOfStocks, d->_Name});
  }

  BoardState& s = TheBoards();
  const Exclusive lock(s.mutex);
  for (const Source& source : sources) {
    tag_REALTIME_BKJC_STRUCT board;
    board.m_BKID = source.id;
    board.m_BKName = source.name;
    board.m_nStockCount = source.stockCount;
    const auto [it, inserted] = s.boards.try_emplace(source.id, std::move(board));
    (void)inserted;  // a board id met twice keeps its first record
    s.byParent[source.parentId].push_back(&it->second);
  }
}

void CHotBKMemoryDb::UpdateBK(const tag_REALTIME_STRUCT* older, const tag_REALTIME_STRUCT* newer) {
  BoardState& s = TheBoards();
  const Exclusive lock(s.mutex);
  if (older != nullptr) {
    const tag_BK_QUOTE_STRUCT o = tag_BK_QUOTE_STRUCT::Of(*older);
    for (tag_REALTIME_BKJC_STRUCT* board : older->m_BKVector) TakeOut(*board, o);
  }
  if (newer != nullptr) {
    const float* hint = older != nullptr ? &older->m_fZhangDieFu : nullptr;
    const tag_BK_QUOTE_STRUCT n = tag_BK_QUOTE_STRUCT::Of(*newer);
    for (tag_REALTIME_BKJC_STRUCT* board : newer->m_BKVector) PutIn(*board, n, hint);
  }
}

void CHotBKMemoryDb::UpdateBK(const std::vector<tag_BK_UPDATE_STRUCT>& updates,
                              const std::vector<tag_REALTIME_BKJC_STRUCT*>& boards) {
  BoardState& s = TheBoards();
  const Exclusive lock(s.mutex);
  // A board's state depends only on the updates it takes, in their order; boards are
  // independent of each other. So the updates are sorted by board (a counting sort that
  // keeps their order) and each board takes all of its own at once, its members staying
  // in the cache, instead of the boards taking turns after every quote.
  auto each = [&](auto visit) {
    for (uint32_t u = 0; u < updates.size(); ++u) {
      const auto first = boards.begin() + updates[u].m_nFirstBoard;
      for (auto board = first; board != first + updates[u].m_nBoardCount; ++board) visit(u, **board);
    }
  };
  s.touched.clear();
  each([&](uint32_t, tag_REALTIME_BKJC_STRUCT& board) {
    if (board.m_pMembers->batchCount++ == 0) s.touched.push_back(&board);
  });
  uint32_t start = 0;
  for (tag_REALTIME_BKJC_STRUCT* board : s.touched) {
    CBKMemberSet& set = *board->m_pMembers;
    set.batchStart = start;
    start += set.batchCount;
    set.batchCount = 0;
  }
  s.byBoard.resize(start);
  each([&](uint32_t u, tag_REALTIME_BKJC_STRUCT& board) {
    CBKMemberSet& set = *board.m_pMembers;
    s.byBoard[set.batchStart + set.batchCount++] = u;
  });
  for (tag_REALTIME_BKJC_STRUCT* board : s.touched) {
    CBKMemberSet& set = *board->m_pMembers;
    const uint32_t end = set.batchStart + set.batchCount;
    for (uint32_t i = set.batchStart; i < end;) {
      // A board a stock lists twice takes the stock out twice, then puts it in twice.
      const tag_BK_UPDATE_STRUCT& update = updates[s.byBoard[i]];
      uint32_t next = i;
      while (next < end && s.byBoard[next] == s.byBoard[i]) ++next;
      if (update.m_bHasOlder) {
        for (uint32_t k = i; k < next; ++k) TakeOut(*board, update.m_Older);
      }
      const float* hint = update.m_bHasOlder ? &update.m_Older.m_fZhangDieFu : nullptr;
      for (uint32_t k = i; k < next; ++k) PutIn(*board, update.m_Newer, hint);
      i = next;
    }
    set.batchCount = 0;
  }
}

tag_REALTIME_BKJC_STRUCT* CHotBKMemoryDb::GetBKRecord(int32_t boardId) {
  BoardState& s = TheBoards();
  const Shared lock(s.mutex);
  const auto it = s.boards.find(boardId);
  return it == s.boards.end() ? nullptr : &it->second;
}

const tag_REALTIME_BKJC_STRUCT* CHotBKMemoryDb::GetFirstBkRecord() {
  BoardState& s = TheBoards();
  const Shared lock(s.mutex);
  return s.boards.empty() ? nullptr : &s.boards.begin()->second;
}

const std::vector<tag_REALTIME_BKJC_STRUCT*>* CHotBKMemoryDb::GetBkVectorByParentDir(int32_t parentId) {
  BoardState& s = TheBoards();
  const Shared lock(s.mutex);
  const auto it = s.byParent.find(parentId);
  return it == s.byParent.end() ? nullptr : &it->second;
}

void CHotBKMemoryDb::GetAllBkRecord(std::vector<const tag_REALTIME_BKJC_STRUCT*>& boards) {
  BoardState& s = TheBoards();
  const Shared lock(s.mutex);
  for (const auto& [id, board] : s.boards) boards.push_back(&board);
}

size_t CHotBKMemoryDb::Size() {
  BoardState& s = TheBoards();
  const Shared lock(s.mutex);
  return s.boards.size();
}
