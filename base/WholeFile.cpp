#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

std::optional<Error> WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    return WriteWholeFile(path, [&](const std::function<bool(const QByteArray&)>& write) { return write(bytes); });
}

std::optional<Error> WriteWholeFile(const QString& path, const Producer& produce)
{
    const auto failed = [&path](const QString& why) { return Error{kMsgCannotWrite.arg(path, why)}; };
    const QFileInfo info(path);
    if (info.exists()) {
        // The rename below would replace a folder's entry of any kind, and a read-only file.
        if (!info.isFile())
            return failed(QStringLiteral("это не обычный файл."));
        QFile probe(path);
        if (!probe.open(QIODevice::ReadWrite))
            return failed(probe.errorString());
    }
    QSaveFile f(path);
    // Unbuffered: a write that fails (a full disk) fails at write(); a failed flush
    // inside commit() would go unnoticed and an empty file replace the old one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(f.errorString());
    if (!produce([&f](const QByteArray& piece) { return f.write(piece) == piece.size(); })) {
        const QString why = f.errorString();
        f.cancelWriting();
        return failed(why);
    }
    if (!f.commit())
        return failed(f.errorString());
    return std::nullopt;
}
