#include "profile/ProfileFile.h"

#include "base/WholeFile.h"
#include "profile/Win1251.h"

#include <QDir>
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

bool ReadCurrentProfile(const NativePath& path, TProfileRec& rec, FileId& file)
{
    RegularFile f;
    if (f.open(path))
        return false;
    QByteArray bytes;
    bytes.reserve(sizeof(TProfileRec));  // read into as it is, never zeroed
    if (f.read(sizeof(TProfileRec), bytes) || bytes.size() < qsizetype(sizeof(TProfileRec)))
        return false;
    std::memcpy(&rec, bytes.constData(), sizeof rec);
    if (!HasSignature(rec.Signature) || (rec.Version != 2 && rec.Version != 3))
        return false;
    file = f.id();
    return true;
}

ProfileReadResult ReadProfileFile(const NativePath& path)
{
    ProfileReadResult r;
    RegularFile f;
    if (const auto why = f.open(path)) {
        r.systemReason = *why;
        r.error = Error{QStringLiteral("Не удается открыть файл \"%1\": %2.").arg(ShownPath(path), *why),
                        Error::CannotOpen};
        return r;
    }
    // Never more than one record: the file may be of any size.
    QByteArray bytes;
    if (const auto why = f.read(sizeof(TProfileRec), bytes)) {
        r.systemReason = *why;
        r.error = Error{kMsgLoadError, Error::TooShort};
        return r;
    }
    r = ParseProfile(bytes.constData(), bytes.size());
    r.size = std::max<qint64>(f.size(), bytes.size());
    r.file = f.id();
    return r;
}

QByteArray ProfileBytes(const TProfileRec& rec) { return QByteArray(reinterpret_cast<const char*>(&rec), sizeof rec); }

ProfileReadResult ReadProfileFile(const QString& path) { return ReadProfileFile(NativePathOf(path)); }

QString ShownPath(const NativePath& path)
{
#ifdef _WIN32
    return QDir::toNativeSeparators(QString::fromStdWString(path.native()));
#else
    const std::string& bytes = path.native();
    if (QByteArrayView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    QString out;
    for (size_t at = 0; at <= bytes.size();) {
        const size_t slash = std::min(bytes.find('/', at), bytes.size());
        const QByteArrayView part(bytes.data() + at, qsizetype(slash - at));
        out += part.isValidUtf8() ? QString::fromUtf8(part) : FromWin1251(part);
        if (slash < bytes.size())
            out += u'/';
        at = slash + 1;
    }
    return out;
#endif
}

std::optional<Error> WriteProfileFile(const QString& path, const TProfileRec& rec)
{
    return WriteWholeFile(path, ProfileBytes(rec));
}
