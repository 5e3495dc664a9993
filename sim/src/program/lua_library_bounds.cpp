// Lua reports errors with longjmp, which skips C++ destructors: the lua_CFunctions below keep only
// trivially destructible values in their frames.

#include "lua_library_bounds.h"

#include <cstring>
#include <lua.hpp>

#include "pattern_work.h"

namespace temla::korvu_sim::program
{
namespace
{

// The wrapped library function is upvalue 1 of every wrapper, its bound (pattern steps or table
// elements) upvalue 2.
constexpr int kOriginal = 1;
constexpr int kBound = 2;
constexpr int kPatternKind = 3;

enum PatternKind : lua_Integer { kFind, kAnchorable, kIterate };

int callOriginal(lua_State *l)
{
    const int arguments = lua_gettop(l);
    lua_pushvalue(l, lua_upvalueindex(kOriginal));
    lua_insert(l, 1);
    lua_call(l, arguments, LUA_MULTRET);
    return lua_gettop(l);
}

lua_Integer bound(lua_State *l)
{
    return lua_tointeger(l, lua_upvalueindex(kBound));
}

// Lua's rules for find: no special characters makes a search plain.
bool hasSpecials(const char *pattern, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (std::strchr("^$*+?.([%-", pattern[i]) != nullptr && pattern[i] != '\0') {
            return true;
        }
    }
    return false;
}

// A plain string.find: the library compares the needle at every place the first character matches
// (a 1 MB needle in a 2 MB subject took 27 s); memmem takes linear time.
int plainFind(lua_State *l, const char *subject, std::size_t subject_length, const char *needle,
              std::size_t needle_length)
{
    const lua_Integer position = luaL_optinteger(l, 3, 1);
    std::size_t init = 0;  // 0-based, as the library's posrelatI
    if (position > 0) {
        init = static_cast<std::size_t>(position) - 1;
    } else if (position < 0 && static_cast<lua_Unsigned>(-position) <= subject_length) {
        init = subject_length - static_cast<std::size_t>(-position);
    }
    if (init > subject_length) {
        luaL_pushfail(l);
        return 1;
    }
    const void *found = memmem(subject + init, subject_length - init, needle, needle_length);
    if (!found) {
        luaL_pushfail(l);
        return 1;
    }
    const auto start = static_cast<const char *>(found) - subject;
    lua_pushinteger(l, start + 1);
    lua_pushinteger(l, static_cast<lua_Integer>(start + needle_length));
    return 2;
}

// string.find, match, gmatch, gsub.
int patternCall(lua_State *l)
{
    std::size_t subject_length = 0;
    std::size_t pattern_length = 0;
    const char *subject = luaL_checklstring(l, 1, &subject_length);
    const char *pattern = luaL_checklstring(l, 2, &pattern_length);
    const lua_Integer kind = lua_tointeger(l, lua_upvalueindex(kPatternKind));
    if (kind == kFind && (lua_toboolean(l, 4) || !hasSpecials(pattern, pattern_length))) {
        return plainFind(l, subject, subject_length, pattern, pattern_length);
    }
    const lua_Integer max_work = bound(l);
    if (patternWork({pattern, pattern_length}, {subject, subject_length}, kind != kIterate, max_work) >
        max_work) {
        return luaL_error(l, "pattern too complex for a subject of %I bytes",
                          static_cast<LUA_INTEGER>(subject_length));
    }
    return callOriginal(l);
}

// string.rep: an empty string repeated is empty, however many times (the library would loop).
int repeatCall(lua_State *l)
{
    std::size_t length = 0;
    std::size_t separator = 0;
    luaL_checklstring(l, 1, &length);
    luaL_checkinteger(l, 2);
    luaL_optlstring(l, 3, "", &separator);
    if (length + separator == 0) {
        lua_pushliteral(l, "");
        return 1;
    }
    return callOriginal(l);
}

// table.move: the range comes from the arguments, whatever the tables hold.
int moveCall(lua_State *l)
{
    const lua_Integer first = luaL_checkinteger(l, 2);
    const lua_Integer last = luaL_checkinteger(l, 3);
    if (last >= first && static_cast<lua_Unsigned>(last) - static_cast<lua_Unsigned>(first) >=
                             static_cast<lua_Unsigned>(bound(l))) {
        return luaL_error(l, "too many elements to move");
    }
    return callOriginal(l);
}

// table.concat: the range is checked as table.move's, then given explicitly so that a __len
// metamethod is asked only once.
int concatCall(lua_State *l)
{
    luaL_checktype(l, 1, LUA_TTABLE);
    const lua_Integer first = luaL_optinteger(l, 3, 1);
    const lua_Integer last = lua_isnoneornil(l, 4) ? luaL_len(l, 1) : luaL_checkinteger(l, 4);
    if (last >= first && static_cast<lua_Unsigned>(last) - static_cast<lua_Unsigned>(first) >=
                             static_cast<lua_Unsigned>(bound(l))) {
        return luaL_error(l, "too many elements to concatenate");
    }
    lua_settop(l, 2);
    lua_pushinteger(l, first);
    lua_pushinteger(l, last);
    return callOriginal(l);
}

// The order table.sort uses without a comparator, as a function: each comparison is then a call
// the sandbox's hook sees (the library compares long strings in C: 2,000 references to one 4 MB
// string took 5.2 s).
int lessThan(lua_State *l)
{
    lua_pushboolean(l, lua_compare(l, 1, 2, LUA_OPLT));
    return 1;
}

int sortCall(lua_State *l)
{
    if (lua_isnoneornil(l, 2)) {
        lua_settop(l, 1);
        lua_pushcfunction(l, lessThan);
    }
    return callOriginal(l);
}

// The length table.insert and table.remove shift over, asked once: a __len metamethod could answer
// differently on a second call.
lua_Integer boundedLength(lua_State *l)
{
    luaL_checktype(l, 1, LUA_TTABLE);
    const lua_Integer length = luaL_len(l, 1);
    if (length > bound(l) || length < 0) {
        luaL_error(l, "table length %I out of range", length);
    }
    return length;
}

int insertCall(lua_State *l)
{
    const lua_Integer end = boundedLength(l) + 1;  // first empty element
    lua_Integer position = end;
    switch (lua_gettop(l)) {
        case 2:
            break;
        case 3:
            position = luaL_checkinteger(l, 2);
            luaL_argcheck(l, static_cast<lua_Unsigned>(position) - 1U < static_cast<lua_Unsigned>(end), 2,
                          "position out of bounds");
            for (lua_Integer i = end; i > position; --i) {
                lua_geti(l, 1, i - 1);
                lua_seti(l, 1, i);
            }
            break;
        default:
            return luaL_error(l, "wrong number of arguments to 'insert'");
    }
    lua_seti(l, 1, position);
    return 0;
}

int removeCall(lua_State *l)
{
    const lua_Integer size = boundedLength(l);
    lua_Integer position = luaL_optinteger(l, 2, size);
    if (position != size) {
        luaL_argcheck(l, static_cast<lua_Unsigned>(position) - 1U <= static_cast<lua_Unsigned>(size), 2,
                      "position out of bounds");
    }
    lua_geti(l, 1, position);
    for (; position < size; ++position) {
        lua_geti(l, 1, position + 1);
        lua_seti(l, 1, position);
    }
    lua_pushnil(l);
    lua_seti(l, 1, position);
    return 1;
}

// setmetatable: Lua runs finalizers with the instruction hook off, so a program's __gc could loop
// for ever inside any allocation or at the close; an object is marked for finalization only when
// its metatable holds __gc as it is set.
int setMetatableCall(lua_State *l)
{
    if (lua_type(l, 2) == LUA_TTABLE) {
        lua_pushliteral(l, "__gc");
        const bool finalizer = lua_rawget(l, 2) != LUA_TNIL;
        lua_pop(l, 1);
        if (finalizer) {
            return luaL_error(l, "finalizers (__gc) are not available to programs");
        }
    }
    return callOriginal(l);
}

// Replaces library.name (the library table on top of the stack) with function, which gets the
// original, the bound and any extra upvalue.
void wrap(lua_State *l, const char *name, lua_CFunction function, lua_Integer bound, lua_Integer extra = -1)
{
    lua_getfield(l, -1, name);
    lua_pushinteger(l, bound);
    int upvalues = 2;
    if (extra >= 0) {
        lua_pushinteger(l, extra);
        ++upvalues;
    }
    lua_pushcclosure(l, function, upvalues);
    lua_setfield(l, -2, name);
}

}  // namespace

void boundLibraryCalls(lua_State *l, std::int64_t max_pattern_work, std::int64_t max_elements)
{
    lua_pushglobaltable(l);
    wrap(l, "setmetatable", setMetatableCall, 0);
    lua_pop(l, 1);

    lua_getglobal(l, LUA_STRLIBNAME);
    wrap(l, "find", patternCall, max_pattern_work, kFind);
    wrap(l, "match", patternCall, max_pattern_work, kAnchorable);
    wrap(l, "gsub", patternCall, max_pattern_work, kAnchorable);
    wrap(l, "gmatch", patternCall, max_pattern_work, kIterate);
    wrap(l, "rep", repeatCall, 0);
    lua_pop(l, 1);

    lua_getglobal(l, LUA_TABLIBNAME);
    wrap(l, "move", moveCall, max_elements);
    wrap(l, "insert", insertCall, max_elements);
    wrap(l, "remove", removeCall, max_elements);
    wrap(l, "concat", concatCall, max_elements);
    wrap(l, "sort", sortCall, 0);
    lua_pop(l, 1);
}

}  // namespace temla::korvu_sim::program
