// Local calendar days for the hot paths of the quote stores. A batch of quotes converts
// thousands of times that nearly all fall on one day, and each conversion through the C
// library checks the time zone again (a file system call when TZ is unset). Here each
// thread remembers the last ordinary day it met (local midnight to the next, 86,400
// seconds) and answers times inside it by arithmetic; any other time goes through
// CAdvDateTime. The answers are those of CAdvDateTime. Internal to the storage core.
//
// REQUIRES: the process's time zone does not change while it runs (it never does).
#pragma once

#include "common/AdvDateTime.h"

namespace timeaxis_detail {

// CAdvDateTime::GetParts.
bool LocalParts(CAdvDateTime time, int& year, int& month, int& day, int& hour, int& minute, int& second);
// CAdvDateTime::IsSameDay.
bool SameLocalDay(CAdvDateTime a, CAdvDateTime b);
// Local midnight of an ordinary day (year after 1970) that holds the time, and the next
// one; false for any other time.
bool OrdinaryDayOf(CAdvDateTime time, int64_t& start, int64_t& end);

}  // namespace timeaxis_detail
