#include "base/FileVersionWin.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#include <vector>

std::wstring FileVersionOf(const std::wstring& path)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return {};
    std::vector<unsigned char> buffer(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, buffer.data()))
        return {};

    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* found = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(buffer.data(), L"\\VarFileInfo\\Translation", &found, &length) || found == nullptr ||
        length < sizeof(Translation))
        return {};
    const auto* translation = static_cast<const Translation*>(found);

    // Language first, then code page: 041904E3 for Russian, 1251.
    wchar_t query[64];
    std::swprintf(query, sizeof query / sizeof query[0], L"\\StringFileInfo\\%04X%04X\\FileVersion",
                  unsigned(translation->language), unsigned(translation->codePage));
    found = nullptr;
    length = 0;
    if (!VerQueryValueW(buffer.data(), query, &found, &length) || found == nullptr)
        return {};
    // The length counts the terminating zero when there is one.
    const auto* text = static_cast<const wchar_t*>(found);
    std::wstring value(text, length);
    if (const auto zero = value.find(L'\0'); zero != std::wstring::npos)
        value.resize(zero);
    return value;
}
#endif
