#pragma once

#include <cstddef>

namespace bench_support
{

/// Heap allocations made through operator new in this process so far. A program that links the
/// counted_allocations library has operator new replaced by one that counts.
std::size_t allocationCount();

}  // namespace bench_support
