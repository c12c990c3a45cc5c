#include "BaseName.h"

#include "Districts.h"
#include "Win1251.h"

QString FileNamePart(const QString& name)
{
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        if (c.unicode() >= 32 && c.unicode() != 127 && !forbidden.contains(c))
            out += c;
    auto edge = [](QChar c) { return c == u'.' || c == u' '; };
    qsizetype b = 0, e = out.size();
    while (b < e && edge(out[b]))
        ++b;
    while (e > b && edge(out[e - 1]))
        --e;
    out = out.mid(b, e - b);
    return out.isEmpty() ? QStringLiteral("ОРГЛИСТ") : out;
}

QString ProfileBaseName(const TProfileRec& rec, int room, bool* cut)
{
    const QString period = PeriodItems().at(rec.Period > 1 ? 1 : rec.Period);
    const QString name = FileNamePart(GetText(rec.Name));
    // One-pass arg(): a "%1" inside the name stays text.
    auto compose = [&](QStringView n) {
        return QStringLiteral("%1_%2_%3_%4")
            .arg(QString::number(rec.RnCode), n.toString(), QString::number(rec.Year), period);
    };
    // File systems take 255 bytes (UTF-8) or 255 UTF-16 units in a name: a long
    // enterprise name is cut so that "<base>.pdf" can still be written.
    auto fits = [room](const QString& base) {
        return base.size() + room <= 255 && base.toUtf8().size() + room <= 255;
    };
    QString base = compose(name);
    if (cut)
        *cut = !fits(base);
    for (qsizetype keep = name.size() - 1; !fits(base) && keep > 0; --keep)
        base = compose(QStringView(name).left(keep).trimmed());
    return base;
}
