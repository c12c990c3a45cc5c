#include "profile/BaseName.h"

#include "profile/Districts.h"
#include "profile/Win1251.h"

QString FileNamePart(const QString& name)
{
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        if (c.unicode() >= 32 && c.unicode() != 127 && !forbidden.contains(c))
            out += c;
    return out;
}

QString FileNameEdges(const QString& base)
{
    // Windows drops spaces and dots at the end of a file name; the base is always
    // followed by an extension, so only its start can be an edge ("…_1 полугодие .pf"
    // keeps its space). A leading dot would hide the file elsewhere.
    qsizetype b = 0;
    while (b < base.size() && (base[b] == u'.' || base[b] == u' '))
        ++b;
    const QString out = base.mid(b);
    return out.isEmpty() ? QStringLiteral("ОРГЛИСТ") : out;
}

QString ProfileBaseName(const TProfileRec& rec, int room, bool* cut)
{
    const QString period = PeriodItems().at(rec.Period > 1 ? 1 : rec.Period);
    const QString name = FileNamePart(GetText(rec.Name));
    // One-pass arg(): a "%1" inside the name stays text.
    auto compose = [&](QStringView n) {
        return FileNameEdges(QStringLiteral("%1_%2_%3_%4")
                                 .arg(QString::number(rec.RnCode), n.toString(), QString::number(rec.Year), period));
    };
    // File systems take 255 bytes (UTF-8) or 255 UTF-16 units in a name: a long
    // enterprise name is cut so that "<base>.pdf" can still be written.
    auto fits = [room](const QString& base) { return base.size() + room <= 255 && base.toUtf8().size() + room <= 255; };
    QString base = compose(name);
    if (cut)
        *cut = !fits(base);
    for (qsizetype keep = name.size() - 1; !fits(base) && keep > 0; --keep)
        base = compose(QStringView(name).left(keep));
    return base;
}
