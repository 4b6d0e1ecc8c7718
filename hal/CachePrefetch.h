#pragma once

// Cache hints for work done in batches: asking early for the lines of many independent items lets their misses
// overlap, where touching the items one after the other waits for each miss in turn. A hint never faults and
// never changes a result; where the compiler has none it does nothing.
namespace CachePrefetch {

inline void forRead(const void *p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p, 0, 3);
#else
    (void)p;
#endif
}

inline void forWrite(const void *p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p, 1, 3);
#else
    (void)p;
#endif
}

// Every cache line of [p, p + bytes).
inline void rangeForWrite(const void *p, unsigned bytes)
{
    constexpr unsigned kLine = 64;
    const char *c = static_cast<const char *>(p);
    for (unsigned off = 0; off < bytes; off += kLine)
        forWrite(c + off);
    if (bytes)
        forWrite(c + bytes - 1);
}

} // namespace CachePrefetch
