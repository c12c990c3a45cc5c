#pragma once
// The Win32 half of GetFileVersionStr, free of Qt so that it also builds and runs
// on its own (the Windows check builds it with mingw-w64 into a small probe).
#ifdef _WIN32
#include <string>

// The "FileVersion" string of the first translation in the file's version
// resource, or empty when the file has no resource or no such entry.
std::wstring FileVersionOf(const std::wstring& path);
#endif
