#include "ProfileFile.h"

#include "Win1251.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

QString ProfileReadResult::message() const
{
    switch (status) {
    case Ok:
        return {};
    case OpenFailed:
        return systemError;
    case TooShort:
        return kMsgLoadError;
    case NotProfile:
        return kMsgNotProfile;
    case BadVersion:
        return kMsgBadVersion;
    }
    return {};
}

namespace {

template <class Rec>
void Check(ProfileReadResult& r, const Rec& rec)
{
    if (!HasSignature(rec.Signature))
        r.status = ProfileReadResult::NotProfile;
    else if (rec.Version != 2 && rec.Version != 3)
        r.status = ProfileReadResult::BadVersion;
    else
        r.status = ProfileReadResult::Ok;
}

}  // namespace

ProfileReadResult ParseProfile(const char* data, qint64 size)
{
    ProfileReadResult r;
    r.size = size;
    if (size >= qint64(sizeof(TProfileRec))) {
        r.layout = ProfileLayout::Current;
        std::memcpy(&r.rec, data, sizeof r.rec);
        Check(r, r.rec);
    } else if (size >= qint64(sizeof(TProfileRecOld))) {
        r.layout = ProfileLayout::Old;
        std::memcpy(&r.old, data, sizeof r.old);
        Check(r, r.old);
    } else {
        r.status = ProfileReadResult::TooShort;
    }
    return r;
}

ProfileReadResult ReadProfileFile(const QString& path)
{
    QFile f(path);
    if (QFileInfo(path).isDir()) {
        ProfileReadResult r;
        r.systemError = QStringLiteral("Не удается открыть файл \"%1\": это папка.").arg(path);
        return r;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        ProfileReadResult r;
        r.systemError = QStringLiteral("Не удается открыть файл \"%1\". %2").arg(path, f.errorString());
        return r;
    }
    // Never more than one record: the file may be of any size.
    const QByteArray bytes = f.read(sizeof(TProfileRec));
    if (f.error() != QFileDevice::NoError) {
        ProfileReadResult r;
        r.status = ProfileReadResult::TooShort;
        return r;
    }
    ProfileReadResult r = ParseProfile(bytes.constData(), bytes.size());
    r.size = std::max<qint64>(f.size(), bytes.size());
    return r;
}

std::optional<QString> WriteProfileFile(const QString& path, const TProfileRec& rec)
{
    const QString failed = QStringLiteral("Не удается записать файл \"%1\". %2");
    // A read-only profile stays read-only: the rename below would replace it.
    QFileInfo info(path);
    if (info.exists()) {
        QFile probe(path);
        // Only a regular file is replaced: never a folder, a device or a pipe.
        if (!info.isFile())
            return failed.arg(path, QStringLiteral("Это не обычный файл."));
        if (!probe.open(QIODevice::ReadWrite))
            return failed.arg(path, probe.errorString());
    }
    QSaveFile f(path);
    // Unbuffered: a write that fails (a full disk) fails at write(); a failed flush
    // inside commit() would go unnoticed and an empty file replace the old one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed.arg(path, f.errorString());
    const auto size = qint64(sizeof rec);
    if (f.write(reinterpret_cast<const char*>(&rec), size) != size) {
        const QString why = f.errorString();
        f.cancelWriting();
        return failed.arg(path, why);
    }
    if (!f.commit())
        return failed.arg(path, f.errorString());
    return std::nullopt;
}
