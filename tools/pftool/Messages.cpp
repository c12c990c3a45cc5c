#include "Messages.h"

#include <cstdio>

QString ReadFailureReason(const ProfileReadResult& r)
{
    switch (r.code()) {
    case Error::Ok:
        return {};
    case Error::Failed:
        return r.message();
    case Error::CannotOpen:
        return r.systemReason;
    case Error::TooShort:
        if (!r.systemReason.isEmpty())
            return QStringLiteral("не удается прочитать файл: %1").arg(r.systemReason);
        return QStringLiteral("файл слишком короткий (%1 байт; профиль занимает %2 байта, "
                              "профиль прежнего формата — %3): это не профиль ОРГЛИСТ")
            .arg(r.size)
            .arg(sizeof(TProfileRec))
            .arg(sizeof(TProfileRecOld));
    case Error::NotProfile:
        return QStringLiteral("нет подписи «ОРГЛИСТ»: файл не является профилем ОРГЛИСТ");
    case Error::BadVersion:
        return QStringLiteral("неверная версия файла: %1 (читаются версии 2 и 3)").arg(r.version());
    }
    return {};
}

void PrintError(const QString& text)
{
    std::fprintf(stderr, "pftool: %s\n", qUtf8Printable(text));
}

void PrintProblem(const QString& file, const QString& reason)
{
    PrintError(file + QStringLiteral(": ") + reason);
}

int UsageError(const char* command, const QString& message)
{
    std::fprintf(stderr, "pftool: %s: %s\nСправка: pftool %s --help\n", command, qUtf8Printable(message), command);
    return kExitUsage;
}
