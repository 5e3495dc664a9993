#pragma once

#include <cstdint>

struct lua_State;

namespace temla::korvu_sim::program
{

// Library functions loop in C, where the instruction hook never runs: a pattern that backtracks,
// a repeat of an empty string, a move, shift or concatenation over a range the table does not
// hold, the library's plain search, comparisons of long strings in a sort could keep the program's
// thread for hours. These bounds replace them, in the base, string and table libraries of state l,
// with wrappers: a pattern call estimated (patternWork) above max_pattern_work steps, a table move,
// shift or concatenation over more than max_elements elements fail before the loop starts; a plain
// search runs in linear time; a sort without a comparator compares through a function, so that
// each comparison is a call the sandbox's call hook sees. Everything within the bounds behaves as
// the library does. Finalizers, which Lua runs with the hook off, are refused.
void boundLibraryCalls(lua_State *l, std::int64_t max_pattern_work, std::int64_t max_elements);

}  // namespace temla::korvu_sim::program
