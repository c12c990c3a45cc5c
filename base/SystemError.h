#pragma once
// Why a call into the operating system failed, in Russian. The system's own texts
// come in the language of its settings (English under C, in pftool, in a service),
// so every reason a user can meet with files is named here once.

#include <QString>

// The reason for an errno value ("на диске нет места" for ENOSPC); an unknown one
// is "системная ошибка N".
QString SystemErrorText(int errnoValue);

#ifdef _WIN32
// The same for a Win32 error code (GetLastError).
QString WindowsErrorText(unsigned long code);
#endif

// The reason for the last failed call: errno, or GetLastError on Windows.
QString LastSystemErrorText();
