// pftool check and summary over folders of generated profiles.
#include "report/xlsx/Formula.h"
#include "report/xlsx/Numbers.h"
#include "report/xlsx/Workbook.h"
#include "tools/pftool/Summary.h"
#include "tools/pftool/tests/BatchFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

using namespace pftool_test;

namespace {
// A folder closed by its permission bits: not for root, and Windows has no such bits
// (only access lists), so there the case is left out.
bool CanLockFolders()
{
#ifdef _WIN32
    return false;
#else
    return geteuid() != 0;
#endif
}
}  // namespace

// Every whole number the user types is checked for a sign, in the order of the file.
TEST_F(Batch, CheckReportsEveryNegativeCount)
{
    RawProfile p = goodProfile(4, QStringLiteral("Ромашка"), 10);
    p.i32(Cur::Srsp, -1);
    p.i32(Cur::Den1, -2);
    p.i32(Cur::Den1Dead, -3);
    p.i32(Cur::Dney, -4);
    p.i32(Cur::Educ, -5);
    p.i32(Cur::total(6, 4), -6);
    const QString file = put(QStringLiteral("negative.pf"), p.bytes);
    const Ran r = pftool({QStringLiteral("check"), file});
    EXPECT_EQ(r.status, 1);
    const QString prefix = QDir::toNativeSeparators(file) + QStringLiteral(": ");
    EXPECT_EQ(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{prefix + QStringLiteral("Srsp: отрицательное число -1"),
                           prefix + QStringLiteral("Den1: отрицательное число -2"),
                           prefix + QStringLiteral("Den1Dead: отрицательное число -3"),
                           prefix + QStringLiteral("Dney: отрицательное число -4"),
                           prefix + QStringLiteral("Educ: отрицательное число -5"),
                           prefix + QStringLiteral("Classes 4 Total I: отрицательное число -6")}));
}

TEST_F(Batch, CheckNamesEveryProblem)
{
    put(QStringLiteral("good.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    struct Case {
        const char* file;
        void (*damage)(RawProfile&);
        const char* field;
        const char* reason;
    } cases[] = {
        {"inn.pf", [](RawProfile& p) { p.text(Cur::Inn, "1234567895"); }, "Inn", "контрольных цифр"},
        {"adr.pf", [](RawProfile& p) { p.text(Cur::Adr, "   "); }, "Adr", "не заполнено: адрес"},
        {"class.pf", [](RawProfile& p) { p.i32(Cur::inPeriod(3, 0), 9); }, "Classes 3.2 M", "больше, чем всего"},
        {"dead.pf", [](RawProfile& p) { p.i32(Cur::Den1Dead, 3); }, "Den1Dead", "больше, чем всех пострадавших"},
        {"staff.pf", [](RawProfile& p) { p.u8(Cur::Sot, 1); }, "SotrRows", "не указаны"},
        {"kont.pf", [](RawProfile& p) { p.i32(Cur::KontCount, 50); }, "KontCount", "вне диапазона"},
        {"district.pf", [](RawProfile& p) { p.i32(Cur::RnCode, 99); }, "RnCode", "неизвестный код района"},
        {"negative.pf", [](RawProfile& p) { p.i32(Cur::Srsp, -1); }, "Srsp", "отрицательное"},
        {"radio.pf", [](RawProfile& p) { p.u8(Cur::KabOT, 7); }, "KabOT", "недопустимое значение 7"},
        {"v4.pf", [](RawProfile& p) { p.u8(0, 4); }, "Файл", "неверная версия файла: 4"},
        {"okved.pf", [](RawProfile& p) { p.text(Cur::Okved, "99.99.99"); }, "Okved", "не найден в классификаторе"},
        // Dates the load would replace by today's.
        {"dur.pf",
         [](RawProfile& p) {
             p.u8(Cur::Dog, 1);
             p.text(Cur::Dur, "2019-03-12");
         },
         "Dur", "«2019-03-12» не читается как дата"},
        {"prikaz.pf",
         [](RawProfile& p) {
             p.u8(Cur::Ocenka, 1);
             p.text(Cur::DPrikaza, "20 Nov 201");
         },
         "DPrikaza", "«20 Nov 201» не читается как дата"},
        {"zakl.pf", [](RawProfile& p) { p.u8(Cur::Expertiza, 1); }, "DZaklExp", "дата не заполнена"},
        {"issued.pf",
         [](RawProfile& p) {
             p.u8(Cur::Sot, 1);
             p.i32(Cur::SotrCount, 2);
             p.text(Cur::sotrCell(0, 0), "a");
             p.text(Cur::sotrCell(0, 3), "12.03.2019");
             p.text(Cur::sotrCell(1, 0), "b");
             p.text(Cur::sotrCell(1, 3), "3/12/19");
         },
         "SotrRows 2", "дата выдачи удостоверения «3/12/19» не читается как дата"},
    };
    for (const Case& c : cases) {
        RawProfile p = goodProfile(4, QStringLiteral("Ромашка"), 10);
        p.i32(Cur::Year, 2000 + int(&c - cases));  // each a period of its own: no profile repeats another
        c.damage(p);
        put(QStringLiteral("bad/") + QLatin1String(c.file), p.bytes);
    }
    put(QStringLiteral("bad/short.pf"), QByteArray(14399, '\0'));
    put(QStringLiteral("bad/notes.txt"), QByteArray("not looked at"));

    Ran r = pftool({QStringLiteral("check"), dir.filePath(QStringLiteral("good.pf"))});
    EXPECT_EQ(r.status, 0) << r.out.constData();
    EXPECT_TRUE(r.out.isEmpty());

    // Dates as Russian machines with other settings write them are no problem, here
    // or on a server of another locale.
    RawProfile dates = goodProfile(4, QStringLiteral("Ромашка"), 10);
    dates.u8(Cur::Dog, 1);
    dates.text(Cur::Dur, " 1.2.2019");
    dates.u8(Cur::Ocenka, 1);
    dates.text(Cur::DPrikaza, "12.03.19");
    dates.u8(Cur::Expertiza, 1);
    dates.text(Cur::DZaklExp, "21.10.2019");
    put(QStringLiteral("dates.pf"), dates.bytes);
    for (const char* locale : {"ru_RU.UTF-8", "en_US.UTF-8", "C"}) {
        r = pftool({QStringLiteral("check"), dir.filePath(QStringLiteral("dates.pf"))}, {}, QLatin1String(locale));
        EXPECT_EQ(r.status, 0) << locale << " " << r.out.constData();
    }
    QFile::remove(dir.filePath(QStringLiteral("dates.pf")));

    r = pftool({QStringLiteral("check"), dir.path()});
    EXPECT_EQ(r.status, 1);
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    for (const Case& c : cases) {
        const QString prefix = QDir::toNativeSeparators(dir.filePath(QStringLiteral("bad/") + QLatin1String(c.file))) +
                               QStringLiteral(": ") + QString::fromUtf8(c.field) + QStringLiteral(": ");
        const auto hit = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
            return l.startsWith(prefix) && l.contains(QString::fromUtf8(c.reason));
        });
        EXPECT_NE(hit, lines.end()) << c.file << "\n" << r.out.constData();
    }
    EXPECT_TRUE(r.out.contains("short.pf: Файл: файл слишком короткий"));
    EXPECT_FALSE(r.out.contains("good.pf"));
    EXPECT_FALSE(r.out.contains("notes.txt"));

    r = pftool({QStringLiteral("check"), QStringLiteral("--json"), dir.path()});
    const QJsonArray files = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(files.size(), int(std::size(cases)) + 2);
    int okCount = 0;
    for (const auto& f : files)
        okCount += f.toObject()[u"ok"].toBool();
    EXPECT_EQ(okCount, 1);
}

TEST_F(Batch, SummaryTotalsPerDistrict)
{
    put(QStringLiteral("a/1.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    put(QStringLiteral("a/2.pf"), goodProfile(1, QStringLiteral("Север"), 20).bytes);
    put(QStringLiteral("b/3.pf"), goodProfile(4, QStringLiteral("Лютик; \"и\" К"), 30).bytes);
    RawProfile old(14400);  // older layout, district 14
    old.sign(2);
    old.i32(Old::RnCode, 14);
    old.text(Old::Name, cp(QStringLiteral("Старый")));
    old.i32(Old::Srsp, 40);
    old.text(Old::Sredstv, "1,4");
    put(QStringLiteral("b/old.pf"), old.bytes);
    put(QStringLiteral("b/broken.pf"), QByteArray("broken"));

    const Ran r = pftool({QStringLiteral("summary"), dir.path()});
    EXPECT_EQ(r.status, 1);  // one file skipped
    EXPECT_TRUE(r.err.contains(QStringLiteral("broken.pf")));
    ASSERT_TRUE(r.out.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(r.out.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + 4 + 3 + 1);  // header, profiles, three districts, overall
    const QStringList header = lines[0].split(u';');
    const int srsp = header.indexOf(QStringLiteral("Среднесписочная численность"));
    const int money = header.indexOf(QStringLiteral("Израсходовано, тыс. руб"));
    ASSERT_GE(srsp, 0);
    ASSERT_GE(money, 0);
    EXPECT_EQ(header.size(), 8 + 5 + 2 + 8 + 70 + 1 + 8 +
                                 9);  // identity, figures, service, answers, counts, training, flags, indicators

    // Салехард first, then Ноябрьск (its two rows in input order), then Губкинский.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Север")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Итого: Г. САЛЕХАРД (профилей: 1)")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("Ромашка")));
    EXPECT_TRUE(lines[4].contains(QStringLiteral("\"Лютик; \"\"и\"\" К\"")));  // quoted cell
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Итого: Г. НОЯБРЬСК (профилей: 2)")));
    EXPECT_EQ(lines[5].split(u';')[srsp], QStringLiteral("40"));
    EXPECT_TRUE(lines[6].contains(QStringLiteral("Старый")));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("Итого: Г. ГУБКИНСКИЙ")));
    const QStringList overall = lines[8].split(u';');
    EXPECT_TRUE(overall[0].startsWith(QStringLiteral("Итого по всем районам (профилей: 4)")));
    EXPECT_EQ(overall[srsp], QStringLiteral("100"));
    EXPECT_EQ(overall[money], QStringLiteral("48,2"));

    // The indicators, by hand: 2 injured in each new profile, none in the old one;
    // 5 workplaces of each class in all, 25 of 35 in harmful classes. A total's come
    // from its summed counts: Ноябрьск's Кч is 4 × 1000 / 40, not the rows' mean.
    const int kch = header.indexOf(QStringLiteral("Кч")), kt = header.indexOf(QStringLiteral("Кт"));
    const int harmful = header.indexOf(QStringLiteral("Вредные РМ, %"));
    ASSERT_GE(kch, 0);
    auto cell = [&](int line, int col) { return lines[line].split(u';')[col]; };
    EXPECT_EQ(cell(3, kch), QStringLiteral("200,00"));  // Ромашка: 2 × 1000 / 10
    EXPECT_EQ(cell(5, kch), QStringLiteral("100,00"));
    EXPECT_EQ(cell(8, kch), QStringLiteral("60,00"));  // 6 × 1000 / 100
    EXPECT_EQ(cell(3, harmful), QStringLiteral("71,4"));
    EXPECT_EQ(cell(6, kt), QString()) << "no injured: nothing to divide by";
    EXPECT_EQ(cell(6, harmful), QString()) << "no workplaces assessed";

    // The same bytes whatever the number of threads; and -o writes only there.
    const QString out = dir.filePath(QStringLiteral("out/s.csv"));
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    EXPECT_EQ(pftool({QStringLiteral("summary"), QStringLiteral("--jobs"), QStringLiteral("1"), dir.path()}).out,
              r.out);
    EXPECT_EQ(pftool({QStringLiteral("summary"), QStringLiteral("--jobs"), QStringLiteral("7"), QStringLiteral("-o"),
                      out, dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b"))})
                  .status,
              1);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), r.out);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("a"))).entryList(QDir::Files).size(), 2);
}

TEST_F(Batch, SummaryKeepsLongTextsWhole)
{
    // 250 Cyrillic letters are 500 bytes of UTF-8: a name longer than any short cell.
    const QString name = QString(249, QChar(0x0416)) + u'Я';
    put(QStringLiteral("long.pf"), goodProfile(4, name, 10).bytes);
    const Ran r = pftool({QStringLiteral("summary"), dir.path()});
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    const QStringList lines = QString::fromUtf8(r.out.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(
        lines[1].contains(u';' + name + u';' + QString::fromLatin1(InnFor(name)) + QStringLiteral(";01.11.11;")))
        << qPrintable(lines[1]);
}

// Control characters of stored texts: a CR stays a CR in the workbook (XML would make
// a raw one a LF), a NUL never goes raw into the CSV.
TEST_F(Batch, SummaryKeepsOddCharactersReadable)
{
    RawProfile p = goodProfile(4, QStringLiteral("Ромашка\rЛютик"), 10);
    p.text(Cur::Opf, cp(QStringLiteral("ОО") + QChar(0) + QStringLiteral("О")));
    put(QStringLiteral("in/1.pf"), p.bytes);

    const QString csv = dir.filePath(QStringLiteral("s.csv"));
    Ran r = pftool({QStringLiteral("summary"), QStringLiteral("-o"), csv, dir.filePath(QStringLiteral("in"))});
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains('\0'));
    EXPECT_TRUE(bytes.contains(QStringLiteral(";ОО\uFFFDО;").toUtf8())) << bytes.constData();
    EXPECT_TRUE(bytes.contains(QStringLiteral(";\"Ромашка\rЛютик\";").toUtf8())) << bytes.constData();

    const QString book = dir.filePath(QStringLiteral("s.xlsx"));
    r = pftool({QStringLiteral("summary"), QStringLiteral("-o"), book, dir.filePath(QStringLiteral("in"))});
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    auto opened = xlsx::Workbook::open(book);
    ASSERT_TRUE(opened.ok()) << qPrintable(opened.error().message);
    const xlsx::Sheet& sh = (*opened)->sheets()[0];
    QStringList row;
    for (int c = 1; c < 10; ++c)
        row << (sh.cell(2, c) ? sh.cell(2, c)->value.text : QString());
    EXPECT_TRUE(row.contains(QStringLiteral("Ромашка\rЛютик"))) << qPrintable(row.join(u'|'));
}

TEST_F(Batch, SummaryAsWorkbook)
{
    put(QStringLiteral("in/1.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    RawProfile odd = goodProfile(4, QStringLiteral("=Лютик"), 30);
    odd.text(Cur::Sredstv, cp(QStringLiteral("много")));  // no amount: kept as text, left out of the total
    put(QStringLiteral("in/2.pf"), odd.bytes);
    put(QStringLiteral("in/3.pf"), goodProfile(1, QStringLiteral("Север"), 20).bytes);
    const QString out = dir.filePath(QStringLiteral("svod.xlsx"));

    const Ran r = pftool({QStringLiteral("summary"), QStringLiteral("-o"), out, dir.filePath(QStringLiteral("in"))});
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.isEmpty());
    auto opened = xlsx::Workbook::open(out);
    ASSERT_TRUE(opened.ok()) << qPrintable(opened.error().message);
    const xlsx::Workbook& wb = **opened;
    ASSERT_EQ(wb.sheets().size(), 1u);
    const xlsx::Sheet& sh = wb.sheets()[0];
    auto cell = [&](int row, int col) {
        const xlsx::Cell* c = sh.cell(row, col);
        return c ? c->value : xlsx::CellValue{};
    };
    auto bold = [&](int row, int col) {
        const xlsx::Cell* c = sh.cell(row, col);
        return c && wb.styles().font(wb.styles().cellStyle(c->style).font).bold;
    };
    auto column = [&](const QString& header) {
        for (int c = 1; c < 200; ++c)
            if (cell(1, c).text == header)
                return c;
        return 0;
    };
    const int name = column(QStringLiteral("Предприятие")), inn = column(QStringLiteral("ИНН"));
    const int srsp = column(QStringLiteral("Среднесписочная численность"));
    const int money = column(QStringLiteral("Израсходовано, тыс. руб"));
    const int last = column(QStringLiteral("Средний или крупный бизнес"));
    ASSERT_TRUE(name && inn && srsp && money);
    EXPECT_EQ(last, 8 + 5 + 2 + 8 + 70 + 1 + 8);
    EXPECT_EQ(cell(1, 1).text, QStringLiteral("Файл"));
    EXPECT_TRUE(bold(1, 1));
    EXPECT_EQ(sh.col(1).width, 40);
    EXPECT_EQ(sh.col(name).width, 36);

    // Rows: Салехард's profile and total, then Ноябрьск's two and total, then overall.
    EXPECT_EQ(cell(2, name).text, QStringLiteral("Север"));
    EXPECT_EQ(cell(2, inn).kind, xlsx::CellValue::Text);  // an INN keeps its leading digits as text
    EXPECT_EQ(cell(2, inn).text, QString::fromLatin1(InnFor(QStringLiteral("Север"))));
    EXPECT_EQ(cell(2, srsp).kind, xlsx::CellValue::Number);
    EXPECT_EQ(cell(2, srsp).number, 20);
    EXPECT_EQ(cell(2, money).kind, xlsx::CellValue::Number);
    EXPECT_DOUBLE_EQ(cell(2, money).number, 15.6);
    EXPECT_FALSE(bold(2, srsp));
    EXPECT_EQ(cell(5, name).text, QStringLiteral("=Лютик"));  // a text, never a formula
    EXPECT_EQ(cell(5, money).text, QStringLiteral("много"));
    EXPECT_TRUE(cell(6, 1).text.startsWith(QStringLiteral("Итого: Г. НОЯБРЬСК (профилей: 2)")));
    EXPECT_EQ(cell(6, srsp).number, 40);
    EXPECT_DOUBLE_EQ(cell(6, money).number, 15.6);
    EXPECT_TRUE(bold(6, 1));
    EXPECT_TRUE(bold(6, srsp));
    EXPECT_TRUE(cell(7, 1).text.startsWith(QStringLiteral("Итого по всем районам (профилей: 3)")));
    EXPECT_EQ(cell(7, srsp).number, 60);
    EXPECT_DOUBLE_EQ(cell(7, money).number, 31.2);
    EXPECT_EQ(cell(8, 1).kind, xlsx::CellValue::Empty);

    // The indicators are formulas over the row's own cells with their values stored;
    // a total's are over its sums. Computing the formulas again gives the same values.
    const int kch = column(QStringLiteral("Кч")), harmful = column(QStringLiteral("Вредные РМ, %"));
    const int perWorker = column(QStringLiteral("Затраты на работника, тыс. руб."));
    ASSERT_TRUE(kch && harmful && perWorker);
    const struct {
        int row, col;
        double value;
    } indicators[] = {
        {2, kch, 100},        {4, kch, 200},     {6, kch, 100},        {7, kch, 100}, {2, harmful, 2500.0 / 35},
        {4, perWorker, 1.56}, {5, perWorker, 0}, {6, perWorker, 0.39},
    };
    for (const auto& k : indicators) {
        SCOPED_TRACE(k.row);
        EXPECT_NEAR(cell(k.row, k.col).number, k.value, 1e-9);
        const auto f = sh.formulas.find({k.row, k.col});
        ASSERT_TRUE(f != sh.formulas.end());
        EXPECT_TRUE(f->second.text.startsWith(QStringLiteral("IF("))) << qPrintable(f->second.text);
    }
    auto again = xlsx::Workbook::open(out);
    ASSERT_TRUE(again.ok());
    (void)xlsx::Recalculate(**again, QDate(2019, 12, 20));
    for (const auto& k : indicators) {
        const xlsx::Cell* c = (*again)->sheets()[0].cell(k.row, k.col);
        if (k.col != perWorker || c->value.kind == xlsx::CellValue::Number) {  // N() may not be computed here
            EXPECT_NEAR(c->value.number, k.value, 1e-9) << k.row;
        }
    }

    // A folder that is not there: a message, and the summary written before stays.
    const QByteArray before = [&] {
        QFile f(out);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const Ran failed = pftool({QStringLiteral("summary"), QStringLiteral("-o"),
                               dir.filePath(QStringLiteral("nowhere/s.xlsx")), dir.filePath(QStringLiteral("in"))});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(
        failed.err.contains(QStringLiteral("Не удается записать файл «%1»: ")
                                .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("nowhere/s.xlsx"))))));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// Enough rows that a district's rows go through a temporary file and the workbook's
// sheet is made of many pieces: every row back in its place, whatever the threads.
TEST_F(Batch, SummaryOfManyRowsKeepsTheirOrder)
{
    constexpr int kProfiles = 1500;
    auto nameOf = [](int i) { return QStringLiteral("Предприятие %1").arg(i, 4, 10, QLatin1Char('0')); };
    auto districtOf = [](int i) { return i % 15 == 0 ? 1 : 4; };  // Салехард, then Ноябрьск
    for (int i = 0; i < kProfiles; ++i)
        put(QStringLiteral("in/%1.pf").arg(i, 4, 10, QLatin1Char('0')), goodProfile(districtOf(i), nameOf(i), i).bytes);
    std::vector<int> order;  // the input as the summary groups it
    for (int district : {1, 4})
        for (int i = 0; i < kProfiles; ++i)
            if (districtOf(i) == district)
                order.push_back(i);

    const QString in = dir.filePath(QStringLiteral("in"));
    const Ran r = pftool({QStringLiteral("summary"), QStringLiteral("--jobs"), QStringLiteral("1"), in});
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_EQ(pftool({QStringLiteral("summary"), QStringLiteral("--jobs"), QStringLiteral("7"), in}).out, r.out);
    const QStringList lines = QString::fromUtf8(r.out.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + kProfiles + 2 + 1);
    const int name = int(lines[0].split(u';').indexOf(QStringLiteral("Предприятие")));
    ASSERT_GE(name, 0);
    const int salekhard = kProfiles / 15;
    for (int k = 0, line = 1; k < kProfiles; ++k, ++line) {
        if (k == salekhard) {
            EXPECT_TRUE(lines[line++].startsWith(QStringLiteral("Итого: Г. САЛЕХАРД (профилей: 100)")));
        }
        ASSERT_EQ(lines[line].split(u';')[name], nameOf(order[size_t(k)])) << line;
    }
    EXPECT_TRUE(lines[kProfiles + 2].startsWith(QStringLiteral("Итого: Г. НОЯБРЬСК (профилей: 1400)")));

    // The workbook: the same rows in the same places, the totals in bold.
    const QString out = dir.filePath(QStringLiteral("svod.xlsx"));
    for (const char* jobs : {"1", "7"}) {
        ASSERT_EQ(pftool({QStringLiteral("summary"), QStringLiteral("--jobs"), QLatin1String(jobs),
                          QStringLiteral("-o"), out, in})
                      .status,
                  0);
        auto opened = xlsx::Workbook::open(out);
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.error().message);
        const xlsx::Sheet& sh = (*opened)->sheets()[0];
        auto text = [&](int row, int col) {
            const xlsx::Cell* c = sh.cell(row, col);
            return c ? c->value.text : QString();
        };
        for (int line = 1; line < lines.size(); ++line)
            ASSERT_EQ(text(line + 1, name + 1), lines[line].split(u';')[name].remove(u'"')) << jobs << " " << line;
        EXPECT_TRUE(text(salekhard + 2, 1).startsWith(QStringLiteral("Итого: Г. САЛЕХАРД")));
        EXPECT_TRUE(text(kProfiles + 4, 1).startsWith(QStringLiteral("Итого по всем районам (профилей: 1500)")));
        EXPECT_EQ(text(kProfiles + 5, 1), QString());
    }
    // Nothing of the temporary files stays beside the summary.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("svod.xlsx")});

    // LibreOffice reads the same rows out of it.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        GTEST_SKIP() << "soffice is not installed";
    }
    QProcess lo;
    lo.setWorkingDirectory(dir.path());
    lo.start(soffice, {QStringLiteral("-env:UserInstallation=file://%1/lo-profile").arg(dir.path()),
                       QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                       QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76"), QStringLiteral("--outdir"),
                       dir.filePath(QStringLiteral("lo")), out});
    ASSERT_TRUE(lo.waitForFinished(120000));
    QFile converted(dir.filePath(QStringLiteral("lo/svod.csv")));
    ASSERT_TRUE(converted.open(QIODevice::ReadOnly)) << lo.readAllStandardError().constData();
    const QStringList theirs = QString::fromUtf8(converted.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(theirs.size(), lines.size());
    for (int line = 0; line < lines.size(); ++line)
        ASSERT_EQ(theirs[line].split(u';')[name].remove(u'"'), lines[line].split(u';')[name].remove(u'"')) << line;
}

// A stored text that is no finite amount stays as it is and out of the totals.
TEST_F(Batch, SummaryTotalsOnlyAmounts)
{
    const char* amounts[] = {"15,6", "inf", "nan", "1e999", "1,5,3", "0x1A", "2,5"};
    int i = 0;
    for (const char* a : amounts) {
        RawProfile p = goodProfile(4, QStringLiteral("П"), 1);
        p.text(Cur::Sredstv, a);
        put(QStringLiteral("%1.pf").arg(i++), p.bytes);
    }
    const Ran r = pftool({QStringLiteral("summary"), dir.path()});
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    const QStringList lines = QString::fromUtf8(r.out.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const int money = lines[0].split(u';').indexOf(QStringLiteral("Израсходовано, тыс. руб"));
    ASSERT_GE(money, 0);
    for (int row = 0; row < i; ++row)
        EXPECT_EQ(lines[1 + row].split(u';')[money], QString::fromLatin1(amounts[row]));
    EXPECT_EQ(lines.last().split(u';')[money], QStringLiteral("18,1"));
}

TEST_F(Batch, BadInputGoesOn)
{
    put(QStringLiteral("ok one.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
#ifdef _WIN32
    const QString oddName = QStringLiteral("стр'анное; имя.pf");  // no '"' in a Windows name
#else
    const QString oddName = QStringLiteral("стр\"анное; имя.pf");
#endif
    const QString odd = put(oddName, goodProfile(4, QStringLiteral("Север"), 10).bytes);
    put(QStringLiteral("big.pf"), goodProfile(4, QStringLiteral("Большой"), 1).bytes + QByteArray(1 << 20, 'x'));
    put(QStringLiteral("empty.pf"), QByteArray());
    QDir(dir.path()).mkdir(QStringLiteral("folder.pf"));
    if (CanLockFolders()) {
        const QString locked = dir.filePath(QStringLiteral("locked"));
        QDir().mkdir(locked);
        QFile::setPermissions(locked, QFileDevice::Permissions());
    }
    const Ran r = pftool({QStringLiteral("check"), dir.path(), dir.filePath(QStringLiteral("missing"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("missing: нет такого файла или папки")));
    EXPECT_TRUE(r.out.contains("empty.pf: Файл:"));
    EXPECT_FALSE(r.out.contains("big.pf"));
    EXPECT_FALSE(r.out.contains(odd.toUtf8()));
    if (CanLockFolders()) {
        EXPECT_TRUE(r.err.contains(QStringLiteral("locked: не удается прочитать папку: нет доступа")));
    }

    EXPECT_EQ(pftool({QStringLiteral("check")}).status, 2);
    EXPECT_EQ(pftool({QStringLiteral("check"), QStringLiteral("--bogus"), dir.path()}).status, 2);
    EXPECT_EQ(pftool({QStringLiteral("summary"), QStringLiteral("-o"), QStringLiteral("x.txt"), dir.path()}).status, 2);
    EXPECT_EQ(pftool({QStringLiteral("summary"), QStringLiteral("--jobs"), QStringLiteral("0"), dir.path()}).status, 2);
}

// The rows a summary keeps out of memory come back as they went in: whole, in order,
// across the file's pieces and what was never written to it.
TEST(Spill, GivesBackWhatItWasGiven)
{
    QTemporaryDir dir;
    Spill spill(dir.path());
    QByteArray given;
    for (int i = 0; given.size() < (3 << 20) + 12345; ++i) {
        const QByteArray row = QByteArray::number(i).repeated(1 + i % 700) + "\r\n";
        given += row;
        ASSERT_FALSE(spill.append(row).has_value());
    }
    ASSERT_EQ(spill.size(), given.size());
    QByteArray back;
    std::optional<Error> readError;
    ASSERT_TRUE(spill.writeTo(
        [&](const QByteArray& piece) {
            back += piece;
            return true;
        },
        readError));
    EXPECT_FALSE(readError.has_value());
    EXPECT_TRUE(back == given);
    QByteArray part;
    ASSERT_FALSE(spill.read(given.size() - 300000, 200000, part).has_value());
    EXPECT_TRUE(part == given.mid(given.size() - 300000, 200000));

    // A write that fails stops it.
    int writes = 0;
    EXPECT_FALSE(spill.writeTo(
        [&](const QByteArray&) {
            ++writes;
            return false;
        },
        readError));
    EXPECT_EQ(writes, 1);
}

// The workbook's rows are written straight from the packed rows; the workbook writer,
// given the cells' values, is what they must match byte for byte. Each case fills every
// column, summed or not, with one cell.
TEST(SummaryXlsxRows, MatchTheWorkbookWritersRows)
{
    const SummaryColumns& columns = SummaryColumnList();
    const int cells = int(columns.numeric.size()) - IndicatorCount;
    const QList<QVariant> cases = {qint64(0),
                                   qint64(-5),
                                   qint64(7),
                                   qint64(10000),
                                   qint64(100000),
                                   qint64(1000000),
                                   qint64(-120),
                                   qint64(1234567890123),
                                   qint64(9007199254740993),
                                   QString(),
                                   QStringLiteral("15,6"),
                                   QStringLiteral("15,60"),
                                   QStringLiteral("0,05"),
                                   QStringLiteral("0,001"),
                                   QStringLiteral("0,0001"),
                                   QStringLiteral("0,00001"),
                                   QStringLiteral("-0"),
                                   QStringLiteral("-0,5"),
                                   QStringLiteral("0"),
                                   QStringLiteral("007"),
                                   QStringLiteral("1e5"),
                                   QStringLiteral("+7"),
                                   QStringLiteral(" 12 "),
                                   QStringLiteral("100000"),
                                   QStringLiteral("1234567,125"),
                                   QStringLiteral("12345678901,5"),
                                   QStringLiteral("0,1234567890123456"),
                                   QStringLiteral("inf"),
                                   QStringLiteral("1,2,3"),
                                   QStringLiteral("Ромашка"),
                                   QStringLiteral(" впереди"),
                                   QStringLiteral("позади "),
                                   QStringLiteral("a&b<c>\"d'e"),
                                   QStringLiteral("x_x0041_y"),
                                   QStringLiteral("_x00e9"),
                                   QStringLiteral("таб\tы"),
                                   QStringLiteral("строка\r\nвторая"),
                                   QStringLiteral("\u00a0неразрывный"),
                                   QStringLiteral("конец\u3000"),
                                   QStringLiteral("смайл😀"),
                                   QStringLiteral("\uFEFFbom"),
                                   QStringLiteral("упр\x01"),
                                   QStringLiteral("«Ёлка»"),
                                   QStringLiteral("\uFFFE"),
                                   QStringLiteral("\uE000частный"),
                                   QStringLiteral("ключ\x7F")};
    for (const QVariant& v : cases) {
        SummaryRow row;
        for (int c = 0; c < cells; ++c)
            row.add(v);
        // The values as the workbook writer takes them: a whole number, an amount in a
        // summed column, a text; the indicators as formulas with their values.
        QList<xlsx::SimpleSheet::Value> values;
        int c = 0;
        row.forEach([&](const SummaryCell& cell) {
            const QString text = QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size()));
            if (cell.number)
                values << xlsx::ReadNumber(cell.text).value_or(0.0);
            else if (const auto amount = columns.numeric[c] ? ReadAmount(text) : std::nullopt)
                values << *amount;
            else
                values << text;
            ++c;
        });
        const IndicatorCounts counts = SummaryIndicatorCounts(SummaryAmounts(row));
        for (int i = 0; i < IndicatorCount; ++i)
            values << xlsx::SimpleFormula{SummaryIndicatorFormula(Indicator(i)), IndicatorValue(Indicator(i), counts)};
        for (const bool total : {false, true}) {
            QByteArray expected;
            xlsx::AppendSimpleRow(expected, values, 123457, total);
            std::string made;
            AppendSummaryXlsxRow(made, row, 123457, total);
            EXPECT_EQ(QByteArray::fromStdString(made), expected) << v.toString().toStdString();
        }
    }
}
