// window_first: the program's start as a user meets it, up to the main window's first
// frame (see FirstFrame.h); the same steps as orglist's own main.
#include "Gn/TFrmGn.h"
#include "bench/start/FirstFrame.h"
#include "report/Report.h"
#include "tests/UsersLocale.h"
#include "widgets/Translations.h"

#include <QDir>

int main(int argc, char** argv)
{
    UseUsersLocale();
    QApplication app(argc, argv);
    InstallRussianTranslations();
    TFrmGn window;
    // orglist's own folder, whose template the warm-up prints (this one is in bench/).
    window.ProgramFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(".."));
    FirstFrame frame(window);
    window.show();
    // With ORGLIST_NO_WARM_UP set, without the warm-up: what the window itself costs.
    if (!qEnvironmentVariableIsSet("ORGLIST_NO_WARM_UP"))
        QTimer::singleShot(kReportWarmUpMs, &window, [&window] { WarmUpReport(window.ProgramFolder); });
    return app.exec();
}
