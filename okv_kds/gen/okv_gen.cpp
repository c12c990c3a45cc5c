// Build step: checks the classifier's source tables and writes them as C++ constants,
// so that the program carries them itself and loads them without reading any file.
//   okv_gen codes.tsv sections.tsv OkvTables.cpp

#include "base/Error.h"
#include "base/WholeFile.h"
#include "okv_kds/OkvCheck.h"

#include <QFile>
#include <cstdio>

namespace {

Result<QByteArray> ReadAll(const char* path)
{
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("cannot read %1: %2").arg(f.fileName(), f.errorString())};
    return f.readAll();
}

int Fail(const QString& message)
{
    std::fprintf(stderr, "okv_gen: %s\n", message.toUtf8().constData());
    return 1;
}

// A UTF-16 literal; the source is UTF-8, so only quotes, backslashes and control
// characters need escapes.
QByteArray Literal(QStringView text)
{
    QByteArray out = "u\"";
    for (QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += '\\' + QString(c).toUtf8();
        else if (c.unicode() < 0x20)
            out += QByteArray("\\x") + QByteArray::number(c.unicode(), 16).rightJustified(2, '0') + "\"u\"";
        else
            out += QString(c).toUtf8();
    }
    return out + '"';
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: okv_gen codes.tsv sections.tsv out.cpp\n");
        return 2;
    }
    auto codesTsv = ReadAll(argv[1]);
    if (!codesTsv)
        return Fail(codesTsv.error().message);
    auto sectionsTsv = ReadAll(argv[2]);
    if (!sectionsTsv)
        return Fail(sectionsTsv.error().message);
    const OkvSourceTables t = ReadOkvSource(*codesTsv, *sectionsTsv);
    const QStringList errors = t.errors + CheckOkvTables(t.codes, t.sections);
    for (const QString& e : errors)
        Fail(e);
    if (!errors.isEmpty())
        return 1;

    QByteArray out;
    out += "// Generated from okv_kds/data/codes.tsv and sections.tsv by okv_gen. Do not edit.\n"
           "#include \"okv_kds/OkvData.h\"\n\n"
           "namespace {\n\n"
           "constexpr OkvCodeRow kCodes[] = {\n";
    for (const OkvCodeRow& r : t.codes)
        out += "    {" + QByteArray::number(r.id) + ", " + QByteArray::number(r.razdelId) + ", " + Literal(r.code) +
               ", " + Literal(r.description) + "},\n";
    out += "};\n\nconstexpr OkvSectionRow kSections[] = {\n";
    for (const OkvSectionRow& s : t.sections)
        out += "    {" + QByteArray::number(s.id) + ", " + Literal(s.code) + ", " + Literal(s.description) + "},\n";
    out += "};\n\n} // namespace\n\n"
           "std::span<const OkvCodeRow> OkvCodeRows() { return kCodes; }\n"
           "std::span<const OkvSectionRow> OkvSectionRows() { return kSections; }\n";

    if (const auto e = WriteWholeFile(QString::fromLocal8Bit(argv[3]), out))
        return Fail(e->message);
    return 0;
}
