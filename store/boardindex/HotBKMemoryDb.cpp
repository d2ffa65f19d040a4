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
// A board has tens to a few hundred members: one block of memory that a quote's update
// reads from end to end costs less than the nodes of a tree spread over the heap.
class CBKMemberSet {
 public:
  std::vector<tag_BK_MEMBER_STRUCT> members;

  // Takes in `member`: a stock seen before keeps its place while its change still lies
  // between its neighbours' and otherwise goes after the members with an equal change.
  // `hint` is the change the stock is likely to be held at (its previous quote's).
  void Put(const tag_BK_MEMBER_STRUCT& member, const float* hint) {
    const size_t at = Find(member.m_StockID, hint);
    if (at == members.size()) {
      members.insert(UpperBound(member.m_fZhangDieFu), member);
      return;
    }
    const FloatOrder less;
    const bool afterPrevious = at == 0 || !less(member.m_fZhangDieFu, members[at - 1].m_fZhangDieFu);
    const bool beforeNext = at + 1 == members.size() || !less(members[at + 1].m_fZhangDieFu, member.m_fZhangDieFu);
    if (afterPrevious && beforeNext) {
      members[at] = member;
      return;
    }
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(at));
    members.insert(UpperBound(member.m_fZhangDieFu), member);
  }

 private:
  std::vector<tag_BK_MEMBER_STRUCT>::iterator UpperBound(float change) {
    return std::upper_bound(members.begin(), members.end(), change,
                            [](float value, const tag_BK_MEMBER_STRUCT& m) { return FloatOrder()(value, m.m_fZhangDieFu); });
  }

  // The member's index, or the count when the stock is not a member.
  size_t Find(int32_t stockId, const float* hint) {
    if (hint != nullptr) {
      const FloatOrder less;
      auto it = std::lower_bound(members.begin(), members.end(), *hint,
                                 [&](const tag_BK_MEMBER_STRUCT& m, float value) { return less(m.m_fZhangDieFu, value); });
      for (; it != members.end() && !less(*hint, it->m_fZhangDieFu); ++it) {
        if (it->m_StockID == stockId) return static_cast<size_t>(it - members.begin());
      }
    }
    for (size_t i = 0; i < members.size(); ++i) {
      if (members[i].m_StockID == stockId) return i;
    }
    return members.size();
  }
};

namespace {

constexpr float kUnset = -FLT_MAX;
constexpr float kEpsilon = 1e-6f;

struct BoardState {
  std::shared_mutex mutex;
  std::map<int32_t, tag_REALTIME_BKJC_STRUCT> boards;  // node-based: boards never move
  std::map<int32_t, std::vector<tag_REALTIME_BKJC_STRUCT*>> byParent;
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
  if (quote.m_pMarket != nullptr) {
    const float limit = quote.m_pMarket->ZhangDieRange;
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

  const tag_BK_MEMBER_STRUCT member{n.m_StockID, n.m_pMarket != nullptr ? &n.m_pMarket->StockName : nullptr,
                                    n.m_fZhangDieFu};
  CBKMemberSet& members = *b.m_pMembers;
  members.Put(member, hint);
  b.m_pLeaderName = members.members.back().m_pName;
}

}  // namespace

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
  for (const tag_BK_UPDATE_STRUCT& update : updates) {
    const auto first = boards.begin() + update.m_nFirstBoard;
    const auto last = first + update.m_nBoardCount;
    if (update.m_bHasOlder) {
      for (auto board = first; board != last; ++board) TakeOut(**board, update.m_Older);
    }
    const float* hint = update.m_bHasOlder ? &update.m_Older.m_fZhangDieFu : nullptr;
    for (auto board = first; board != last; ++board) PutIn(**board, update.m_Newer, hint);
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
