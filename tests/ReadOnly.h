#pragma once

#ifndef _WIN32
#include <unistd.h>
#endif

// Whether a read-only file refuses this process's writes: root writes them anyway;
// on Windows the read-only attribute holds for everyone.
inline bool ReadOnlyHolds()
{
#ifdef _WIN32
    return true;
#else
    return geteuid() != 0;
#endif
}
