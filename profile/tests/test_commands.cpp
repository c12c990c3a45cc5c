// The save and load commands on snapshots of the window, with scripted dialogs.
#include "profile/LoadCommand.h"
#include "profile/SaveCommand.h"
#include "profile/Win1251.h"
#include "tests/RawProfile.h"
#include "tests/SampleForm.h"
#include "tests/ScriptedDialogs.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Shown = ScriptedDialogs::Shown;

struct FakeReport : ReportHooks {
    std::optional<Error> openError, exportError;
    QStringList calls;
    std::optional<Error> open(UserDialogs&) override
    {
        calls << QStringLiteral("open");
        return openError;
    }
    Result<QByteArray> exportReport(const Profile& f) override
    {
        calls << QStringLiteral("export ") + f.name;
        if (exportError)
            return *exportError;
        return QByteArray("%PDF- of ") + f.name.toUtf8();
    }
};

// Runs each test in a fresh current directory.
class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override { QDir::setCurrent(previous); }

    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }

    QTemporaryDir dir;
    QString previous;
};

const QDate kToday(2019, 7, 15);  // no period question in July

}  // namespace

TEST_F(Commands, SavesBothFilesUnderTheBaseName)
{
    ScriptedDialogs d;
    FakeReport report;
    TProfileRec rec{};
    const SaveResult r = RunSaveCommand(RequiredForm(), rec, d, kToday, &report);
    EXPECT_TRUE(r.saved);
    EXPECT_TRUE(r.innValid);
    EXPECT_EQ(r.fileName, QStringLiteral("4_Ромашка_2019_Годовой.pf"));
    EXPECT_EQ(r.reportFileName, QStringLiteral("4_Ромашка_2019_Годовой.pdf"));
    EXPECT_EQ(report.calls, (QStringList{QStringLiteral("open"), QStringLiteral("export Ромашка")}));
    EXPECT_EQ(d.shown,
              (QList<Shown>{{Shown::Message, QStringLiteral("Сохранен файл: \n\r4_Ромашка_2019_Годовой.pf")}}));
    EXPECT_EQ(files(),
              (QStringList{QStringLiteral("4_Ромашка_2019_Годовой.pdf"), QStringLiteral("4_Ромашка_2019_Годовой.pf")}));
    QFile f(r.fileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), 14532);
    f.close();  // Windows replaces no file that is open without delete sharing, as QFile opens it

    // Saving again replaces without a question.
    d.clear();
    EXPECT_TRUE(RunSaveCommand(RequiredForm(), rec, d, kToday, &report).saved) << d.texts().join(u'|').toStdString();
    EXPECT_EQ(d.shown.size(), 1);

    // Half-year: the trailing space of the period stays in the name.
    Profile half = RequiredForm();
    half.period = 0;
    EXPECT_EQ(RunSaveCommand(half, rec, d, kToday, nullptr).fileName, QStringLiteral("4_Ромашка_2019_1 полугодие .pf"));
}

TEST_F(Commands, StopsOfTheChecks)
{
    struct Case {
        const char* what;
        void (*set)(Profile&);
        const char* message;
    } cases[] = {
        {"9 digits", [](Profile& f) { f.inn = QStringLiteral("123456789"); },
         "Проверьте правильность ИНН! Сохранение невозможно!"},
        {"opf", [](Profile& f) { f.opf = QStringLiteral("  "); },
         "Не заполнена организационно-правовая форма! Сохранение невозможно!"},
        {"okved", [](Profile& f) { f.okved.clear(); }, "Не заполнен ОКВЭД! Сохранение невозможно!"},
        {"name", [](Profile& f) { f.name.clear(); }, "Не заполнено название предприятия! Сохранение невозможно!"},
        {"doljn", [](Profile& f) { f.doljn.clear(); }, "Не заполнена должность руководителя! Сохранение невозможно!"},
        {"fio", [](Profile& f) { f.fio = QStringLiteral(" "); },
         "Не заполнена ФИО руководителя! Сохранение невозможно!"},
        {"np", [](Profile& f) { f.np.clear(); }, "Не заполнен населенный пункт! Сохранение невозможно!"},
        {"adr of three spaces", [](Profile& f) { f.adr = QStringLiteral("   "); },
         "Не заполнен адрес! Сохранение невозможно!"},
        {"class 3.2: 5 in the period, 3 in all",
         [](Profile& f) {
             f.count(3, ColInPeriod, 0) = QStringLiteral("5");
             f.count(3, ColTotal, 0) = QStringLiteral("3");
         },
         "Количество рабочих мест, оценённых с классом условий труда 3.2 \n\r В ТЧЕТНОМ ПЕРИОДЕ больше чем ВСЕГО\n\rСохранение отменено!"},
        {"class 4", [](Profile& f) { f.count(6, ColInPeriod, 0) = QStringLiteral("1"); },
         "Количество рабочих мест, оценённых с классом условий труда 4 \n\r В ТЧЕТНОМ ПЕРИОДЕ больше чем ВСЕГО\n\rСохранение отменено!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile f = RequiredForm();
        c.set(f);
        ScriptedDialogs d;
        TProfileRec rec{};
        FakeReport report;
        const SaveResult r = RunSaveCommand(f, rec, d, kToday, &report);
        EXPECT_FALSE(r.saved);
        EXPECT_EQ(d.shown, (QList<Shown>{{Shown::Message, QString::fromUtf8(c.message)}}));
        EXPECT_TRUE(report.calls.isEmpty());
        EXPECT_TRUE(files().isEmpty());
    }
    // A valid INN is black even when a later check stops.
    Profile f = RequiredForm();
    f.adr.clear();
    ScriptedDialogs d;
    TProfileRec rec{};
    const SaveResult r = RunSaveCommand(f, rec, d, kToday, nullptr);
    EXPECT_TRUE(r.innValid);
}

TEST_F(Commands, PassingComparisons)
{
    Profile f = RequiredForm();
    f.count(3, ColInPeriod, 0) = QStringLiteral("3");
    f.count(3, ColTotal, 0) = QStringLiteral("3");
    f.count(0, ColInPeriod, 1) = QStringLiteral("5");  // workers are not compared
    ScriptedDialogs d;
    TProfileRec rec{};
    EXPECT_TRUE(RunSaveCommand(f, rec, d, kToday, nullptr).saved);
}

TEST_F(Commands, StaffListAgainstTheService)
{
    const QStringList member(5, QStringLiteral("x"));
    struct Case {
        const char* what;
        int sot;
        int rows;
        QList<bool> answers;
        QList<Shown> shown;
        bool saved;
        bool staffPage;
    } cases[] = {
        {"Нет with two rows, Yes",
         0,
         2,
         {true},
         {{Shown::Question, QStringLiteral("Работников службы ОТ: 2 Действительно отсутствует служба ОТ?")}},
         true,
         false},
        {"Нет with two rows, No",
         0,
         2,
         {false},
         {{Shown::Question, QStringLiteral("Работников службы ОТ: 2 Действительно отсутствует служба ОТ?")},
          {Shown::Message, QStringLiteral("Укажите наличие службы ОТ! Сохранение отменено!")}},
         false,
         false},
        {"Да with none",
         1,
         0,
         {},
         {{Shown::Message, QStringLiteral("При наличии службы охраны труда необходимо указать сотрудников!")}},
         false,
         true},
        {"Да with one, Yes",
         1,
         1,
         {true},
         {{Shown::Message, QStringLiteral("Наличие службы охраны труда предполагает не менее двух сотрудников!")},
          {Shown::Question,
           QStringLiteral(
               "Наличие службы охраны труда предполагает не менее двух сотрудников!\n\rПродолжить сохранение ОРГЛИСТ?")}},
         true,
         false},
        {"Да with one, No",
         1,
         1,
         {false},
         {{Shown::Message, QStringLiteral("Наличие службы охраны труда предполагает не менее двух сотрудников!")},
          {Shown::Question,
           QStringLiteral(
               "Наличие службы охраны труда предполагает не менее двух сотрудников!\n\rПродолжить сохранение ОРГЛИСТ?")},
          {Shown::Message, QStringLiteral("Укажите сотрудников службы ОТ! Сохранение отменено!")}},
         false,
         true},
        {"Да with two", 1, 2, {}, {}, true, false},
        {"Нет with none", 0, 0, {}, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile f = RequiredForm();
        f.sot = c.sot;
        f.staff = QList<QStringList>(c.rows, member);
        ScriptedDialogs d;
        d.answers = c.answers;
        TProfileRec rec{};
        const SaveResult r = RunSaveCommand(f, rec, d, kToday, nullptr);
        EXPECT_EQ(r.saved, c.saved);
        EXPECT_EQ(r.showStaffPage, c.staffPage);
        QList<Shown> shown = d.shown;
        if (r.saved)
            shown.removeLast();  // the final message
        EXPECT_EQ(shown, c.shown);
        if (r.saved && c.sot == 0 && c.rows == 2) {
            EXPECT_EQ(rec.Sot, 0);
        }
    }
}

TEST_F(Commands, YearAndPeriodQuestions)
{
    struct Case {
        const char* what;
        QDate today;
        const char* year;
        int period;
        QList<bool> answers;
        QStringList questions;
        bool saved;
    } cases[] = {
        {"2018 on a date in 2019, No",
         QDate(2019, 7, 1),
         "2018",
         1,
         {false},
         {QStringLiteral("Год отчета: 2018\rотличается от текущего (2019)!\rВы уверены ?")},
         false},
        {"2018 on a date in 2019, Yes",
         QDate(2019, 7, 1),
         "2018",
         1,
         {true},
         {QStringLiteral("Год отчета: 2018\rотличается от текущего (2019)!\rВы уверены ?")},
         true},
        {"15 March, half-year",
         QDate(2019, 3, 15),
         "2019",
         0,
         {true},
         {QStringLiteral("установлен период отчета: 1 полугодие\rВы уверены ?")},
         true},
        {"15 March, annual", QDate(2019, 3, 15), "2019", 1, {}, {}, true},
        {"15 July, half-year", QDate(2019, 7, 15), "2019", 0, {}, {}, true},
        {"15 July, annual", QDate(2019, 7, 15), "2019", 1, {}, {}, true},
        {"1 August, annual, No",
         QDate(2019, 8, 1),
         "2019",
         1,
         {false},
         {QStringLiteral("установлен период отчета: годовой\rВы уверены ?")},
         false},
        {"1 August, half-year", QDate(2019, 8, 1), "2019", 0, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile f = RequiredForm();
        f.year = QString::fromUtf8(c.year);
        f.period = c.period;
        ScriptedDialogs d;
        d.answers = c.answers;
        TProfileRec rec{};
        const SaveResult r = RunSaveCommand(f, rec, d, c.today, nullptr);
        EXPECT_EQ(r.saved, c.saved);
        QStringList questions;
        for (const Shown& s : d.shown)
            if (s.kind == Shown::Question)
                questions << s.text;
        EXPECT_EQ(questions, c.questions);
        if (!c.saved) {
            EXPECT_EQ(d.shown.last(), (Shown{Shown::Message, QStringLiteral("Сохранение отменено!")}));
        }
    }
}

TEST_F(Commands, FailuresThatWriteNothing)
{
    struct Case {
        const char* what;
        void (*set)(Profile&);
        Shown::Kind kind;
        const char* contains;
    } cases[] = {
        {"empty year", [](Profile& f) { f.year.clear(); }, Shown::Error, "«»"},
        {"count of eleven digits", [](Profile& f) { f.count(1, ColTotal, 2) = QStringLiteral("12345678901"); },
         Shown::Error, "12345678901"},
        {"in-period count that is no number", [](Profile& f) { f.count(0, ColInPeriod, 0) = QStringLiteral("x"); },
         Shown::Error, "«x»"},
        {"twelve contacts",
         [](Profile& f) { f.contacts = QList<QStringList>(12, QStringList(2, QStringLiteral("a"))); }, Shown::Message,
         "не более 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile f = RequiredForm();
        c.set(f);
        ScriptedDialogs d;
        TProfileRec rec{};
        EXPECT_FALSE(RunSaveCommand(f, rec, d, kToday, nullptr).saved);
        ASSERT_EQ(d.shown.size(), 1);
        EXPECT_EQ(d.shown[0].kind, c.kind);
        EXPECT_TRUE(d.shown[0].text.contains(QString::fromUtf8(c.contains))) << d.shown[0].text.toStdString();
        EXPECT_TRUE(files().isEmpty());
    }

    // An unreadable template ends the save before anything is written.
    FakeReport report;
    report.openError = Error{QStringLiteral("Шаблон не читается")};
    ScriptedDialogs d;
    TProfileRec rec{};
    EXPECT_FALSE(RunSaveCommand(RequiredForm(), rec, d, kToday, &report).saved);
    EXPECT_EQ(d.shown, (QList<Shown>{{Shown::Error, QStringLiteral("Шаблон не читается")}}));
    EXPECT_TRUE(files().isEmpty());

    // A report that cannot be made is no reason to keep the profile unwritten.
    FakeReport failing;
    failing.exportError = Error{QStringLiteral("PDF не записан")};
    ScriptedDialogs quiet;
    const SaveResult saved = RunSaveCommand(RequiredForm(), rec, quiet, kToday, &failing);
    EXPECT_TRUE(saved.saved);
    EXPECT_TRUE(saved.reportFileName.isEmpty());
    EXPECT_EQ(quiet.shown,
              (QList<Shown>{{Shown::Message, QStringLiteral("Сохранен файл: \n\r4_Ромашка_2019_Годовой.pf")}}));
}

// A save whose profile file cannot be written replaces neither file: the report of
// the entries that were not saved never stands beside the old profile.
TEST_F(Commands, AFailedProfileLeavesTheOldReport)
{
    auto put = [&](const QString& name, const QByteArray& bytes) { PutFile(dir.filePath(name), bytes); };
    put(QStringLiteral("4_Ромашка_2019_Годовой.pdf"), "old report");
    // A folder in the profile's place: the profile cannot be written.
    put(QStringLiteral("elsewhere"), "not ours");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("4_Ромашка_2019_Годовой.pf")));
    ScriptedDialogs d;
    FakeReport report;
    TProfileRec rec{};
    const SaveResult r = RunSaveCommand(RequiredForm(), rec, d, kToday, &report);
    EXPECT_FALSE(r.saved);
    ASSERT_EQ(d.shown.size(), 1);
    EXPECT_EQ(d.shown[0].kind, Shown::Error);
    EXPECT_TRUE(d.shown[0].text.contains(QStringLiteral("4_Ромашка_2019_Годовой.pf"))) << d.shown[0].text.toStdString();
    auto read = [&](const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(read(QStringLiteral("4_Ромашка_2019_Годовой.pdf")), "old report");
    EXPECT_EQ(read(QStringLiteral("elsewhere")), "not ours");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              3)
        << "no temporary left";
}

TEST_F(Commands, NameWithQuotesAndSystemErrors)
{
    Profile f = RequiredForm();
    f.name = QStringLiteral("\"Ромашка\"");
    ScriptedDialogs d;
    TProfileRec rec{};
    SaveResult r = RunSaveCommand(f, rec, d, kToday, nullptr);
    EXPECT_EQ(r.fileName, QStringLiteral("4_Ромашка_2019_Годовой.pf"));
    EXPECT_EQ(GetText(rec.Name), QStringLiteral("\"Ромашка\""));  // the record keeps the marks

    // A folder where the file should go: the system's error, no final message.
    QDir().mkdir(QStringLiteral("4_Север_2019_Годовой.pf"));
    f.name = QStringLiteral("Север");
    d.clear();
    r = RunSaveCommand(f, rec, d, kToday, nullptr);
    EXPECT_FALSE(r.saved);
    ASSERT_EQ(d.shown.size(), 1);
    EXPECT_EQ(d.shown[0].kind, Shown::Error);
}

TEST_F(Commands, LoadChoosesReadsAndRejects)
{
    QDir().mkdir(QStringLiteral("other"));
    RawProfile good;
    good.sign(3);
    good.text(Cur::Name, ToWin1251(QStringLiteral("Север")));
    auto put = [&](const QString& name, const QByteArray& bytes) { return PutFile(dir.filePath(name), bytes); };
    const QString goodFile = put(QStringLiteral("other/good.pf"), good.bytes);
    RawProfile v4;
    v4.sign(4);

    struct Case {
        std::optional<QString> chosen;
        QList<Shown> shown;
        bool accepted;
    } cases[] = {
        {std::nullopt, {}, false},
        {put(QStringLiteral("short.pf"), QByteArray(100, '\0')),
         {{Shown::Message, QStringLiteral("Ошибка загрузки ОРГЛИСТ! ")}},
         false},
        {put(QStringLiteral("text.pf"), QByteArray("text ").repeated(4000)),
         {{Shown::Message, QStringLiteral("Файл НЕ ЯВЛЯЕТСЯ ОРГЛИСТ!!")}},
         false},
        {put(QStringLiteral("v4.pf"), v4.bytes), {{Shown::Message, QStringLiteral("Неверная версия файла!")}}, false},
        {goodFile, {}, true},
    };
    for (const Case& c : cases) {
        ScriptedDialogs d;
        d.openFiles = {c.chosen};
        QDir::setCurrent(dir.path());
        const auto r = RunLoadCommand(d);
        EXPECT_EQ(d.lastOpenFolder, dir.path());
        ASSERT_FALSE(d.shown.isEmpty());
        EXPECT_EQ(d.shown[0], (Shown{Shown::OpenFile, QStringLiteral("Загрузка данных ОРГЛИСТ")}));
        EXPECT_EQ(d.shown.mid(1), c.shown);
        EXPECT_EQ(r.has_value(), c.accepted);
    }
    // The chosen file's folder is now the current directory.
    EXPECT_EQ(QDir::currentPath(), QDir(dir.filePath(QStringLiteral("other"))).absolutePath());

    // A file that vanished: the system's reason in an error box.
    ScriptedDialogs d;
    d.openFiles = {dir.filePath(QStringLiteral("gone.pf"))};
    EXPECT_FALSE(RunLoadCommand(d));
    ASSERT_EQ(d.shown.size(), 2);
    EXPECT_EQ(d.shown[1].kind, Shown::Error);
}
