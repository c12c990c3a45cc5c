// Any bytes as a profile file: the reader, both record → window conversions, the
// way back, and what pftool derives from a record.
#include "profile/BaseName.h"
#include "profile/DateText.h"
#include "profile/Inn.h"
#include "profile/Profile.h"
#include "profile/ProfileFile.h"
#include "profile/RecordFields.h"
#include "profile/Upgrade.h"
#include "profile/Win1251.h"
#include "tests/UsersLocale.h"
#include <QCoreApplication>
#include <QDate>
#include <cstdlib>
#include <cstring>

namespace {

struct Sink {
    size_t n = 0;
    void text(const char*, const QString& v) { n += v.size(); }
    void number(const char*, qint64 v) { n += size_t(v); }
    void bytes(const char*, const QList<int64_t>& v) { n += v.size(); }
    void rows(const char*, const QList<QStringList>& v) { n += v.size(); }
    void classes(const char*, const QList<ClassRow>& v) { n += v.size(); }
};

template <class Rec>
void Exercise(const Rec& rec)
{
    Profile form;
    RecordToForm(rec, form);
    if (form.contacts.size() > kMaxKontRows || form.staff.size() > kMaxSotrRows)
        std::abort();
    for (const QStringList& row : form.contacts)
        for (const QString& cell : row)
            if (cell.size() > 100)
                std::abort();
    TProfileRec back{};
    if (FormToRecord(form, back))  // numbers written by the reader always read back
        std::abort();
    Profile again;
    RecordToForm(back, again);
    Sink sink;
    VisitRecord(rec, sink);
    (void)CheckInn(form.inn);
    (void)ProfileBaseName(back);
    static const DateText dates{QLocale(QLocale::Russian, QLocale::Russia)};
    for (const QString* d : {&form.dur, &form.dPrikaza, &form.dZaklExp})
        (void)dates.read(*d, QDate(2020, 1, 1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    UsersApplication<QCoreApplication>("fuzz_profile");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ProfileReadResult r = ParseProfile(reinterpret_cast<const char*>(data), qint64(size));
    (void)r.message();
    // The checks of signature and version decide acceptance; the conversions must
    // survive any record, so exercise them on every record that could be read.
    if (size >= sizeof(TProfileRec)) {
        TProfileRec rec;
        std::memcpy(&rec, data, sizeof rec);
        Exercise(rec);
    } else if (size >= sizeof(TProfileRecOld)) {
        TProfileRecOld old;
        std::memcpy(&old, data, sizeof old);
        Exercise(old);
        Exercise(ToCurrentLayout(old));
    } else {
        // Short inputs as typed text: any UTF-16, lone surrogates and marks included,
        // is one byte a character in the code page.
        QString typed(qsizetype(size / 2), Qt::Uninitialized);
        std::memcpy(typed.data(), data, size / 2 * 2);
        if (ToWin1251(typed).size() > typed.size())
            std::abort();
    }
    return 0;
}
