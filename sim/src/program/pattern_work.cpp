#include "pattern_work.h"

#include <algorithm>
#include <cctype>

namespace temla::korvu_sim::program
{
namespace
{

constexpr char kEscape = '%';

// Where the single-character class starting at i ends; the pattern's length when it is malformed
// (the matcher reports that itself).
std::size_t classEnd(std::string_view p, std::size_t i)
{
    if (p[i] == kEscape) {
        return std::min(i + 2, p.size());
    }
    if (p[i] != '[') {
        return i + 1;
    }
    std::size_t j = i + 1;
    if (j < p.size() && p[j] == '^') {
        ++j;
    }
    do {  // the first character of a set may be ']'
        if (j >= p.size()) {
            return p.size();
        }
        if (p[j++] == kEscape && j < p.size()) {
            ++j;
        }
    } while (j < p.size() && p[j] != ']');
    return j < p.size() ? j + 1 : p.size();
}

// The named classes %a, %c, ... with the character tests that define them.
struct NamedClass {
    char name;
    int (*test)(int);
};
constexpr NamedClass kNamedClasses[] = {
    {'a', [](int c) { return std::isalpha(c); }}, {'c', [](int c) { return std::iscntrl(c); }},
    {'d', [](int c) { return std::isdigit(c); }}, {'g', [](int c) { return std::isgraph(c); }},
    {'l', [](int c) { return std::islower(c); }}, {'p', [](int c) { return std::ispunct(c); }},
    {'s', [](int c) { return std::isspace(c); }}, {'u', [](int c) { return std::isupper(c); }},
    {'w', [](int c) { return std::isalnum(c); }}, {'x', [](int c) { return std::isxdigit(c); }},
};

// %a, %d, ... and their complements in upper case; any other escaped character stands for itself.
bool classMatches(unsigned char c, unsigned char name)
{
    const int lower = std::tolower(name);
    for (const auto &named : kNamedClasses) {
        if (named.name == lower) {
            const bool matches = named.test(c) != 0;
            return std::isupper(name) ? !matches : matches;
        }
    }
    return name == c;
}

// A set's inside (between '[' and the closing ']'): characters, ranges a-z, classes, '^' first.
bool setMatches(unsigned char c, std::string_view set)
{
    bool wanted = true;
    std::size_t i = 0;
    if (!set.empty() && set[0] == '^') {
        wanted = false;
        i = 1;
    }
    for (; i < set.size(); ++i) {
        const auto first = static_cast<unsigned char>(set[i]);
        if (first == kEscape && i + 1 < set.size()) {
            ++i;
            if (classMatches(c, static_cast<unsigned char>(set[i]))) {
                return wanted;
            }
        } else if (i + 2 < set.size() && set[i + 1] == '-') {
            i += 2;
            if (first <= c && c <= static_cast<unsigned char>(set[i])) {
                return wanted;
            }
        } else if (first == c) {
            return wanted;
        }
    }
    return !wanted;
}

// The single-character class item (".", "%a", "[a-z]", "x") matches c.
bool itemMatches(unsigned char c, std::string_view item)
{
    switch (item[0]) {
        case '.':
            return true;
        case kEscape:
            return item.size() > 1 && classMatches(c, static_cast<unsigned char>(item[1]));
        case '[':
            return item.size() > 2 && setMatches(c, item.substr(1, item.size() - 2));
        default:
            return static_cast<unsigned char>(item[0]) == c;
    }
}

enum class ItemKind { Repeated, Optional, Scanning };

// Calls visit(kind, single-character class) for each item of the pattern from i that can make the
// matcher try more than one way; fixed items and captures need no visit.
template <typename Visit>
void forEachVariableItem(std::string_view p, std::size_t i, Visit &&visit)
{
    while (i < p.size()) {
        const char c = p[i];
        const char next = i + 1 < p.size() ? p[i + 1] : '\0';
        if (c == '(' || c == ')') {
            ++i;
        } else if (c == kEscape && next == 'b') {
            visit(ItemKind::Scanning, p.substr(i, 2));
            i += 4;
        } else if (c == kEscape && next == 'f') {
            i = i + 2 < p.size() ? classEnd(p, i + 2) : p.size();
        } else if (c == kEscape && next >= '0' && next <= '9') {
            visit(ItemKind::Scanning, p.substr(i, 2));
            i += 2;
        } else {
            const std::size_t end = classEnd(p, i);
            const char quantifier = end < p.size() ? p[end] : '\0';
            if (quantifier == '*' || quantifier == '+' || quantifier == '-') {
                visit(ItemKind::Repeated, p.substr(i, end - i));
                i = end + 1;
            } else if (quantifier == '?') {
                visit(ItemKind::Optional, p.substr(i, end - i));
                i = end + 1;
            } else {
                i = end;
            }
        }
    }
}

std::size_t longestRun(std::string_view subject, std::string_view item)
{
    if (item == ".") {
        return subject.size();
    }
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const char c : subject) {
        run = itemMatches(static_cast<unsigned char>(c), item) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

std::int64_t patternWork(std::string_view pattern, std::string_view subject, bool may_anchor,
                         std::int64_t max_work)
{
    const bool anchored = may_anchor && !pattern.empty() && pattern[0] == '^';
    const auto limit = static_cast<double>(max_work);
    const auto n = static_cast<double>(subject.size());
    // Every path through the pattern visits each item once.
    double work = (anchored ? 1.0 : n + 1.0) * static_cast<double>(pattern.size() + 1);
    double measuring = 0.0;  // finding the runs is work too
    bool scans = false;
    forEachVariableItem(pattern, anchored ? 1 : 0, [&](ItemKind kind, std::string_view item) {
        if (work > limit || measuring > limit) {
            return;
        }
        if (kind == ItemKind::Repeated) {
            measuring += n;
            work *= static_cast<double>(longestRun(subject, item) + 1);
        } else if (kind == ItemKind::Optional) {
            work *= 2.0;
        } else {
            scans = true;
        }
    });
    if (scans) {
        work *= n + 1.0;
    }
    return work > limit || measuring > limit ? max_work + 1 : static_cast<std::int64_t>(work);
}

}  // namespace temla::korvu_sim::program
