#include "Package.h"

#include <zip.h>

namespace xlsx {

namespace {

// A workbook template is a few hundred kilobytes; this keeps a hostile archive
// from exhausting memory.
constexpr zip_uint64_t kMaxPartSize = 256u << 20;
constexpr zip_uint64_t kMaxTotalSize = 1024u << 20;
constexpr zip_int64_t kMaxParts = 100000;

QString ZipErrorText(zip_error_t* e)
{
    return QString::fromLocal8Bit(zip_error_strerror(e));
}

}  // namespace

std::optional<QString> ReadPackage(const QByteArray& bytes, std::vector<Part>& parts)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), bytes.size(), 0, &err);
    if (!src) {
        QString text = ZipErrorText(&err);
        zip_error_fini(&err);
        return text;
    }
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!za) {
        zip_source_free(src);
        zip_error_fini(&err);
        return QStringLiteral("файл не является архивом OOXML (zip)");
    }
    zip_error_fini(&err);

    std::optional<QString> failure;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    if (n > kMaxParts)
        failure = QStringLiteral("слишком много частей в архиве");
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; !failure && i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            failure = QStringLiteral("повреждённый архив");
            break;
        }
        QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')))
            continue;  // folder entry
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPartSize || (total += st.size) > kMaxTotalSize) {
            failure = QStringLiteral("часть «%1» слишком велика").arg(name);
            break;
        }
        zip_file_t* f = zip_fopen_index(za, i, 0);
        if (!f) {
            failure = QStringLiteral("часть «%1» не читается: %2").arg(name, QString::fromLocal8Bit(zip_strerror(za)));
            break;
        }
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_int64_t got = st.size ? zip_fread(f, data.data(), st.size) : 0;
        zip_fclose(f);
        if (got != zip_int64_t(st.size)) {
            failure = QStringLiteral("часть «%1» повреждена").arg(name);
            break;
        }
        if (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        parts.push_back({name, std::move(data)});
    }
    zip_discard(za);  // also frees the source
    return failure;
}

std::optional<QString> WritePackage(const std::vector<Part>& parts, QByteArray& out)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!target) {
        QString text = ZipErrorText(&err);
        zip_error_fini(&err);
        return text;
    }
    zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &err);
    if (!za) {
        QString text = ZipErrorText(&err);
        zip_source_free(target);
        zip_error_fini(&err);
        return text;
    }
    zip_error_fini(&err);
    zip_source_keep(target);

    std::optional<QString> failure;
    for (const Part& p : parts) {
        zip_source_t* s = zip_source_buffer(za, p.data.constData(), p.data.size(), 0);
        zip_int64_t idx = s ? zip_file_add(za, p.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (s)
                zip_source_free(s);
            failure = QString::fromLocal8Bit(zip_strerror(za));
            break;
        }
        zip_set_file_compression(za, idx, ZIP_CM_DEFLATE, 6);
        // A fixed time keeps equal workbooks byte-equal.
        zip_file_set_dostime(za, idx, 0, (1 << 5) | 1, 0);
    }
    if (failure) {
        zip_discard(za);
        zip_source_free(target);
        return failure;
    }
    if (zip_close(za) != 0) {
        failure = QString::fromLocal8Bit(zip_strerror(za));
        zip_discard(za);
        zip_source_free(target);
        return failure;
    }
    zip_stat_t st;
    if (zip_source_stat(target, &st) != 0 || zip_source_open(target) != 0) {
        zip_source_free(target);
        return QStringLiteral("не удалось собрать архив");
    }
    out.resize(qsizetype(st.size));
    zip_int64_t got = zip_source_read(target, out.data(), st.size);
    zip_source_close(target);
    zip_source_free(target);
    if (got != zip_int64_t(st.size))
        return QStringLiteral("не удалось собрать архив");
    return std::nullopt;
}

}  // namespace xlsx
