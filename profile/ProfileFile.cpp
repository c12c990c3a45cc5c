#include "ProfileFile.h"

#include "Win1251.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

template <class Rec>
void Check(ProfileReadResult& r, const Rec& rec)
{
    if (!HasSignature(rec.Signature))
        r.error = Error{kMsgNotProfile, Error::NotProfile};
    else if (rec.Version != 2 && rec.Version != 3)
        r.error = Error{kMsgBadVersion, Error::BadVersion};
    else
        r.error.reset();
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
        r.error = Error{kMsgLoadError, Error::TooShort};
    }
    return r;
}

ProfileReadResult ReadProfileFile(const QString& path)
{
    QFile f(path);
    if (QFileInfo(path).isDir()) {
        ProfileReadResult r;
        r.error = Error{QStringLiteral("Не удается открыть файл \"%1\": это папка.").arg(QDir::toNativeSeparators(path)), Error::CannotOpen};
        return r;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        ProfileReadResult r;
        r.error = Error{QStringLiteral("Не удается открыть файл \"%1\". %2").arg(QDir::toNativeSeparators(path), f.errorString()), Error::CannotOpen};
        return r;
    }
    // Never more than one record: the file may be of any size.
    const QByteArray bytes = f.read(sizeof(TProfileRec));
    if (f.error() != QFileDevice::NoError) {
        ProfileReadResult r;
        r.error = Error{kMsgLoadError, Error::TooShort};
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
