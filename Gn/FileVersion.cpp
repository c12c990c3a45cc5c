#include "FileVersion.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>

QString GetFileVersionStr(const QString& path)
{
    const std::wstring file = path.toStdWString();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0)
        return {};
    std::vector<unsigned char> buffer(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, buffer.data()))
        return {};
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(buffer.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length)
        || length < sizeof(Translation))
        return {};
    // Language first, then code page: 041904E3 for Russian, 1251.
    const QString hex = QStringLiteral("%1%2")
                            .arg(translation->language, 4, 16, QLatin1Char('0'))
                            .arg(translation->codePage, 4, 16, QLatin1Char('0'))
                            .toUpper();
    const QString query = QStringLiteral("\\StringFileInfo\\") + hex + QStringLiteral("\\FileVersion");
    wchar_t* value = nullptr;
    if (!VerQueryValueW(buffer.data(), reinterpret_cast<const wchar_t*>(query.utf16()),
                        reinterpret_cast<void**>(&value), &length)
        || value == nullptr)
        return {};
    return QString::fromWCharArray(value);
}

#else
#include "Version.h"

QString GetFileVersionStr(const QString&)
{
    return QStringLiteral(ORGLIST_VERSION);
}
#endif
