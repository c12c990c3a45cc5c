#include "profile/LoadCommand.h"

#include <QDir>
#include <QFileInfo>

std::optional<ProfileReadResult> RunLoadCommand(UserDialogs& dialogs)
{
    const auto path = dialogs.chooseFileToOpen(QStringLiteral("Загрузка данных ОРГЛИСТ"), QStringLiteral("ОРГЛИСТ"),
                                               QStringLiteral("*.pf"), QDir::currentPath());
    if (!path)
        return std::nullopt;
    return LoadChosenFile(dialogs, *path);
}

std::optional<ProfileReadResult> LoadChosenFile(UserDialogs& dialogs, const QString& path)
{
    // Made absolute before the current directory moves.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDir::setCurrent(QFileInfo(absolute).absolutePath());

    ProfileReadResult r = ReadProfileFile(absolute);
    if (r.code() == Error::CannotOpen) {
        dialogs.error(r.message());
        return std::nullopt;
    }
    if (!r.ok()) {
        dialogs.message(r.message());
        return std::nullopt;
    }
    return r;
}
