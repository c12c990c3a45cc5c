// Prints the FileVersion of the file named on the command line, or of this
// program itself, as UTF-8; an empty line when there is none.
#include "base/FileVersionWin.h"

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    std::wstring path;
    if (argc > 1) {
        path = argv[1];
    } else {
        wchar_t self[MAX_PATH];
        const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
        path.assign(self, n);
    }
    const std::wstring version = FileVersionOf(path);
    std::string out;
    if (!version.empty()) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, version.data(), int(version.size()), nullptr, 0, nullptr,
                                             nullptr);
        out.resize(size);
        WideCharToMultiByte(CP_UTF8, 0, version.data(), int(version.size()), out.data(), size, nullptr, nullptr);
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
