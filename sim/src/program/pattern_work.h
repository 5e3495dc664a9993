#pragma once

#include <cstdint>
#include <string_view>

namespace temla::korvu_sim::program
{

// An upper bound of the steps Lua's pattern matcher can take for pattern on subject, saturating at
// max_work + 1. Each repetition item (*, +, -) tries at most one more length than the longest run
// of subject characters its class matches, each optional item (?) two ways, an unanchored pattern
// every start; a balance (%b) or back-reference scans the subject once per try. may_anchor is
// false where a leading '^' is an ordinary character (gmatch).
std::int64_t patternWork(std::string_view pattern, std::string_view subject, bool may_anchor,
                         std::int64_t max_work);

}  // namespace temla::korvu_sim::program
