// The settings text comes from the information server, filter expressions included. The
// input, read as UTF-16LE units, is a settings text, then (after the first U+0001) a news
// title and text, whose first line is also looked up as a key. Everything must end within its work bound, stay inside its buffers and
// keep the readers' promises: a section body is part of the text, a filter only removes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "store/news/NEWSMemoryDb.h"
#include "store/news/NewsDetail.h"
#include "store/news/SettingsText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  CXStringT units;
  for (size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  const size_t split = units.find(u'\x0001');
  const CXStringT settings(units.substr(0, split));
  const CXStringT title(split == CXStringT::npos ? CXStringT() : CXStringT(units.substr(split + 1)));

  const CXStringT section = GetNewsSetupSection(settings);
  if (settings.find(section) == CXStringT::npos) std::abort();
  bool found = false;
  const CXStringT value = GetConfigValue(section, u"groupname_1", CXStringT(), &found);
  if (found && (value.empty() || section.find(value) == CXStringT::npos)) std::abort();
  GetConfigIntValue(section, u"number_of_newsgroup", 0);

  news_detail::ResetForTests();
  CNEWSMemoryDb::Initialize(settings);
  std::vector<int32_t> ids;
  {
    const auto lock = CNEWSMemoryDb::ReadLock();
    for (const tag_DUV_NEWS_GROUP_STRUCT& group : CNEWSMemoryDb::GetNEWSContainer()) {
      if (group.m_GroupID < 0 || group.m_GroupName.empty()) std::abort();
      ids.push_back(group.m_GroupID);
    }
  }
  tag_DUV_NEWS_STRUCT item;
  item.m_Key.m_dwKey0 = 1;
  item.m_Title = title;
  std::vector<tag_DUV_NEWS_STRUCT> batch = {item};
  const bool added = CNEWSMemoryDb::Add_NEWS_Title(ids.empty() ? 0 : ids.front(), batch);
  if (added != !ids.empty() || batch[0].m_Title.size() > title.size()) std::abort();
  if (CNEWSMemoryDb::Update_NEWS_Title_Content(item.m_Key, title) && !added) std::abort();

  // The title's first line as a key: a key is an expression, held to the length of a key.
  const CXStringT key(title.substr(0, title.find_first_of(u"\r\n")));
  const CXStringT keyed = GetConfigValue(section, key, CXStringT(), &found);
  if (found && (key.size() > kMaxConfigKeyLength || keyed.empty() || section.find(keyed) == CXStringT::npos)) {
    std::abort();
  }
  // Emptied again when the input is done, so that an input frees what it allocated: one
  // that seems to leak costs libFuzzer a second run and a full leak scan.
  news_detail::ResetForTests();
  return 0;
}
