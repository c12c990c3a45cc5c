#pragma once
// Russian regional settings, as every user of the program has them. Test and
// screenshot programs call this before they create their application object
// (the bench scripts set the same), which hands the environment's locale to the
// C library (setlocale(LC_ALL, "")): code that reads or writes numbers with the
// C library's locale-dependent calls then fails there as it would for users.
#include <QByteArray>
#include <clocale>

inline void UseUsersLocale()
{
    qputenv("LC_ALL", QByteArrayLiteral("ru_RU.UTF-8"));
    qputenv("LANG", QByteArrayLiteral("ru_RU.UTF-8"));
#ifdef _WIN32
    // Qt hands the locale to the C library only on Unix; on Windows the user's regional
    // settings (Russian) are taken so.
    std::setlocale(LC_ALL, "");
#endif
}

// The application object of a program without a main of its own (a fuzz target):
// made once, in the users' locale, and never destroyed, since destroying it from
// exit handlers, after Qt's own globals, would crash.
template <class App>
App& UsersApplication(const char* name)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static App* app = (UseUsersLocale(), new App(argc, argv));
    return *app;
}
