#include "LoadCommand.h"

#include <QDir>
#include <QFileInfo>

std::optional<ProfileReadResult> RunLoadCommand(UserDialogs& dialogs)
{
    const auto path = dialogs.chooseFileToOpen(QStringLiteral("Загрузка данных ОРГЛИСТ"), QStringLiteral("ОРГЛИСТ"),
                                               QStringLiteral("*.pf"), QDir::currentPath());
    if (!path)
        return std::nullopt;
    QDir::setCurrent(QFileInfo(*path).absolutePath());

    ProfileReadResult r = ReadProfileFile(*path);
    if (r.status == ProfileReadResult::OpenFailed) {
        dialogs.error(r.message());
        return std::nullopt;
    }
    if (!r.ok()) {
        dialogs.message(r.message());
        return std::nullopt;
    }
    return r;
}
