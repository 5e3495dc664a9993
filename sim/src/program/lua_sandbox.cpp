/*
 * Runs a program in a Lua state whose allocator charges every byte against a memory cap, with file
 * and code-loading functions removed and library calls bounded. A program is loaded as a text
 * chunk into its own thread. resume runs it until a hook suspends it on an instruction or time
 * budget or on a line the line handler accepts, or until it finishes or fails. Each global the
 * program assigns lands in a store table, and its name is queued for takeAssignedGlobals.
 * Allocations made while host_side is set pass the cap.
 */
#include "lua_sandbox.h"

#include <cstdlib>
#include <cstring>
#include <lua.hpp>
#include <new>

#include "lua_library_bounds.h"

namespace temla::korvu_sim::program
{
namespace
{

// The count hook runs every this many VM instructions.
constexpr int kHookInterval = 1000;
// A call that cannot be suspended (a comparator inside table.sort, say) may run this many
// budgets before it is ended with an error.
constexpr long kUnyieldableBudgets = 10;
// Bounds on what variable reports hold.
constexpr std::size_t kMaxTrackedNames = 4096;
// Longer strings are cut to this many bytes in reports. A table with more array items is reported
// as just "table".
constexpr std::size_t kMaxValueText = 1024;
constexpr lua_Integer kMaxListedItems = 16;

// The least memory one table element takes (a value and its type): no table a program can build
// holds more than the memory cap over this, so no table operation needs to go over more.
constexpr std::size_t kSlotBytes = 16;

// Registry keys: their addresses are unique.
const char kStoreKey = 0;
const char kEnvKey = 0;

// Base functions a program must not have: they read files or load code.
constexpr const char *kRemovedBase[] = {"dofile", "loadfile", "load", "collectgarbage"};

}  // namespace

LuaSandbox::LuaSandbox(SandboxLimits lim) : limits(lim)
{
    // this is the allocator's ud, so memory is charged to this sandbox from the first byte.
    main = lua_newstate(&LuaSandbox::allocate, this);
    if (!main) {
        throw std::bad_alloc();
    }
    *static_cast<LuaSandbox **>(lua_getextraspace(main)) = this;
    // Setup runs under a HostSide guard, as the host's other calls into the state do.
    HostSide guard(*this);
    openLibraries();
    makeEnvironment();
}

LuaSandbox::~LuaSandbox()
{
    // Every remaining object is freed through allocate, so memory_used counts down.
    lua_close(main);
}

LuaSandbox &LuaSandbox::of(lua_State *l)
{
    return **static_cast<LuaSandbox **>(lua_getextraspace(l));
}

void *LuaSandbox::allocate(void *ud, void *block, std::size_t old_size, std::size_t new_size)
{
    auto *self = static_cast<LuaSandbox *>(ud);
    // Without a block, old_size tells the kind of object, not a size.
    const std::size_t held = block ? old_size : 0;
    if (new_size == 0) {
        // free(nullptr) is allowed, and held is 0 then, so a never-allocated block changes
        // nothing.
        std::free(block);
        self->memory_used -= held;
        return nullptr;
    }
    // Only growth is checked, and a null return makes Lua raise a memory error. For example, with
    // a cap of 1000 and 900 used, growing a block from 64 to 200 bytes needs 136 more; 1036 >
    // 1000, so it is refused.
    if (!self->host_side && new_size > held &&
        self->memory_used + (new_size - held) > self->limits.memory_bytes) {
        return nullptr;
    }
    void *grown = std::realloc(block, new_size);
    if (grown) {
        // A failed realloc leaves both the block and the count unchanged.
        self->memory_used = self->memory_used - held + new_size;
    }
    return grown;
}

void LuaSandbox::openLibraries()
{
    // luaL_requiref leaves the base table on the stack, so the removals apply to it. It stays
    // there until the final pop of two.
    luaL_requiref(main, LUA_GNAME, luaopen_base, 1);
    for (const char *name : kRemovedBase) {
        lua_pushnil(main);
        lua_setfield(main, -2, name);
    }
    const std::pair<const char *, lua_CFunction> libraries[] = {{LUA_TABLIBNAME, luaopen_table},
                                                                {LUA_STRLIBNAME, luaopen_string},
                                                                {LUA_MATHLIBNAME, luaopen_math},
                                                                {LUA_UTF8LIBNAME, luaopen_utf8}};
    for (const auto &[name, open] : libraries) {
        luaL_requiref(main, name, open, 1);
        lua_pop(main, 1);
    }
    // Binary chunks cannot be loaded; no need to make them either.
    lua_getfield(main, -1, LUA_STRLIBNAME);
    lua_pushnil(main);
    lua_setfield(main, -2, "dump");
    lua_pop(main, 2);
    // Wrapping comes after the removals. The element bound is the cap over 16 bytes; for example,
    // a 64 MiB cap allows 4,194,304 elements.
    boundLibraryCalls(main, limits.pattern_work, static_cast<std::int64_t>(limits.memory_bytes / kSlotBytes));
}

// The program's globals: writes go to a store (and are recorded), reads fall through the store to
// the built-in functions, which a program can shadow but not overwrite.
void LuaSandbox::makeEnvironment()
{
    // builtins is the real global table; the stack top at this point is restored at the end.
    lua_rawgeti(main, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    const int builtins = lua_gettop(main);

    lua_newtable(main);  // store
    const int store = lua_gettop(main);
    lua_newtable(main);
    lua_pushvalue(main, builtins);
    lua_setfield(main, -2, "__index");
    // A __metatable field makes getmetatable return false and setmetatable raise an error, so a
    // program cannot replace this metatable.
    lua_pushboolean(main, 0);
    lua_setfield(main, -2, "__metatable");
    lua_setmetatable(main, store);

    lua_newtable(main);  // environment, always empty
    const int env = lua_gettop(main);
    lua_newtable(main);
    lua_pushvalue(main, store);
    lua_setfield(main, -2, "__index");
    lua_pushvalue(main, store);
    lua_pushcclosure(main, &LuaSandbox::assignGlobal, 1);
    lua_setfield(main, -2, "__newindex");
    lua_pushboolean(main, 0);
    lua_setfield(main, -2, "__metatable");
    lua_setmetatable(main, env);

    lua_pushvalue(main, env);
    // _G now names the empty environment, so _G.x goes through the same metamethods as a plain
    // global.
    lua_setfield(main, builtins, LUA_GNAME);
    lua_pushvalue(main, store);
    lua_rawsetp(main, LUA_REGISTRYINDEX, &kStoreKey);
    lua_pushvalue(main, env);
    lua_rawsetp(main, LUA_REGISTRYINDEX, &kEnvKey);
    lua_settop(main, builtins - 1);
}

int LuaSandbox::assignGlobal(lua_State *l)
{
    lua_settop(l, 3);
    lua_pushvalue(l, 2);
    lua_pushvalue(l, 3);
    // env stays empty, so every assignment to any global reaches this function; reads find the
    // value through env's __index.
    lua_rawset(l, lua_upvalueindex(1));
    if (lua_type(l, 2) == LUA_TSTRING) {
        LuaSandbox &self = of(l);
        std::size_t length = 0;
        const char *text = lua_tolstring(l, 2, &length);
        const std::string_view name(text, length);
        // Each name is queued once until takeAssignedGlobals removes it. While 4096 names are
        // pending, new names go unrecorded, but their values are still stored.
        if (self.assigned_set.size() < kMaxTrackedNames &&
            self.assigned_set.find(name) == self.assigned_set.end()) {
            self.assigned_set.emplace(name);
            self.assigned.emplace_back(name);
        }
    }
    return 0;
}

// Host functions go into the built-in table: programs read them through the store's fallback and
// can shadow them there. upvalue reaches the function as light userdata.
void LuaSandbox::addFunction(const char *name, int (*function)(lua_State *), void *upvalue)
{
    HostSide guard(*this);
    lua_rawgeti(main, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlightuserdata(main, upvalue);
    lua_pushcclosure(main, function, 1);
    lua_setfield(main, -2, name);
    lua_pop(main, 1);
}

std::optional<std::string> LuaSandbox::load(const std::string &text)
{
    const std::string chunk_name = std::string("=") + kChunkName;
    // Mode "t" refuses binary chunks. On failure the message is returned and the stack is left as
    // before.
    if (luaL_loadbufferx(main, text.data(), text.size(), chunk_name.c_str(), "t") != LUA_OK) {
        std::string message =
            lua_isstring(main, -1) ? lua_tostring(main, -1) : "the program cannot be loaded";
        lua_pop(main, 1);
        return message;
    }
    HostSide guard(*this);
    lua_rawgetp(main, LUA_REGISTRYINDEX, &kEnvKey);
    // Upvalue 1 of a main chunk is its _ENV; pointing it at the empty environment routes every
    // global access through the store.
    lua_setupvalue(main, -2, 1);
    // The function moves to the new thread, ready for lua_resume. The registry reference keeps the
    // thread alive, and the pop drops the thread's copy on main.
    thread = lua_newthread(main);
    lua_pushvalue(main, -2);
    lua_xmove(main, thread, 1);
    luaL_ref(main, LUA_REGISTRYINDEX);  // keeps the thread alive
    lua_pop(main, 1);
    // Calls too: a library function looping in C calls back (metamethods, comparisons), and only a
    // call hook sees that.
    lua_sethook(thread, &LuaSandbox::hook, LUA_MASKCOUNT | LUA_MASKLINE | LUA_MASKCALL, kHookInterval);
    return std::nullopt;
}

void LuaSandbox::hook(lua_State *l, lua_Debug *ar)
{
    LuaSandbox &self = of(l);
    if (ar->event == LUA_HOOKCALL || ar->event == LUA_HOOKTAILCALL) {
        // Call events check only time, since such calls may sit inside a C loop that never reaches
        // a count event.
        if (std::chrono::steady_clock::now() - self.resumed_at > self.limits.call_time) {
            luaL_error(l, "call stopped: the program step ran out of time");
        }
        return;
    }
    if (ar->event == LUA_HOOKCOUNT) {
        // Counted in whole intervals, so a resume may run up to 999 instructions past the budget.
        self.executed += kHookInterval;
        if (self.executed < self.limits.instructions_per_resume &&
            std::chrono::steady_clock::now() - self.resumed_at < self.limits.time_per_resume) {
            return;
        }
        // The thread is suspended and resume reports Suspended; the next resume restarts both
        // budgets.
        if (lua_isyieldable(l)) {
            lua_yield(l, 0);
            return;
        }
        // Otherwise the call gets ten budgets counted from the same resume; for example, at
        // 1,000,000 instructions per resume it is stopped at 10,000,000.
        if (self.executed >= kUnyieldableBudgets * self.limits.instructions_per_resume ||
            std::chrono::steady_clock::now() - self.resumed_at >=
                kUnyieldableBudgets * self.limits.time_per_resume) {
            luaL_error(l, "instruction budget exceeded inside a call that cannot be paused");
        }
        return;
    }
    // A line the handler accepts suspends the thread, except where yielding is impossible.
    if (ar->event == LUA_HOOKLINE && self.line_handler && self.line_handler(ar->currentline) &&
        lua_isyieldable(l)) {
        lua_yield(l, 0);
    }
}

LuaSandbox::Outcome LuaSandbox::resume(std::string &error)
{
    if (!thread) {
        error = "no program loaded";
        return Outcome::Failed;
    }
    executed = 0;
    resumed_at = std::chrono::steady_clock::now();
    int results = 0;
    // No arguments are passed, and any yielded values are dropped.
    const int status = lua_resume(thread, main, 0, &results);
    if (status == LUA_YIELD) {
        lua_pop(thread, results);
        return Outcome::Suspended;
    }
    if (status == LUA_OK) {
        return Outcome::Finished;
    }
    // An error object that is not a string, such as a table given to error, is described by its
    // type.
    if (lua_type(thread, -1) == LUA_TSTRING) {
        error = lua_tostring(thread, -1);
    } else {
        error = std::string("error object is a ") + luaL_typename(thread, -1) + " value";
    }
    return Outcome::Failed;
}

std::string LuaSandbox::valueText(int index)
{
    index = lua_absindex(main, index);
    switch (lua_type(main, index)) {
        case LUA_TNIL:
            return "nil";
        case LUA_TBOOLEAN:
            return lua_toboolean(main, index) ? "true" : "false";
        case LUA_TNUMBER:
        case LUA_TSTRING: {
            lua_pushvalue(main, index);  // tostring converts numbers in place: work on a copy
            std::size_t length = 0;
            const char *text = lua_tolstring(main, -1, &length);
            std::string value(text, std::min(length, kMaxValueText));
            lua_pop(main, 1);
            return value;
        }
        case LUA_TTABLE: {
            // Raw length and raw reads run no metamethods, so a report cannot run program code.
            const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(main, index));
            if (count == 0 || count > kMaxListedItems) {
                return "table";
            }
            std::string list = "{";
            for (lua_Integer i = 1; i <= count; ++i) {
                lua_rawgeti(main, index, i);
                // Only numbers and booleans are shown by value; other items show their type name,
                // giving one level, such as {1, true, string, table}.
                const bool scalar = lua_type(main, -1) == LUA_TNUMBER || lua_type(main, -1) == LUA_TBOOLEAN;
                list += (i > 1 ? ", " : "") + (scalar ? valueText(-1) : std::string(luaL_typename(main, -1)));
                lua_pop(main, 1);
            }
            return list + "}";
        }
        default:
            return luaL_typename(main, index);
    }
}

// Reports pairs in assignment order, reading each value raw from the store. Functions leave the
// queue unreported and do not count toward max. Taken names leave assigned_set, so a later
// assignment queues them again.
std::vector<std::pair<std::string, std::string>> LuaSandbox::takeAssignedGlobals(std::size_t max)
{
    std::vector<std::pair<std::string, std::string>> values;
    HostSide guard(*this);
    lua_rawgetp(main, LUA_REGISTRYINDEX, &kStoreKey);
    std::size_t taken = 0;
    for (; taken < assigned.size() && values.size() < max; ++taken) {
        const std::string &name = assigned[taken];
        lua_pushlstring(main, name.data(), name.size());
        lua_rawget(main, -2);
        if (lua_type(main, -1) != LUA_TFUNCTION) {
            values.emplace_back(name, valueText(-1));
        }
        lua_pop(main, 1);
        assigned_set.erase(name);
    }
    // Only names actually taken are erased; the rest stay queued, in order.
    assigned.erase(assigned.begin(), assigned.begin() + static_cast<std::ptrdiff_t>(taken));
    lua_pop(main, 1);
    return values;
}

}  // namespace temla::korvu_sim::program
