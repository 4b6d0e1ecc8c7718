#pragma once

#include <cstddef>

// Cache hints for work done in batches: asking early for the lines of many independent items lets their misses
// overlap, where touching the items one after the other waits for each miss in turn. A hint never faults and
// never changes a result; where the compiler has none it does nothing.
namespace CachePrefetch {

enum class Use { Read, Write };

template<Use use>
inline void line(const void *p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p, use == Use::Write ? 1 : 0, 3);
#else
    (void)p;
#endif
}

// Every cache line of [p, p + bytes).
template<Use use>
inline void range(const void *p, std::size_t bytes)
{
    constexpr std::size_t kLine = 64;
    const char *c = static_cast<const char *>(p);
    for (std::size_t off = 0; off < bytes; off += kLine)
        line<use>(c + off);
    if (bytes)
        line<use>(c + bytes - 1);
}

inline void forRead(const void *p)
{
    line<Use::Read>(p);
}

inline void forWrite(const void *p)
{
    line<Use::Write>(p);
}

} // namespace CachePrefetch
