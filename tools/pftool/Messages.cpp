#include "Messages.h"

#include <cstdio>

QString ReadFailureReason(const ProfileReadResult& r)
{
    switch (r.status) {
    case ProfileReadResult::Ok:
        return {};
    case ProfileReadResult::OpenFailed:
        return r.systemError;
    case ProfileReadResult::TooShort:
        return QStringLiteral("файл слишком короткий (%1 байт; профиль занимает %2 байта, "
                              "профиль прежнего формата — %3): это не профиль ОРГЛИСТ")
            .arg(r.size)
            .arg(sizeof(TProfileRec))
            .arg(sizeof(TProfileRecOld));
    case ProfileReadResult::NotProfile:
        return QStringLiteral("нет подписи «ОРГЛИСТ»: файл не является профилем ОРГЛИСТ");
    case ProfileReadResult::BadVersion:
        return QStringLiteral("неверная версия файла: %1 (читаются версии 2 и 3)").arg(r.version());
    }
    return {};
}

void PrintProblem(const QString& file, const QString& reason)
{
    std::fprintf(stderr, "pftool: %s: %s\n", qUtf8Printable(file), qUtf8Printable(reason));
}

int UsageError(const QString& message)
{
    std::fprintf(stderr, "pftool: %s\nСправка: pftool --help\n", qUtf8Printable(message));
    return 2;
}
