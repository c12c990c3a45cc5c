// The zip container through zlib's minizip, over a buffer in memory.
#include "report/xlsx/Package.h"

#include "report/Owned.h"
#include "report/xlsx/Limits.h"

#include <QIODevice>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace xlsx {

namespace {

const QString kMsgDamaged = QStringLiteral("повреждённый архив");
const QString kMsgCannotPack = QStringLiteral("не удалось собрать архив");
const QString kMsgCannotAdd = QStringLiteral("не удалось добавить в архив часть «%1»");

constexpr uLong kMaxNameSize = 4096;
// Parts are inflated in pieces of this size: what a header claims is never allocated
// before it is there, and a part stops growing the moment it passes its limit.
constexpr qsizetype kPieceSize = 1 << 20;

// ------------------------------------------------------------ a buffer as a file

// Reads `data`, or writes into `out` or `device`, at `pos`.
struct Stream {
    const char* data = nullptr;
    ZPOS64_T size = 0;
    QByteArray* out = nullptr;
    ZPOS64_T pos = 0;
    QIODevice* device = nullptr;
};

voidpf ZCALLBACK openStream(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK readStream(voidpf, voidpf stream, void* buf, uLong n)
{
    auto* s = static_cast<Stream*>(stream);
    const ZPOS64_T got = s->pos >= s->size ? 0 : std::min<ZPOS64_T>(n, s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, size_t(got));
    s->pos += got;
    return uLong(got);
}

uLong ZCALLBACK writeStream(voidpf, voidpf stream, const void* buf, uLong n)
{
    auto* s = static_cast<Stream*>(stream);
    if (s->device)
        return s->device->write(static_cast<const char*>(buf), qint64(n)) == qint64(n) ? n : 0;
    if (!s->out)
        return 0;
    const auto end = qsizetype(s->pos + n);
    if (end > s->out->size())
        s->out->resize(end);
    std::memcpy(s->out->data() + s->pos, buf, n);
    s->pos += n;
    return n;
}

ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf stream)
{
    auto* s = static_cast<Stream*>(stream);
    return s->device ? ZPOS64_T(s->device->pos()) : s->pos;
}

long ZCALLBACK seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<Stream*>(stream);
    if (s->device) {
        const qint64 base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                            : origin == ZLIB_FILEFUNC_SEEK_CUR ? s->device->pos()
                                                               : s->device->size();
        return s->device->seek(base + qint64(offset)) ? 0 : -1;
    }
    const ZPOS64_T size = s->out ? ZPOS64_T(s->out->size()) : s->size;
    const ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? s->pos : size;
    if (offset > size || base + offset > size)
        return -1;
    s->pos = base + offset;
    return 0;
}

int ZCALLBACK closeStream(voidpf, voidpf) { return 0; }
int ZCALLBACK streamError(voidpf, voidpf) { return 0; }

zlib_filefunc64_def streamFunctions(Stream& s)
{
    return zlib_filefunc64_def{openStream, readStream,  writeStream, tellStream,
                               seekStream, closeStream, streamError, &s};
}

bool isAscii(const QByteArray& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// ------------------------------------------------------------ reading

namespace {

// The zip entry the reader stands on, added to `parts` unless it is a folder;
// `total` counts the bytes of the package inflated so far.
std::optional<Error> ReadEntry(unzFile uf, qsizetype& total, std::vector<Part>& parts)
{
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename > kMaxNameSize)
        return Error{kMsgDamaged};
    QByteArray rawName(qsizetype(info.size_filename), '\0');
    if (unzGetCurrentFileInfo64(uf, &info, rawName.data(), uLong(rawName.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return Error{kMsgDamaged};
    QString name = QString::fromUtf8(rawName);
    if (name.endsWith(QLatin1Char('/')))
        return std::nullopt;  // folder entry
    const auto maxPart = qsizetype(MaxOf(Limit::PartBytes));
    const auto tooLarge = [&](Limit l) { return Error{QStringLiteral("%1 (часть «%2»)").arg(LimitMessage(l), name)}; };
    if (info.uncompressed_size > ZPOS64_T(maxPart))
        return tooLarge(Limit::PartBytes);
    if (unzOpenCurrentFile(uf) != UNZ_OK)
        return Error{QStringLiteral("часть «%1» не читается").arg(name)};
    // Inflated piece by piece, and never a byte past what the header says or the limit:
    // one more byte shows a part longer than declared.
    const qsizetype declared = qsizetype(info.uncompressed_size);
    QByteArray data;
    int got = 0;
    do {
        const qsizetype room = std::min(kPieceSize, declared + 1 - data.size());
        const qsizetype was = data.size();
        data.resize(was + room);
        got = unzReadCurrentFile(uf, data.data() + was, unsigned(room));
        data.resize(was + std::max(got, 0));
    } while (got > 0 && data.size() <= declared && total + data.size() <= MaxOf(Limit::PackageBytes));
    total += data.size();
    // Closing checks the part's checksum, once it has been read to its end.
    const bool intact = unzCloseCurrentFile(uf) == UNZ_OK;
    if (data.size() > maxPart || total > MaxOf(Limit::PackageBytes))
        return tooLarge(data.size() > maxPart ? Limit::PartBytes : Limit::PackageBytes);
    if (got < 0 || ZPOS64_T(data.size()) != info.uncompressed_size || !intact)
        return Error{QStringLiteral("часть «%1» повреждена").arg(name)};
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    parts.push_back({name, std::move(data)});
    return std::nullopt;
}

}  // namespace

std::optional<Error> ReadPackage(const QByteArray& bytes, std::vector<Part>& parts)
{
    Stream in{bytes.constData(), ZPOS64_T(bytes.size())};
    zlib_filefunc64_def io = streamFunctions(in);
    const OwnedWith<void, unzClose> archive(unzOpen2_64("package", &io));
    unzFile uf = archive.get();
    if (!uf)
        return Error{QStringLiteral("файл не является архивом OOXML (zip)")};
    unz_global_info64 global;
    if (unzGetGlobalInfo64(uf, &global) != UNZ_OK)
        return Error{kMsgDamaged};
    if (global.number_entry > ZPOS64_T(MaxOf(Limit::Parts)))
        return Error{LimitMessage(Limit::Parts)};
    qsizetype total = 0;
    for (int at = unzGoToFirstFile(uf); at == UNZ_OK; at = unzGoToNextFile(uf))
        if (auto failure = ReadEntry(uf, total, parts))
            return failure;
    return std::nullopt;
}

// ------------------------------------------------------------ writing

DeflatedPiece DeflatePiece(const QByteArray& plain, bool last, int level)
{
    DeflatedPiece out;
    out.size = plain.size();
    out.crc = crc32(0, reinterpret_cast<const Bytef*>(plain.constData()), uInt(plain.size()));
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    const OwnedWith<z_stream, deflateEnd> ending(&z);
    out.bytes.resize(qsizetype(deflateBound(&z, uLong(plain.size()))) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.bytes.data());
    z.avail_out = uInt(out.bytes.size());
    // A sync flush ends the piece at a byte, so that the next one can follow it.
    deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.bytes.resize(qsizetype(z.total_out));
    out.bytes.squeeze();  // pieces wait in order to be packed: only their own bytes
    return out;
}

namespace {

// Writes data in pieces: the writer takes at most 4 GiB at a time.
bool WriteInZip(zipFile zf, const QByteArray& data)
{
    bool ok = true;
    for (qsizetype at = 0; ok && at < data.size(); at += 1 << 30) {
        const auto n = unsigned(std::min<qsizetype>(data.size() - at, 1 << 30));
        ok = zipWriteInFileInZip(zf, data.constData() + at, n) == ZIP_OK;
    }
    return ok;
}

// One part: deflated here, or by the part itself, or made in pieces as it is written.
bool WritePart(zipFile zf, const Part& p)
{
    zip_fileinfo info{};
    // A fixed time (1 January 1980) keeps equal workbooks byte-equal.
    info.dosDate = ((1u << 5) | 1u) << 16;
    const QByteArray name = p.name.toUtf8();
    const uLong utf8Flag = isAscii(name) ? 0 : 1u << 11;
    // A part made in pieces has no size beforehand: the larger headers, in case.
    const int zip64 = p.pieces || p.deflated || ZPOS64_T(p.data.size()) >= 0xFFFFFFFFu ? 1 : 0;
    const int raw = p.deflated ? 1 : 0;
    if (zipOpenNewFileInZip4_64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, raw,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, utf8Flag,
                                zip64) != ZIP_OK)
        return false;
    bool written = true;
    if (p.deflated) {
        uLong crc = crc32(0, nullptr, 0);
        ZPOS64_T size = 0;
        written = p.deflated([&](const DeflatedPiece& piece) {
            crc = crc32_combine(crc, piece.crc, z_off_t(piece.size));  // a piece is far below 2 GiB
            size += ZPOS64_T(piece.size);
            return WriteInZip(zf, piece.bytes);
        });
        return zipCloseFileInZipRaw64(zf, size, crc) == ZIP_OK && written;
    }
    if (p.pieces) {
        QByteArray piece;
        for (bool more = true; written && more;) {
            piece.clear();
            more = p.pieces(piece);
            written = WriteInZip(zf, piece);
        }
    } else {
        written = WriteInZip(zf, p.data);
    }
    return zipCloseFileInZip(zf) == ZIP_OK && written;
}

std::optional<Error> WritePackage(const std::vector<Part>& parts, Stream& target)
{
    zlib_filefunc64_def io = streamFunctions(target);
    zipFile zf = zipOpen2_64("package", APPEND_STATUS_CREATE, nullptr, &io);
    if (!zf)
        return Error{kMsgCannotPack};
    std::optional<Error> failure;
    for (const Part& p : parts)
        if (!WritePart(zf, p)) {
            failure = Error{kMsgCannotAdd.arg(p.name)};
            break;
        }
    // Closing writes the directory: its outcome is the package's.
    if (zipClose(zf, nullptr) != ZIP_OK && !failure)
        failure = Error{kMsgCannotPack};
    return failure;
}

}  // namespace

std::optional<Error> WritePackage(const std::vector<Part>& parts, QByteArray& out)
{
    QByteArray buffer;
    Stream target;
    target.out = &buffer;
    auto failure = WritePackage(parts, target);
    if (!failure)
        out = std::move(buffer);
    return failure;
}

std::optional<Error> WritePackage(const std::vector<Part>& parts, QIODevice& out)
{
    Stream target;
    target.device = &out;
    return WritePackage(parts, target);
}

}  // namespace xlsx
