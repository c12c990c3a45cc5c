// The main of every test executable: an application object as the programs have
// (QApplication for widget tests), in the users' locale.
#include "tests/UsersLocale.h"

#include <gtest/gtest.h>

#ifdef ORGLIST_TEST_GUI
#include <QApplication>
#include <QTimer>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    UseUsersLocale();
    // Also when run by hand, outside CTest.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Another screen for a run (its size and scale); wine keeps QT_* from the tests.
    if (qEnvironmentVariableIsSet("ORGLIST_TEST_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qgetenv("ORGLIST_TEST_PLATFORM"));
    TestApplication app(argc, argv);
#if defined(ORGLIST_TEST_GUI) && defined(Q_OS_WIN)
    // Qt's offscreen platform on Windows (wine without a display) can miss the wake-up of
    // a dialog's loop that was told to end, and sleeps until the next message comes; a
    // real screen always brings one. A steady timer brings one here.
    QTimer heartbeat;
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        QObject::connect(&heartbeat, &QTimer::timeout, [] {});
        heartbeat.start(50);
    }
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
