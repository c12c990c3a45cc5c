#include "okv_kds/OkvCheck.h"

#include <QHash>
#include <QSet>

bool IsOkvCodeForm(QStringView code)
{
    // Positions 0,1 digits; 2 a full stop; 3,4 digits; 5 a full stop; 6,7 digits.
    const qsizetype n = code.size();
    if (n != 2 && n != 4 && n != 5 && n != 7 && n != 8)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const bool stop = (i == 2 || i == 5);
        const QChar c = code[i];
        if (stop ? c != u'.' : (c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

QString OkvParentCode(QStringView code)
{
    QString parent = code.toString();
    if (parent.size() <= 2)
        return {};
    parent.chop(1);
    if (parent.endsWith(u'.'))
        parent.chop(1);
    return parent;
}

namespace {

// Lines of a tab-separated table without its header; a trailing empty line is fine.
QList<QStringList> ReadTsv(QByteArrayView tsv, int columns, const QString& name, QStringList& errors)
{
    QList<QStringList> rows;
    const QStringList lines = QString::fromUtf8(tsv).split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() && i == lines.size() - 1)
            break;
        QStringList fields = line.split(u'\t');
        if (fields.size() != columns) {
            errors << QStringLiteral("%1, строка %2: полей %3 вместо %4")
                          .arg(name)
                          .arg(i + 1)
                          .arg(fields.size())
                          .arg(columns);
            continue;
        }
        rows << fields;
    }
    if (lines.isEmpty() || lines[0].trimmed().isEmpty())
        errors << QStringLiteral("%1: нет строки заголовка").arg(name);
    return rows;
}

qint32 ReadId(const QString& text, const QString& where, QStringList& errors)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        errors << QStringLiteral("%1: \"%2\" не целое число").arg(where, text);
    return value;
}

}  // namespace

OkvSourceTables ReadOkvSource(QByteArrayView codesTsv, QByteArrayView sectionsTsv)
{
    OkvSourceTables t;
    const QList<QStringList> codeLines = ReadTsv(codesTsv, 4, QStringLiteral("codes.tsv"), t.errors);
    const QList<QStringList> sectionLines = ReadTsv(sectionsTsv, 3, QStringLiteral("sections.tsv"), t.errors);

    // Views point into the strings held in t.text, so fill it first and never touch it again.
    for (const QStringList& f : codeLines)
        t.text << f[2] << f[3];
    for (const QStringList& f : sectionLines)
        t.text << f[1] << f[2];

    qsizetype k = 0;
    for (const QStringList& f : codeLines) {
        const QString where = QStringLiteral("codes.tsv, код \"%1\"").arg(f[2]);
        const QStringView code = t.text[k++];
        const QStringView description = t.text[k++];
        t.codes.push_back({ReadId(f[0], where, t.errors), ReadId(f[1], where, t.errors), code, description});
    }
    for (const QStringList& f : sectionLines) {
        const QString where = QStringLiteral("sections.tsv, раздел \"%1\"").arg(f[1]);
        const QStringView code = t.text[k++];
        const QStringView description = t.text[k++];
        t.sections.push_back({ReadId(f[0], where, t.errors), code, description});
    }
    return t;
}

QStringList CheckOkvTables(std::span<const OkvCodeRow> codes, std::span<const OkvSectionRow> sections)
{
    QStringList errors;

    // Sections: 21 rows, ID n is the n-th Latin letter from A.
    if (sections.size() != 21)
        errors << QStringLiteral("разделов %1 вместо 21").arg(sections.size());
    QHash<qint32, int> sectionCount;
    for (size_t i = 0; i < sections.size(); ++i) {
        const OkvSectionRow& s = sections[i];
        ++sectionCount[s.id];
        if (s.id != qint32(i + 1))
            errors << QStringLiteral("раздел \"%1\": ID %2 вместо %3").arg(s.code).arg(s.id).arg(i + 1);
        const QString expected = QStringLiteral("РАЗДЕЛ ") + QChar(u'A' + int(i));
        if (s.code.toString().toUpper() != expected)
            errors << QStringLiteral("раздел %1: код \"%2\" вместо \"%3\"").arg(s.id).arg(s.code).arg(expected);
        if (s.description.trimmed().isEmpty())
            errors << QStringLiteral("раздел %1: пустое название").arg(s.id);
    }

    // Codes: form, uniqueness, parent before child with the same section, order.
    QHash<QStringView, size_t> position;
    qint32 previousId = 0;
    qint32 previousSection = 0;
    int previousClass = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        const OkvCodeRow& r = codes[i];
        const QString code = r.code.toString();
        if (i > 0 && r.id <= previousId)
            errors << QStringLiteral("код \"%1\": ID %2 не больше предыдущего %3").arg(code).arg(r.id).arg(previousId);
        previousId = r.id;
        if (!IsOkvCodeForm(r.code)) {
            errors << QStringLiteral("код \"%1\": неверная форма").arg(code);
            continue;
        }
        if (r.description.trimmed().isEmpty())
            errors << QStringLiteral("код \"%1\": пустое название").arg(code);
        if (sectionCount.value(r.razdelId) != 1)
            errors << QStringLiteral("код \"%1\": RAZDEL_ID %2 не раздел").arg(code).arg(r.razdelId);
        if (r.razdelId < previousSection)
            errors << QStringLiteral("код \"%1\": раздел %2 после раздела %3")
                          .arg(code)
                          .arg(r.razdelId)
                          .arg(previousSection);
        previousSection = r.razdelId;
        const int cls = r.code.left(2).toInt();
        if (cls < previousClass)
            errors << QStringLiteral("код \"%1\" после класса %2").arg(code).arg(previousClass);
        previousClass = cls;

        if (position.contains(r.code)) {
            errors << QStringLiteral("код \"%1\" повторяется").arg(code);
            continue;
        }
        position.insert(r.code, i);
        const QString parent = OkvParentCode(r.code);
        if (parent.isEmpty())
            continue;
        const auto p = position.constFind(parent);
        if (p == position.cend())
            errors << QStringLiteral("код \"%1\": нет родителя \"%2\" выше него").arg(code, parent);
        else if (codes[*p].razdelId != r.razdelId)
            errors << QStringLiteral("код \"%1\": раздел не тот, что у \"%2\"").arg(code, parent);
    }
    if (codes.empty())
        errors << QStringLiteral("нет ни одного кода");
    return errors;
}
