#pragma once
// What the process holds now: resident pages and the heap in use, from
// /proc/self/status and glibc's allocator.

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>

struct ProcessMemory {
    long rssKb = 0;   // VmRSS
    long heapKb = 0;  // handed out by malloc and not yet freed

    static ProcessMemory now()
    {
        ProcessMemory m;
        if (FILE* f = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::strncmp(line, "VmRSS:", 6) == 0)
                    m.rssKb = std::strtol(line + 6, nullptr, 10);
            std::fclose(f);
        }
        const struct mallinfo2 mi = mallinfo2();
        m.heapKb = long((mi.uordblks + mi.hblkhd) / 1024);
        return m;
    }

    // "RSS KB, its growth since `base`, heap KB, its growth"
    std::string row(const ProcessMemory& base) const
    {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%8ld %+7ld %8ld %+7ld", rssKb, rssKb - base.rssKb, heapKb,
                      heapKb - base.heapKb);
        return buf;
    }
    static constexpr const char* kHeader = "  RSS KB  growth  heap KB  growth";
};
