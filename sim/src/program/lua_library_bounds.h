#pragma once

#include <cstdint>

struct lua_State;

namespace temla::korvu_sim::program
{

// Library functions loop in C, where the instruction hook never runs: a pattern that backtracks,
// a repeat of an empty string, a move or shift over a range the table does not hold could keep
// the simulator's thread for hours. These bounds replace them, in the base, string and table
// libraries of state l, with wrappers that raise a Lua error before such a loop starts: a pattern
// call estimated (patternWork) above max_pattern_work steps, a table move or shift over more than
// max_elements elements. Everything within the bounds behaves as the library does. Finalizers,
// which Lua runs with the hook off, are refused.
void boundLibraryCalls(lua_State *l, std::int64_t max_pattern_work, std::int64_t max_elements);

}  // namespace temla::korvu_sim::program
