#include "ProfileFile.h"

#include "Win1251.h"
#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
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

std::optional<Error> WriteProfileFile(const QString& path, const TProfileRec& rec)
{
    return WriteWholeFile(path, QByteArray::fromRawData(reinterpret_cast<const char*>(&rec), sizeof rec));
}
