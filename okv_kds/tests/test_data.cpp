/*
 * Tests the classifier at three stages: the source tables as read and checked, the constants built
 * into the program, and the table object that moves over them. The built-in rows are compared with
 * the source files, so a stale build or a changed order shows up. The checker is tried on a small
 * sound classifier with one edit at a time. The last test runs the real build tool as a separate
 * process and looks at its exit code, messages and output file.
 */
#include "okv_kds/OkvCheck.h"
#include "okv_kds/OkvData.h"
#include "tests/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// EXPECT is used because ASSERT cannot leave a function that returns a value; a file that does not
// open fails the test and yields empty bytes.
QByteArray SourceFile(const char* name)
{
    QFile f(SourcePath(QStringLiteral("okv_kds/data/") + QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Scans from the top and gives -1 for an absent code. If both codes of a neighbour test were
// absent, -1 would be compared with 0, so the test would still fail.
int RowOf(QStringView code)
{
    const auto rows = OkvCodeRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].code == code)
            return int(i);
    return -1;
}

}  // namespace

TEST(OkvTables, BuiltInTablesKeepEveryRule)
{
    // An exact count: adding or dropping a source row means changing it here and in
    // OpensOnTheFirstRowWithItsSection.
    EXPECT_EQ(OkvCodeRows().size(), 2785u);
    EXPECT_EQ(OkvSectionRows().size(), 21u);
    EXPECT_EQ(CheckOkvTables(OkvCodeRows(), OkvSectionRows()), QStringList());
}

TEST(OkvTables, BuiltInTablesAreTheSourceRowForRowInStoredOrder)
{
    const QByteArray codes = SourceFile("codes.tsv");
    const QByteArray sections = SourceFile("sections.tsv");
    // The rows are views into the text held by src, so src has to live as long as they are
    // compared.
    const OkvSourceTables src = ReadOkvSource(codes, sections);
    ASSERT_TRUE(src.errors.isEmpty()) << src.errors.join(u'\n').toStdString();
    // The loop indexes both tables with one counter, so unequal sizes must stop the test here.
    ASSERT_EQ(src.codes.size(), OkvCodeRows().size());
    for (size_t i = 0; i < src.codes.size(); ++i) {
        const OkvCodeRow& a = src.codes[i];
        const OkvCodeRow& b = OkvCodeRows()[i];
        // Stops at the first difference: one row too many would shift all the later ones and
        // report each of them.
        ASSERT_TRUE(a.id == b.id && a.razdelId == b.razdelId && a.code == b.code && a.description == b.description)
            << "row " << i << " " << a.code.toString().toStdString();
    }
    ASSERT_EQ(src.sections.size(), OkvSectionRows().size());
    for (size_t i = 0; i < src.sections.size(); ++i) {
        EXPECT_EQ(src.sections[i].id, OkvSectionRows()[i].id);
        EXPECT_EQ(src.sections[i].code, OkvSectionRows()[i].code);
        EXPECT_EQ(src.sections[i].description, OkvSectionRows()[i].description);
    }
}

// Sorting by code would put 66.19.61 before 66.19.7, and 71.12.11 before 71.12.8; the stored order
// has them the other way round.
TEST(OkvTables, RowsOutsideTheStandardOrderStayWhereTheyAreStored)
{
    // Never sorted: these two stand between a sibling and that sibling's children.
    EXPECT_EQ(RowOf(u"66.19.7"), RowOf(u"66.19.6") + 1);
    EXPECT_EQ(RowOf(u"66.19.61"), RowOf(u"66.19.7") + 1);
    EXPECT_EQ(RowOf(u"71.12.8"), RowOf(u"71.12.1") + 1);
    EXPECT_EQ(RowOf(u"71.12.11"), RowOf(u"71.12.8") + 1);
}

TEST(OkvTables, SampleRows)
{
    const OkvCodeRow* wheat = FindOkvCode(u"01.11.11");
    // The lines below dereference the row, so a missing code must end the test here.
    ASSERT_TRUE(wheat);
    EXPECT_EQ(wheat->description, u"Выращивание пшеницы");
    EXPECT_EQ(FindOkvSection(wheat->razdelId)->code, u"РАЗДЕЛ A");
    EXPECT_EQ(OkvCodeRows().front().code, u"01");
    EXPECT_EQ(OkvCodeRows().back().code, u"99.00");
    EXPECT_EQ(OkvSectionRows().back().code, u"РАЗДЕЛ U");
    EXPECT_EQ(OkvSectionRows().back().description, u"ДЕЯТЕЛЬНОСТЬ ЭКСТЕРРИТОРИАЛЬНЫХ ОРГАНИЗАЦИЙ И ОРГАНОВ");
}

TEST(OkvTables, KnownCode)
{
    // Near misses matter most: nothing is trimmed or completed, so a space at either end fails.
    // "01.10" has a valid form but no row, and "0l" ends in a letter.
    const struct {
        const char16_t* code;
        bool known;
    } cases[] = {
        {u"01", true},         {u"01.1", true}, {u"01.11.11", true},  {u"99.00", true},  {u"", false},
        {u"011", false},       {u"01.", false}, {u"01.11.", false},   {u"01.10", false}, {u" 01", false},
        {u"01.11.11 ", false}, {u"0l", false},  {u"РАЗДЕЛ A", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsKnownOkvCode(c.code), c.known) << QString::fromUtf16(c.code).toStdString();
}

TEST(OkvCodeForm, Cases)
{
    // The parent loses one digit and any full stop left at the end: "01.11.1" gives "01.11", and
    // "01.1" gives "01". For malformed codes the parent column is only a filler and is not
    // compared.
    const struct {
        const char16_t* code;
        bool ok;
        const char16_t* parent;
    } cases[] = {
        {u"01", true, u""},
        {u"01.1", true, u"01"},
        {u"01.11", true, u"01.1"},
        {u"01.11.1", true, u"01.11"},
        {u"01.11.11", true, u"01.11.1"},
        {u"0", false, u""},
        {u"011", false, u""},
        {u"01.", false, u""},
        {u"01.11.", false, u""},
        {u"01.11.111", false, u""},
        {u"0a", false, u""},
        {u"01-1", false, u""},
        {u"01.1.1", false, u""},
        {u"", false, u""},
    };
    for (const auto& c : cases) {
        const QString code = QString::fromUtf16(c.code);
        EXPECT_EQ(IsOkvCodeForm(code), c.ok) << code.toStdString();
        if (c.ok) {
            EXPECT_EQ(OkvParentCode(code), QString::fromUtf16(c.parent)) << code.toStdString();
        }
    }
}

// A small classifier that the check passes, then one fault at a time.
TEST(OkvCheck, FindsEachBrokenRule)
{
    QByteArray sections = "ID\tCODE\tDESCRIPTION\n";
    // IDs run from 1 to 21 beside the letters A to U: i = 20 gives ID 21 and "U".
    for (int i = 0; i < 21; ++i)
        sections += QByteArray::number(i + 1) + "\tРАЗДЕЛ " + char('A' + i) + "\tРАЗДЕЛ " + char('A' + i) + "\n";
    // Each code's parent stands above it, and ID 6 is left out because IDs need only ascend. The
    // last row opens a second section, which the section and class order faults need.
    const QByteArray good = "ID\tRAZDEL_ID\tCODE\tDESCRIPTION\n"
                            "1\t1\t01\tРастениеводство\n"
                            "2\t1\t01.1\tОднолетние\n"
                            "3\t1\t01.11\tЗерновые\n"
                            "4\t1\t01.11.1\tЗерно\n"
                            "5\t1\t01.11.11\tПшеница\n"
                            "7\t2\t05\tДобыча угля\n";
    {
        // The unedited tables must pass, or a message found later would prove nothing about the
        // edit.
        const OkvSourceTables t = ReadOkvSource(good, sections);
        ASSERT_TRUE(t.errors.isEmpty());
        ASSERT_EQ(CheckOkvTables(t.codes, t.sections), QStringList());
    }

    // Each `from` starts with enough of a row to occur just once, since replace changes every
    // occurrence. An edit may act on a later row: turning 01.11 into 01.12 leaves 01.11.1 without
    // its parent.
    const struct {
        const char* name;
        QByteArray from, to;
        const char16_t* message;  // a part of the expected message
    } faults[] = {
        {"duplicate code", "5\t1\t01.11.11", "5\t1\t01.11.1", u"повторяется"},
        {"three characters", "2\t1\t01.1\t", "2\t1\t011\t", u"неверная форма"},
        {"trailing full stop", "2\t1\t01.1\t", "2\t1\t01.\t", u"неверная форма"},
        {"too long", "5\t1\t01.11.11", "5\t1\t01.11.111", u"неверная форма"},
        {"missing parent", "3\t1\t01.11\t", "3\t1\t01.12\t", u"нет родителя"},
        {"child before parent", "1\t1\t01\t", "1\t1\t01.1\t", u"нет родителя"},
        {"unknown section", "7\t2\t05", "7\t22\t05", u"не раздел"},
        {"section goes back", "Добыча угля\n", "Добыча угля\n8\t1\t06\tНефть\n", u"после раздела"},
        {"ID not ascending", "7\t2\t05", "4\t2\t05", u"не больше"},
        {"empty name", "\tПшеница", "\t ", u"пустое название"},
        {"child in another section", "5\t1\t01.11.11", "5\t2\t01.11.11", u"раздел не тот"},
        {"class order", "7\t2\t05", "7\t2\t00", u"после класса"},
        {"not a number", "7\t2\t05", "x\t2\t05", u"не целое"},
        {"missing field", "7\t2\t05\tДобыча угля", "7\t2\t05", u"полей 3"},
    };
    for (const auto& f : faults) {
        QByteArray codes = good;
        codes.replace(f.from, f.to);
        // If the sample is reworded and `from` no longer occurs, replace does nothing; this
        // catches such a dead case.
        ASSERT_NE(codes, good) << f.name;
        const OkvSourceTables t = ReadOkvSource(codes, sections);
        // Reading and checking errors are joined, so a case need not say which stage reports it.
        // Extra messages are allowed: turning 01 into 01.1 also makes a duplicate of the next row.
        const QString all = (t.errors + CheckOkvTables(t.codes, t.sections)).join(u'\n');
        EXPECT_TRUE(all.contains(QString::fromUtf16(f.message))) << f.name << ": " << all.toStdString();
    }

    QByteArray twenty = sections;
    // The last "21" followed by a tab is the ID of the final row, so cutting there leaves the
    // header and 20 whole rows.
    twenty.truncate(twenty.lastIndexOf("21\t"));
    const OkvSourceTables t = ReadOkvSource(good, twenty);
    EXPECT_TRUE(CheckOkvTables(t.codes, t.sections).join(u'\n').contains(u"разделов 20"));
    QByteArray wrongLetter = sections;
    // The closing tab limits the change to the CODE column, as the same words in DESCRIPTION end
    // with a line break. The new letter is Cyrillic.
    wrongLetter.replace("\tРАЗДЕЛ B\t", "\tРАЗДЕЛ Б\t");
    const OkvSourceTables w = ReadOkvSource(good, wrongLetter);
    EXPECT_TRUE(CheckOkvTables(w.codes, w.sections).join(u'\n').contains(u"вместо \"РАЗДЕЛ B\""));
}

TEST(OkvCodeTable, OpensOnTheFirstRowWithItsSection)
{
    OkvCodeTable t;
    EXPECT_EQ(t.currentRow(), 0);
    EXPECT_EQ(t.current().code, u"01");
    EXPECT_EQ(t.currentSection().code, u"РАЗДЕЛ A");
    EXPECT_EQ(t.rowCount(), 2785);
}

TEST(OkvCodeTable, LocateFindsExactCodesAndOtherwiseStaysPut)
{
    const struct {
        const char16_t* text;
        bool found;
        const char16_t* current;  // CODE of the current row afterwards
        const char16_t* section;
    } cases[] = {
        {u"01.11.11", true, u"01.11.11", u"РАЗДЕЛ A"},
        {u"99.00", true, u"99.00", u"РАЗДЕЛ U"},
        {u"05", true, u"05", u"РАЗДЕЛ B"},
        {u"011", false, u"10.1", u"РАЗДЕЛ C"},
        {u"01.", false, u"10.1", u"РАЗДЕЛ C"},
        {u"01.11.", false, u"10.1", u"РАЗДЕЛ C"},
        {u"", false, u"10.1", u"РАЗДЕЛ C"},
        {u"01.10", false, u"10.1", u"РАЗДЕЛ C"},
        {u"01.11.11 ", false, u"10.1", u"РАЗДЕЛ C"},
    };
    for (const auto& c : cases) {
        OkvCodeTable t;
        // Every case starts from a row that none of them looks for and that is not the first, so
        // staying put differs from both a move and a reset.
        ASSERT_TRUE(t.locate(u"10.1"));
        // Created after the first locate, so that its signal is not counted.
        QSignalSpy moved(&t, &OkvCodeTable::currentChanged);
        EXPECT_EQ(t.locate(c.text), c.found) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(t.current().code, QStringView(c.current));
        EXPECT_EQ(t.currentSection().code, QStringView(c.section));
        EXPECT_EQ(moved.count(), c.found ? 1 : 0);
    }
    OkvCodeTable t;
    t.locate(u"99.00");
    EXPECT_TRUE(t.isLast());
}

TEST(OkvCodeTable, NavigatorStopsAtBothEnds)
{
    OkvCodeTable t;
    QSignalSpy moved(&t, &OkvCodeTable::currentChanged);
    // Both calls ask for row 0 after clamping, which is already current, so neither may signal.
    t.prior();
    t.first();
    EXPECT_EQ(t.currentRow(), 0);
    EXPECT_EQ(moved.count(), 0);
    t.next();
    EXPECT_EQ(t.current().code, u"01.1");
    t.last();
    EXPECT_EQ(t.current().code, u"99.00");
    EXPECT_EQ(t.currentSection().code, u"РАЗДЕЛ U");
    t.next();
    EXPECT_TRUE(t.isLast());
    t.prior();
    EXPECT_EQ(t.currentRow(), t.rowCount() - 2);
    t.first();
    EXPECT_TRUE(t.isFirst());
    // The four moves are next, last, prior and first; the next() at the last row is clamped back
    // to it and stays silent.
    EXPECT_EQ(moved.count(), 4);
}

// The build stops on a broken table instead of embedding it.
TEST(OkvCheck, BuildStepRefusesBrokenTables)
{
    const QString gen = BinaryPath(QStringLiteral("okv_kds/okv_gen"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file closes when the lambda returns, so the bytes are on disk before the tool reads
    // them. A failed ASSERT leaves only the lambda, not the test.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("sections.tsv"), SourceFile("sections.tsv"));
    QByteArray codes = SourceFile("codes.tsv");
    write(QStringLiteral("good.tsv"), codes);
    // Done after good.tsv is written. The tabs match the whole field, and the new code repeats
    // that of an existing row.
    codes.replace("\t01.11.11\t", "\t01.11.1\t");
    write(QStringLiteral("bad.tsv"), codes);

    // Runs the tool on one codes file with the shared sections file, hands back its error output
    // through `err` and returns its exit code.
    const auto run = [&](const char* input, const char* output, QString* err) {
        QProcess p;
        p.start(gen, {dir.filePath(QLatin1String(input)), dir.filePath(QStringLiteral("sections.tsv")),
                      dir.filePath(QLatin1String(output))});
        EXPECT_TRUE(p.waitForFinished(30000));
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString err;
    // 1 is the code for refused data; a wrong number of arguments would give 2.
    EXPECT_EQ(run("bad.tsv", "bad.cpp", &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("код \"01.11.1\" повторяется"))) << err.toStdString();
    // The tool returns before writing anything when there are errors, so no partial output may
    // appear.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bad.cpp"))));
    // The same set-up with the unedited codes must succeed, which shows that the refusal came from
    // the duplicate alone.
    EXPECT_EQ(run("good.tsv", "good.cpp", &err), 0) << err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("good.cpp"))));
}
