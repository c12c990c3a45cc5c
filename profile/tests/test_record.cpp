#include "profile/Fields.h"
#include "profile/Profile.h"
#include "profile/Upgrade.h"
#include "profile/Win1251.h"
#include "tests/RawProfile.h"
#include "tests/SampleForm.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <random>

namespace {

QByteArray bytesOf(const TProfileRec& rec) { return QByteArray(reinterpret_cast<const char*>(&rec), sizeof rec); }

QByteArray cp(const char* utf8) { return ToWin1251(QString::fromUtf8(utf8)); }

// Dates in the Russian short format "dd.MM.yyyy", however the test is started.
const bool kRussian = (QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)), true);

}  // namespace

TEST(FormToRecord, FieldsLandAtTheirOffsets)
{
    TProfileRec rec{};
    ASSERT_FALSE(FormToRecord(FilledForm(), rec));
    RawProfile raw;
    raw.bytes = bytesOf(rec);

    EXPECT_EQ(raw.u8At(0), 3);
    EXPECT_EQ(raw.textAt(1), cp("ОРГЛИСТ"));
    EXPECT_EQ(raw.i32At(Cur::RnCode), 4);
    EXPECT_EQ(raw.textAt(Cur::Opf), cp("ООО"));
    EXPECT_EQ(raw.textAt(Cur::Name), cp("Ромашка №1"));
    EXPECT_EQ(raw.textAt(Cur::Okved), QByteArray("01.11.11"));
    EXPECT_EQ(raw.textAt(Cur::Inn), QByteArray("1234567894"));
    EXPECT_EQ(raw.textAt(Cur::Adr), cp("629800, ул. Лесная, д. 1"));
    EXPECT_EQ(raw.textAt(Cur::kontCell(1, 1)), QByteArray("a@b.ru"));
    EXPECT_EQ(raw.i32At(Cur::KontCount), 2);
    EXPECT_EQ(raw.u8At(Cur::Sot), 1);
    EXPECT_EQ(raw.textAt(Cur::sotrCell(1, 0)), cp("Специалист"));
    EXPECT_EQ(raw.textAt(Cur::sotrCell(1, 4)), cp("УЦ"));
    EXPECT_EQ(raw.i32At(Cur::SotrCount), 2);
    EXPECT_EQ(raw.i32At(Cur::Year), 2019);
    EXPECT_EQ(raw.u8At(Cur::Period), 1);
    EXPECT_EQ(raw.i32At(Cur::Srsp), 120);
    EXPECT_EQ(raw.i32At(Cur::Den1Dead), 1);
    EXPECT_EQ(raw.i32At(Cur::Dney), 45);
    EXPECT_EQ(raw.textAt(Cur::Sredstv), QByteArray("15,6"));
    EXPECT_EQ(raw.u8At(Cur::Dog), 1);
    EXPECT_EQ(raw.textAt(Cur::Dur), ToWin1251(ShortDate(2018, 11, 27)));
    EXPECT_EQ(raw.u8At(Cur::Komissia), 0);
    EXPECT_EQ(raw.u8At(Cur::KabOT), 1);
    EXPECT_EQ(raw.textAt(Cur::NPrikaza), cp("17-п"));
    EXPECT_EQ(raw.textAt(Cur::DZaklExp), ToWin1251(ShortDate(2019, 2, 10)));
    for (int b = 0; b < 7; ++b) {
        EXPECT_EQ(raw.i32At(Cur::classNo(b)), b + 1);
        EXPECT_EQ(raw.i32At(Cur::total(b, 4)), b * 100 + 4);
        EXPECT_EQ(raw.i32At(Cur::inPeriod(b, 0)), b * 100 + 10);
    }
    EXPECT_EQ(raw.i32At(Cur::Educ), 7);
    EXPECT_EQ(raw.i32At(Cur::LongKolD), 1);
    EXPECT_EQ(raw.bytes.mid(Cur::FizMer, 8), QByteArray("\1\1\0\1\0\0\1\1", 8));
    EXPECT_EQ(raw.textAt(Cur::IspFio), cp("Петрова Анна"));
    EXPECT_EQ(raw.textAt(Cur::IspTlf), QByteArray("+7 (34922) 1-23-45"));
}

TEST(FormToRecord, FreshProfileHasEmptyLists)
{
    Profile f;
    f.year = QStringLiteral("2019");
    TProfileRec rec{};
    ASSERT_FALSE(FormToRecord(f, rec));
    EXPECT_EQ(rec.KontCount, 0);
    EXPECT_EQ(rec.SotrCount, 0);
    const QByteArray lists = bytesOf(rec).mid(Cur::KontRows, 2222);
    EXPECT_EQ(lists.count('\0'), lists.size());
}

TEST(FormToRecord, FieldRules)
{
    struct Case {
        const char* what;
        void (*set)(Profile&);
        void (*check)(const TProfileRec&);
    } cases[] = {
        {"one trailing full stop dropped", [](Profile& f) { f.okved = QStringLiteral("01.1."); },
         [](const TProfileRec& r) { EXPECT_EQ(GetText(r.Okved), QStringLiteral("01.1")); }},
        {"only one of two full stops", [](Profile& f) { f.okved = QStringLiteral("01.."); },
         [](const TProfileRec& r) { EXPECT_EQ(GetText(r.Okved), QStringLiteral("01.")); }},
        {"Dur empty on Нет", [](Profile& f) { f.dog = 0; }, [](const TProfileRec& r) { EXPECT_EQ(r.Dur.len, 0); }},
        {"no flags 0-6 without improvement measures", [](Profile& f) { f.ulutshenie = 0; },
         [](const TProfileRec& r) {
             EXPECT_EQ(QByteArray((const char*)r.FizMer, 8), QByteArray("\0\0\0\0\0\0\0\1", 8));
         }},
        {"no flags 0-6 without CBFizMer", [](Profile& f) { f.fizMer = false; },
         [](const TProfileRec& r) {
             EXPECT_EQ(QByteArray((const char*)r.FizMer, 8), QByteArray("\0\0\0\0\0\0\0\1", 8));
         }},
        {"flag 7 follows its box alone", [](Profile& f) { f.fizMerBisnes = false; },
         [](const TProfileRec& r) { EXPECT_EQ(r.FizMer[7], 0); }},
        {"Губкинский is 13", [](Profile& f) { f.district = 12; },
         [](const TProfileRec& r) { EXPECT_EQ(r.RnCode, 13); }},
        {"no district is 0", [](Profile& f) { f.district = -1; }, [](const TProfileRec& r) { EXPECT_EQ(r.RnCode, 0); }},
        {"money cut to 10", [](Profile& f) { f.sredstv = QStringLiteral("12345678,91"); },
         [](const TProfileRec& r) { EXPECT_EQ(GetText(r.Sredstv), QStringLiteral("12345678,9")); }},
        {"contact cell cut to 100",
         [](Profile& f) {
             f.contacts = {{QString(120, u'x'), QString()}};
         },
         [](const TProfileRec& r) { EXPECT_EQ(GetText(r.KontRows[0][0]), QString(100, u'x')); }},
        {"phone cut to 20", [](Profile& f) { f.ispTlf = QString(25, u'1'); },
         [](const TProfileRec& r) { EXPECT_EQ(r.IspTlf.len, 20); }},
        {"spaces kept", [](Profile& f) { f.adr = QStringLiteral("  а "); },
         [](const TProfileRec& r) { EXPECT_EQ(GetText(r.Adr), QStringLiteral("  а ")); }},
        {"3.3 and 3.4 at their own places",
         [](Profile& f) {
             f.count(4, ColInPeriod, 4) = QStringLiteral("33");
             f.count(5, ColInPeriod, 4) = QStringLiteral("34");
         },
         [](const TProfileRec& r) {
             EXPECT_EQ(r.Classes[4].InPeriod[4], 33);
             EXPECT_EQ(r.Classes[5].InPeriod[4], 34);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile f = FilledForm();
        c.set(f);
        TProfileRec rec{};
        ASSERT_FALSE(FormToRecord(f, rec));
        c.check(rec);
    }
}

TEST(FormToRecord, NumberTextsThatAreNoInt32)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"0", true, 0},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"+5", true, 5},
        {"007", true, 7},
        {"", false, 0},
        {"2147483648", false, 0},
        {"99999999999", false, 0},
        {"-", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"1,5", false, 0},
        {"٣", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = ParseInt32(QString::fromUtf8(c.text));
        EXPECT_EQ(v.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*v, c.value);
        }
    }

    Profile f = FilledForm();
    f.count(3, ColTotal, 1) = QStringLiteral("12345678901");
    TProfileRec rec{};
    const auto err = FormToRecord(f, rec);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, Error::NotANumber);
    EXPECT_EQ(err->field, QStringLiteral("EdN16W3_2V"));
    EXPECT_EQ(err->message, QStringLiteral("«12345678901» не является допустимым целым числом"));

    f = FilledForm();
    f.year.clear();
    ASSERT_TRUE(FormToRecord(f, rec));
}

TEST(FormToRecord, ListsLongerThanTheRecordAreRefused)
{
    Profile f = FilledForm();
    f.contacts = QList<QStringList>(12, {QStringLiteral("a"), QStringLiteral("b")});
    TProfileRec rec{};
    auto err = FormToRecord(f, rec);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, Error::TooManyRows);
    EXPECT_EQ(err->field, QStringLiteral("StrGridKont"));

    f = FilledForm();
    f.staff = QList<QStringList>(22, QStringList(5, QStringLiteral("x")));
    err = FormToRecord(f, rec);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, Error::TooManyRows);
    EXPECT_EQ(err->field, QStringLiteral("StrGridSOT"));

    f.staff = QList<QStringList>(21, QStringList(5, QStringLiteral("x")));
    f.contacts = QList<QStringList>(11, {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_FALSE(FormToRecord(f, rec));
    EXPECT_EQ(rec.SotrCount, 21);
    EXPECT_EQ(rec.KontCount, 11);
}

TEST(RecordToForm, CurrentLayoutRoundTrip)
{
    const Profile saved = FilledForm();
    TProfileRec rec{};
    ASSERT_FALSE(FormToRecord(saved, rec));
    const QByteArray first = bytesOf(rec);

    Profile shown;  // a fresh window
    RecordToForm(rec, shown);
    EXPECT_EQ(shown, saved);

    TProfileRec again{};
    ASSERT_FALSE(FormToRecord(shown, again));
    EXPECT_EQ(bytesOf(again), first);
}

TEST(RecordToForm, LoadRules)
{
    TProfileRec base{};
    ASSERT_FALSE(FormToRecord(FilledForm(), base));

    struct Case {
        const char* what;
        void (*set)(TProfileRec&);
        void (*check)(const Profile&);
    } cases[] = {
        {"district 14 is Губкинский", [](TProfileRec& r) { r.RnCode = 14; },
         [](const Profile& f) { EXPECT_EQ(f.district, 12); }},
        {"district 0 is none", [](TProfileRec& r) { r.RnCode = 0; },
         [](const Profile& f) { EXPECT_EQ(f.district, -1); }},
        {"district 15 is none", [](TProfileRec& r) { r.RnCode = 15; },
         [](const Profile& f) { EXPECT_EQ(f.district, -1); }},
        {"radio byte above the last item", [](TProfileRec& r) { r.Komissia = 7; },
         [](const Profile& f) { EXPECT_EQ(f.komissia, 1); }},
        {"LongKolD 0 unticks", [](TProfileRec& r) { r.LongKolD = 0; },
         [](const Profile& f) { EXPECT_FALSE(f.longKolD); }},
        {"LongKolD 2 leaves the tick", [](TProfileRec& r) { r.LongKolD = 2; },
         [](const Profile& f) { EXPECT_EQ(f.longKolD, Profile().longKolD); }},
        {"empty Dur keeps the picker", [](TProfileRec& r) { r.Dur.len = 0; },
         [](const Profile& f) { EXPECT_EQ(f.dur, Profile().dur); }},
        // Stored date texts come as they are: the window reads them, a report prints them.
        {"Dur of another format as stored", [](TProfileRec& r) { SetText(r.Dur, QStringLiteral("11/27/2018")); },
         [](const Profile& f) { EXPECT_EQ(f.dur, QStringLiteral("11/27/2018")); }},
        {"DPrikaza with a two-digit year as stored",
         [](TProfileRec& r) { SetText(r.DPrikaza, QStringLiteral("12.03.19")); },
         [](const Profile& f) { EXPECT_EQ(f.dPrikaza, QStringLiteral("12.03.19")); }},
        {"Ocenka 0 keeps DTPrikaza", [](TProfileRec& r) { r.Ocenka = 0; },
         [](const Profile& f) { EXPECT_EQ(f.dPrikaza, Profile().dPrikaza); }},
        {"Expertiza 0 keeps DTZaklExp", [](TProfileRec& r) { r.Expertiza = 0; },
         [](const Profile& f) { EXPECT_EQ(f.dZaklExp, Profile().dZaklExp); }},
        {"sub-measures only under CBFizMer", [](TProfileRec& r) { r.FizMer[0] = 0; },
         [](const Profile& f) {
             EXPECT_FALSE(f.fizMer);
             EXPECT_FALSE(f.fizMerKompensacia);
             EXPECT_FALSE(f.fizMerClub);
             EXPECT_TRUE(f.fizMerBisnes);
         }},
        {"KontCount 0 leaves no rows", [](TProfileRec& r) { r.KontCount = 0; },
         [](const Profile& f) { EXPECT_TRUE(f.contacts.isEmpty()); }},
        {"KontCount above 11 is clamped", [](TProfileRec& r) { r.KontCount = 1000; },
         [](const Profile& f) { EXPECT_EQ(f.contacts.size(), 11); }},
        {"negative SotrCount is 0", [](TProfileRec& r) { r.SotrCount = -3; },
         [](const Profile& f) { EXPECT_TRUE(f.staff.isEmpty()); }},
        {"length byte above the width", [](TProfileRec& r) { r.Okved.len = 255; },
         [](const Profile& f) { EXPECT_EQ(f.okved.size(), 8); }},
        {"Chinese stored as ?", [](TProfileRec& r) { SetText(r.Name, QStringLiteral("Ромашка 中")); },
         [](const Profile& f) { EXPECT_EQ(f.name, QStringLiteral("Ромашка ?")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TProfileRec rec = base;
        c.set(rec);
        Profile f;
        RecordToForm(rec, f);
        c.check(f);
    }
}

TEST(RecordToForm, OlderLayout)
{
    RawProfile raw(14400);
    raw.sign(2);
    raw.i32(Old::RnCode, 5);
    raw.text(Old::Opf, cp("АО"));
    raw.text(Old::Name, cp("Север"));
    raw.text(Old::Okved, "01.11");
    raw.text(Old::Inn, "3333333330");
    raw.text(Old::Fio, cp("Иванов"));
    raw.text(Old::Adr, cp("ул. Мира"));
    // Contact rows 1, 2 and 4 have a first cell; row 3 is a gap.
    raw.text(Old::kontCell(0, 0), cp("Тел"));
    raw.text(Old::kontCell(0, 1), "1");
    raw.text(Old::kontCell(1, 0), cp("Факс"));
    raw.text(Old::kontCell(3, 0), "Email");
    raw.text(Old::kontCell(3, 1), "x@y");
    raw.u8(Old::Sot, 1);
    raw.text(Old::sotrCell(0, 1), cp("Без должности"));  // no first cell: not in use
    raw.text(Old::sotrCell(1, 0), cp("Инженер"));
    raw.i32(Old::Year, 2016);
    raw.u8(Old::Period, 0);
    raw.i32(Old::Srsp, 50);
    raw.i32(Old::Den1, 2);
    raw.i32(Old::Den1Dead, 1);
    raw.i32(Old::Dney, 30);
    raw.text(Old::Sredstv, "1,5");
    raw.u8(Old::Dog, 1);
    raw.text(Old::Dur, ToWin1251(ShortDate(2015, 1, 1)));  // not read
    raw.u8(Old::Ocenka, 1);
    raw.text(Old::DPrikaza, ToWin1251(ShortDate(2016, 5, 6)));
    raw.text(Old::NPrikaza, "9");
    raw.u8(Old::Expertiza, 0);
    raw.text(Old::DZaklExp, ToWin1251(ShortDate(2016, 7, 8)));
    for (int b = 0; b < 7; ++b)
        for (int r = 0; r < 5; ++r) {
            raw.i32(Old::total(b, r), 1000 + b * 10 + r);
            raw.i32(Old::inPeriod(b, r), 2000 + b * 10 + r);
        }
    raw.i32(Old::Educ, 4);

    TProfileRecOld rec;
    std::memcpy(&rec, raw.bytes.constData(), sizeof rec);
    Profile f = FilledForm();  // what the window showed before
    const Profile before = f;
    RecordToForm(rec, f);

    EXPECT_EQ(f.district, 4);
    EXPECT_EQ(f.opf, QStringLiteral("АО"));
    EXPECT_EQ(f.name, QStringLiteral("Север"));
    EXPECT_EQ(f.okved, QStringLiteral("01.11"));
    EXPECT_EQ(f.inn, QStringLiteral("3333333330"));
    EXPECT_EQ(f.fio, QStringLiteral("Иванов"));
    EXPECT_EQ(f.doljn, QString());
    EXPECT_EQ(f.adr, QStringLiteral("ул. Мира"));
    EXPECT_EQ(f.contacts, (QList<QStringList>{{QStringLiteral("Тел"), QStringLiteral("1")},
                                              {QStringLiteral("Факс"), QString()},
                                              {QStringLiteral("Email"), QStringLiteral("x@y")}}));
    ASSERT_EQ(f.staff.size(), 1);
    EXPECT_EQ(f.staff[0][0], QStringLiteral("Инженер"));
    EXPECT_EQ(f.sot, 1);
    EXPECT_EQ(f.year, QStringLiteral("2016"));
    EXPECT_EQ(f.period, 0);
    EXPECT_EQ(f.srsp, QStringLiteral("50"));
    EXPECT_EQ(f.den1Dead, QStringLiteral("1"));
    EXPECT_EQ(f.dney, QStringLiteral("30"));
    EXPECT_EQ(f.sredstv, QStringLiteral("1,5"));
    EXPECT_EQ(f.dog, 1);
    EXPECT_EQ(f.dur, before.dur);
    EXPECT_EQ(f.ocenka, 1);
    EXPECT_EQ(f.dPrikaza, ShortDate(2016, 5, 6));
    EXPECT_EQ(f.nPrikaza, QStringLiteral("9"));
    EXPECT_EQ(f.expertiza, 0);
    EXPECT_EQ(f.dZaklExp, before.dZaklExp);
    EXPECT_EQ(f.count(0, ColTotal, 0), QStringLiteral("1000"));
    EXPECT_EQ(f.count(6, ColInPeriod, 4), QStringLiteral("2064"));
    EXPECT_EQ(f.count(4, ColInPeriod, 3), QStringLiteral("2043"));
    EXPECT_EQ(f.educ, QStringLiteral("4"));
    EXPECT_FALSE(f.longKolD);
    EXPECT_FALSE(f.fizMer);
    EXPECT_FALSE(f.fizMerKompensacia);
    EXPECT_FALSE(f.fizMerClub);
    EXPECT_FALSE(f.fizMerBisnes);
    EXPECT_TRUE(f.ispFio.isEmpty());
    EXPECT_TRUE(f.ispTlf.isEmpty());
}

TEST(ClearListCells, EmptiesOnlyTheRowsInUse)
{
    TProfileRec rec{};
    ASSERT_FALSE(FormToRecord(FilledForm(), rec));
    SetText(rec.KontRows[5][0], QStringLiteral("past the count"));
    ClearListCells(rec);
    EXPECT_EQ(rec.KontRows[0][0].len, 0);
    EXPECT_EQ(rec.KontRows[1][1].len, 0);
    EXPECT_EQ(rec.SotrRows[1][4].len, 0);
    EXPECT_NE(rec.KontRows[5][0].len, 0);
}

namespace {

// The older layout, read straight from its own bytes at the field list's offsets.
TEST(RecordToForm, OlderLayoutReadsAsItsUpgradeOnRandomRecords)
{
    std::mt19937 random(20260701);
    for (int n = 0; n < 20000; ++n) {
        TProfileRecOld old;
        auto* bytes = reinterpret_cast<uint8_t*>(&old);
        for (size_t i = 0; i < sizeof old; ++i)
            bytes[i] = uint8_t(random());
        // Random lengths are mostly above the widths; make some list rows empty.
        for (auto& row : old.KontRows)
            if (random() % 2)
                row[0].len = 0;
        for (auto& row : old.SotrRows)
            if (random() % 2)
                row[0].len = 0;

        Profile seen = FilledForm();
        Profile viaUpgrade = seen;
        RecordToForm(old, seen);
        RecordToForm(ToCurrentLayout(old), viaUpgrade);
        ASSERT_EQ(seen, viaUpgrade) << "record " << n;

        for (const FieldDef& d : kFields) {
            if (d.oldOffset < 0 || d.kind != FieldKind::Text || !d.text)
                continue;
            const auto* p = bytes + d.oldOffset;
            const QString direct = FromWin1251(
                QByteArrayView(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], d.size - 1)));
            ASSERT_EQ(seen.*d.text, direct) << d.member << " in record " << n;
        }
        ASSERT_TRUE(seen.ispFio.isEmpty());
        ASSERT_FALSE(seen.fizMer || seen.fizMerBisnes || seen.longKolD);
    }
}

}  // namespace
