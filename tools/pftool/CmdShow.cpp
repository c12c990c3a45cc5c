// pftool show: every field of each profile as one JSON object.
#include "tools/pftool/Commands.h"
#include "tools/pftool/Json.h"
#include "tools/pftool/Messages.h"

#include "profile/Districts.h"
#include "profile/Inn.h"
#include "profile/ProfileFile.h"
#include "profile/RecordFields.h"

#include <cstdio>

namespace {

struct JsonFields {
    JsonWriter& w;

    void text(const char* name, const QString& value)
    {
        w.key(QString::fromLatin1(name));
        w.value(value);
    }
    void number(const char* name, qint64 value)
    {
        w.key(QString::fromLatin1(name));
        w.value(value);
    }
    void bytes(const char* name, const QList<int64_t>& values)
    {
        w.key(QString::fromLatin1(name));
        w.beginArray();
        for (int64_t v : values)
            w.value(qint64(v));
        w.endArray();
    }
    void rows(const char* name, const QList<QStringList>& rows)
    {
        w.key(QString::fromLatin1(name));
        w.beginArray();
        for (const QStringList& row : rows) {
            w.beginArray();
            for (const QString& cell : row)
                w.value(cell);
            w.endArray();
        }
        w.endArray();
    }
    void classes(const char* name, const QList<ClassRow>& classes)
    {
        w.key(QString::fromLatin1(name));
        w.beginArray();
        for (const ClassRow& c : classes) {
            w.beginObject();
            w.key(u"ClassNo");
            w.value(qint64(c.classNo));
            for (auto [key, values] : {std::pair{u"Total", c.total}, std::pair{u"InPeriod", c.inPeriod}}) {
                w.key(key);
                w.beginArray();
                for (int r = 0; r < kCountRows; ++r)
                    w.value(qint64(values[r]));
                w.endArray();
            }
            w.endObject();
        }
        w.endArray();
    }
};

template <class Rec>
void WriteRecord(JsonWriter& w, const Rec& rec)
{
    VisitRecord(rec, JsonFields{w});
    w.key(u"District");
    w.value(DistrictName(rec.RnCode));
    w.key(u"InnValid");
    w.value(CheckInn(GetText(rec.Inn)));
}

}  // namespace

int CmdShow(const Args& args)
{
    bool compact = false;
    Args files;
    for (size_t i = 0; i < args.size(); ++i) {
        const QString& a = args[i].shown;
        if (a == QLatin1String("--")) {
            files.insert(files.end(), args.begin() + qsizetype(i) + 1, args.end());
            break;
        }
        if (a == QLatin1String("--compact"))
            compact = true;
        else if (a.startsWith(u'-') && a.size() > 1)
            return UsageError("show", QStringLiteral("неизвестный ключ «%1»").arg(a));
        else
            files.push_back(args[i]);
    }
    if (files.empty())
        return UsageError("show", QStringLiteral("не указан ни один файл"));

    int status = kExitOk;
    for (const Arg& file : files) {
        const ProfileReadResult r = ReadProfileFile(file.path);
        if (!r.ok()) {
            PrintProblem(file.shown, ReadFailureReason(r));
            status = kExitProblems;
            continue;
        }
        JsonWriter w(!compact);
        w.beginObject();
        w.key(u"File");
        w.value(file.shown);
        w.key(u"Layout");
        w.value(r.layout == ProfileLayout::Current ? u"current" : u"old");
        if (r.layout == ProfileLayout::Current)
            WriteRecord(w, r.rec);
        else
            WriteRecord(w, r.old);
        w.endObject();
        QByteArray out = w.bytes();
        out += '\n';
        std::fwrite(out.constData(), 1, out.size(), stdout);
    }
    std::fflush(stdout);
    return status;
}
