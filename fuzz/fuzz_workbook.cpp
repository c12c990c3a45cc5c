// Any XML in any part of a workbook, and any bytes as a package: the reader, the
// renderer and the writer behind it. An input is one byte choosing a part of a
// base workbook (the shipped template or a LibreOffice one) and that part's new
// text; the choice 255 takes the rest of the input as the whole package. The
// formulas are computed before printing, as the report does.
#include "report/Report.h"
#include "report/pdf/PdfRender.h"
#include "report/xlsx/Formula.h"
#include "report/xlsx/Workbook.h"
#include "tests/UsersLocale.h"
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <vector>
#include <zip.h>

namespace {

struct Part {
    QByteArray name, data;
};

std::vector<Part> ReadParts(const char* path)
{
    std::vector<Part> parts;
    int err = 0;
    zip_t* z = zip_open(path, ZIP_RDONLY, &err);
    if (!z)
        return parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        QByteArray data(qsizetype(st.size), '\0');
        if (zip_file_t* f = zip_fopen_index(z, i, 0)) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        parts.push_back({QByteArray(st.name), data});
    }
    zip_discard(z);
    return parts;
}

const std::vector<std::vector<Part>>& Bases()
{
    static const std::vector<std::vector<Part>> b{
        ReadParts(ORGLIST_SOURCE_DIR "/Template_rep/Template_rep.xltx"),
        ReadParts(ORGLIST_SOURCE_DIR "/report/tests/data/lo_fixture.xlsx"),
        ReadParts(ORGLIST_SOURCE_DIR "/report/tests/data/formulas.xlsx"),
        ReadParts(ORGLIST_SOURCE_DIR "/report/tests/data/charts.xlsx"),  // XlsxWriter's, with charts
    };
    return b;
}

// The package with one part replaced, built in memory.
QByteArray Package(const std::vector<Part>& parts, size_t replace, const QByteArray& text)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(src);
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &error);
    std::vector<QByteArray> keep;
    for (size_t i = 0; i < parts.size(); ++i) {
        keep.push_back(i == replace ? text : parts[i].data);
        zip_source_t* s = zip_source_buffer(z, keep.back().constData(), keep.back().size(), 0);
        zip_file_add(z, parts[i].name.constData(), s, ZIP_FL_OVERWRITE);
    }
    zip_close(z);
    QByteArray out;
    if (zip_source_open(src) == 0) {
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_source_read(src, buf, sizeof buf)) > 0)
            out.append(buf, qsizetype(n));
        zip_source_close(src);
    }
    zip_source_free(src);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    UsersApplication<QCoreApplication>("fuzz_workbook");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray pkg;
    if (data[0] == 255) {
        pkg = rest;
    } else {
        const auto& all = Bases();
        const auto& parts = all[(data[0] >> 4) % all.size()];
        if (parts.empty())
            return 0;
        pkg = Package(parts, (data[0] & 15) % parts.size(), rest);
    }
    auto wb = xlsx::Workbook::fromBytes(pkg, QStringLiteral("fuzz.xlsx"));
    if (!wb.ok())
        return 0;
    xlsx::Workbook& book = *wb.value();
    (void)book.setText(2, 1, QStringLiteral("ООО Ромашка"));
    (void)book.setNumber(55, 4, 10);
    (void)xlsx::Recalculate(book, QDate(2024, 1, 1));
    (void)pdf::RenderPdf(book);
    (void)book.saveBytes();
    return 0;
}
