// pftool report: one PDF per profile of a folder, and the renderer on many threads.
#include "report/Report.h"
#include "report/pdf/PdfRender.h"
#include "report/xlsx/Package.h"
#include "report/xlsx/Workbook.h"
#include "tests/SampleForm.h"
#include "tests/TestPaths.h"
#include "tools/pftool/tests/BatchFixture.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <thread>
#if defined(__linux__) && defined(__GLIBC__)
#include <cstdlib>
#include <glib.h>
#endif

using namespace pftool_test;

namespace {

QStringList files(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// What a reader of the PDF sees; nothing when poppler's tool is missing.
std::optional<QString> pdfText(const QString& path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool isPdf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

}  // namespace

TEST_F(Batch, ReportWritesEveryProfileOnceWhateverTheJobs)
{
    put(QStringLiteral("in/a/1.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    put(QStringLiteral("in/a/2.pf"), goodProfile(1, QStringLiteral("Север"), 20).bytes);
    put(QStringLiteral("in/b/1.pf"), goodProfile(4, QStringLiteral("Ромашка"), 777).bytes);  // the same name
    put(QStringLiteral("in/b/2.pf"), goodProfile(4, QStringLiteral("РОМАШКА"), 10).bytes);   // differs in case only
    put(QStringLiteral("in/b/3.pf"), goodProfile(4, QStringLiteral("Ромашка/../../x"), 10).bytes);
    RawProfile old(14400);
    old.sign(2);
    old.i32(Old::RnCode, 14);
    old.text(Old::Name, cp(QStringLiteral("Старый")));
    old.i32(Old::Year, 2018);
    old.u8(Old::Period, 1);
    put(QStringLiteral("in/b/old.pf"), old.bytes);
    put(QStringLiteral("in/b/broken.pf"), QByteArray("broken"));
    put(QStringLiteral("in/b/notes.txt"), QByteArray("not looked at"));
    const QStringList inputsBefore = files(dir.filePath(QStringLiteral("in/a"))) +
                                     files(dir.filePath(QStringLiteral("in/b")));

    const QString period = QStringLiteral("_2019_Годовой");
    const QString first = QStringLiteral("4_Ромашка") + period + QStringLiteral(".pdf");
    const QString second = QStringLiteral("4_Ромашка") + period + QStringLiteral(" (2).pdf");
    const QString third = QStringLiteral("4_РОМАШКА") + period + QStringLiteral(" (3).pdf");
    QStringList expected = {
        QStringLiteral("14_Старый_2018_Годовой.pdf"),
        QStringLiteral("1_Север") + period + QStringLiteral(".pdf"),
        first,
        second,
        third,
        QStringLiteral("4_Ромашка....x") + period + QStringLiteral(".pdf"),
    };
    expected.sort();
    QByteArray firstOut;
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        const QString out = dir.filePath(QStringLiteral("out/") + QLatin1String(jobs));  // created, with its parent
        const Ran r = pftool({QStringLiteral("report"), QStringLiteral("--jobs"), QLatin1String(jobs),
                              dir.filePath(QStringLiteral("in")), QStringLiteral("-o"), out});
        EXPECT_EQ(r.status, 1);  // one file skipped
        EXPECT_TRUE(r.err.contains(QStringLiteral("broken.pf: ")) && r.err.contains(QStringLiteral("— пропущен")))
            << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("in/b/1.pf"))) +
                                   QStringLiteral(": имя «4_Ромашка") + period +
                                   QStringLiteral(".pdf» уже занято профилем ") +
                                   QDir::toNativeSeparators(dir.filePath(QStringLiteral("in/a/1.pf")))))
            << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Записано PDF: 6, пропущено файлов: 1")));
        EXPECT_EQ(files(out), expected);
        for (const QString& f : expected)
            EXPECT_TRUE(isPdf(QDir(out).filePath(f))) << qPrintable(f);

        // stdout names the PDFs in the order of the inputs.
        const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 6);
        EXPECT_EQ(lines[0], QDir::toNativeSeparators(QDir(out).filePath(first)));
        EXPECT_EQ(lines[2], QDir::toNativeSeparators(QDir(out).filePath(second)));
        EXPECT_EQ(lines[3], QDir::toNativeSeparators(QDir(out).filePath(third)));
        if (firstOut.isEmpty())
            firstOut = r.out;
        else
            EXPECT_EQ(QString::fromUtf8(r.out).replace(QDir::toNativeSeparators(QStringLiteral("/out/4/")),
                                                       QDir::toNativeSeparators(QStringLiteral("/out/1/"))),
                      QString::fromUtf8(firstOut));

        // " (2)" is the second Ромашка of the inputs, whatever the threads did.
        if (const auto text = pdfText(QDir(out).filePath(second))) {
            EXPECT_TRUE(text->contains(QStringLiteral("777"))) << qPrintable(*text);
            EXPECT_FALSE(pdfText(QDir(out).filePath(first))->contains(QStringLiteral("777")));
        }
    }
    EXPECT_EQ(files(dir.filePath(QStringLiteral("in/a"))) + files(dir.filePath(QStringLiteral("in/b"))), inputsBefore);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

// A name pftool makes can always be written, also again over itself (through a
// temporary file of a longer name) and with a namesake's number.
TEST_F(Batch, ReportCutsNamesTooLongForTheFileSystem)
{
    for (const char* file : {"in/long.pf", "in/long2.pf", "in/long3.pf"})
        put(QLatin1String(file), goodProfile(4, QString(250, QChar(0x416)), 10).bytes);  // "ЖЖЖ…"
    const QString out = dir.filePath(QStringLiteral("out"));
    for (int run = 1; run <= 2; ++run) {  // the second replaces the first's PDFs
        SCOPED_TRACE(run);
        const Ran r = pftool({QStringLiteral("report"), dir.filePath(QStringLiteral("in")), QStringLiteral("-o"), out});
        EXPECT_EQ(r.status, 0) << qPrintable(r.err);
        for (const char* file : {"long.pf", "long2.pf", "long3.pf"})
            EXPECT_TRUE(r.err.contains(QLatin1String(file) + QStringLiteral(": название предприятия слишком длинное")))
                << file;
        const QStringList written = files(out);
        ASSERT_EQ(written.size(), 3);
        for (const QString& name : written) {
            EXPECT_TRUE(name.startsWith(QStringLiteral("4_ЖЖЖЖ")));
            EXPECT_LE(name.toUtf8().size(), 255);
            EXPECT_TRUE(isPdf(QDir(out).filePath(name)));
        }
        EXPECT_TRUE(written[0].endsWith(QStringLiteral("Ж_2019_Годовой (2).pdf")));
        EXPECT_TRUE(written[1].endsWith(QStringLiteral("Ж_2019_Годовой (3).pdf")));
        EXPECT_TRUE(written[2].endsWith(QStringLiteral("Ж_2019_Годовой.pdf")));
    }
}

TEST_F(Batch, ReportSingleFileAndUsage)
{
    const QString pf = put(QStringLiteral("in/Мой профиль.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    const QString pdf = dir.filePath(QStringLiteral("one.pdf")), book = dir.filePath(QStringLiteral("one.xlsx"));
    Ran r = pftool({QStringLiteral("report"), pf, QStringLiteral("-o"), pdf, QStringLiteral("--xlsx"), book});
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out.trimmed(), QDir::toNativeSeparators(pdf).toUtf8());
    EXPECT_TRUE(isPdf(pdf));
    EXPECT_TRUE(QFileInfo(book).size() > 0);

    // Without -o the PDF goes into the current folder, under the profile's file name;
    // nothing is written beside the profile.
    QDir(dir.path()).mkdir(QStringLiteral("here"));
    r = pftool({QStringLiteral("report"), pf}, dir.filePath(QStringLiteral("here")));
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_TRUE(isPdf(dir.filePath(QStringLiteral("here/Мой профиль.pdf"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("in/Мой профиль.pdf"))));

    const QString broken = put(QStringLiteral("broken.pf"), QByteArray(100, 'x'));
    r = pftool({QStringLiteral("report"), broken, QStringLiteral("-o"), pdf});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("broken.pf: файл слишком короткий")));
    EXPECT_TRUE(isPdf(pdf));  // the older PDF stays

    const QString folder = dir.filePath(QStringLiteral("in"));
    struct Case {
        QStringList args;
        const char* message;
    } usage[] = {
        {{folder}, "нужна папка для PDF"},
        {{pf, pf}, "нужна папка для PDF"},
        {{folder, QStringLiteral("-o"), dir.filePath(QStringLiteral("o")), QStringLiteral("--xlsx"), book}, "--xlsx"},
        {{folder, QStringLiteral("-o"), pdf}, "не папка"},
        {{folder, QStringLiteral("--jobs"), QStringLiteral("x"), QStringLiteral("-o"), dir.path()}, "--jobs"},
        {{QStringLiteral("--bogus"), pf}, "--bogus"},
        {{}, "не указан"},
    };
    for (const Case& c : usage) {
        r = pftool(QStringList{QStringLiteral("report")} + c.args);
        EXPECT_EQ(r.status, 2) << qPrintable(c.args.join(u' '));
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << qPrintable(r.err);
    }

    r = pftool({QStringLiteral("report"), folder, QStringLiteral("-o"), dir.filePath(QStringLiteral("o")),
                QStringLiteral("--template"), dir.filePath(QStringLiteral("none.xltx"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не найден шаблон")));
}

// A template with a chart: printed without it, and said so once on stderr, also for a folder.
TEST_F(Batch, ReportTellsOfChartsOnce)
{
    QFile shipped(ReportTemplatePath(QStringLiteral(ORGLIST_BINARY_DIR)));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    std::vector<xlsx::Part> parts;
    ASSERT_FALSE(xlsx::ReadPackage(shipped.readAll(), parts));
    for (xlsx::Part& p : parts)
        if (p.name == QLatin1String("xl/worksheets/sheet1.xml"))
            p.data.replace("</worksheet>", "<drawing xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                           "relationships\" r:id=\"chart1\"/></worksheet>");
    parts.push_back({QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"chart1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>"});
    parts.push_back({QStringLiteral("xl/drawings/drawing1.xml"),
                     "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">"
                     "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:row>1</xdr:row></xdr:from>"
                     "<xdr:to><xdr:col>3</xdr:col><xdr:row>5</xdr:row></xdr:to><xdr:graphicFrame/>"
                     "<xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>"});
    QByteArray bytes;
    ASSERT_FALSE(xlsx::WritePackage(parts, bytes));
    const QString tpl = put(QStringLiteral("chart.xltx"), bytes);
    put(QStringLiteral("in/1.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    put(QStringLiteral("in/2.pf"), goodProfile(1, QStringLiteral("Север"), 20).bytes);
    const QStringList runs[] = {
        {dir.filePath(QStringLiteral("in/1.pf")), QStringLiteral("-o"), dir.filePath(QStringLiteral("one.pdf"))},
        {dir.filePath(QStringLiteral("in")), QStringLiteral("-o"), dir.filePath(QStringLiteral("out"))},
    };
    for (const QStringList& args : runs) {
        const Ran r = pftool(QStringList{QStringLiteral("report"), QStringLiteral("--template"), tpl} + args);
        EXPECT_EQ(r.status, 0) << qPrintable(r.err);
        EXPECT_EQ(r.err.count(QStringLiteral("диаграммы")), 1) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QStringLiteral("chart.xltx"))) << qPrintable(r.err);
    }
}

// Each thread draws with its own font map: the same bytes as one after another.
// The printout and the summaries are the same in a plain C locale as in the users'
// Russian one, whose decimal comma the template's and the outputs' numbers never see.
TEST_F(Batch, SameOutputWhateverTheLocale)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    const QString pf = put(QStringLiteral("in/a.pf"), goodProfile(4, QStringLiteral("Ромашка"), 245).bytes);
    put(QStringLiteral("in/b.pf"), goodProfile(4, QStringLiteral("Лютик"), 17).bytes);
    struct Run {
        QStringList args;
        QString file;  // the output compared; stdout when empty
    } runs[] = {
        {{QStringLiteral("report"), pf, QStringLiteral("-o"), QStringLiteral("r.pdf"), QStringLiteral("--xlsx"),
          QStringLiteral("r.xlsx")},
         QStringLiteral("r.pdf")},
        {{QStringLiteral("report"), pf, QStringLiteral("-o"), QStringLiteral("r.pdf"), QStringLiteral("--xlsx"),
          QStringLiteral("r.xlsx")},
         QStringLiteral("r.xlsx")},
        {{QStringLiteral("summary"), QStringLiteral("-o"), QStringLiteral("s.xlsx"), in}, QStringLiteral("s.xlsx")},
        {{QStringLiteral("summary"), in}, {}},
        {{QStringLiteral("show"), pf}, {}},
    };
    // The creation time, and the document ID hashed from it, are what two runs may
    // differ in.
    static const QRegularExpression created(QStringLiteral("/CreationDate *\\([^)]*\\)|/ID *\\[[^]]*\\]"));
    for (const Run& run : runs) {
        QByteArray outputs[2];
        const QString locales[2] = {QStringLiteral("C.UTF-8"), QStringLiteral("ru_RU.UTF-8")};
        for (int i = 0; i < 2; ++i) {
            const QString here = dir.filePath(locales[i]);
            QDir().mkpath(here);
            const Ran r = pftool(run.args, here, locales[i]);
            ASSERT_EQ(r.status, 0) << qPrintable(run.args.join(u' ')) << qPrintable(r.err);
            QFile f(QDir(here).filePath(run.file));
            outputs[i] = run.file.isEmpty() ? r.out : f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            outputs[i] = QString::fromLatin1(outputs[i]).replace(created, QString()).toLatin1();
        }
        EXPECT_FALSE(outputs[0].isEmpty()) << qPrintable(run.args.join(u' '));
        EXPECT_TRUE(outputs[0] == outputs[1]) << qPrintable(run.args.join(u' ')) << " " << qPrintable(run.file);
    }
}

// The test binary is linked with pftool's start-up setting: GLib took it before main.
// A slice that comes from malloc goes back to it, and malloc hands that block out next.
TEST(ReportThreads, SlicesComeFromMalloc)
{
#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    constexpr gsize kSize = 40;
    void* slice = g_slice_alloc(kSize);
    g_slice_free1(kSize, slice);
    void* block = std::malloc(kSize);
    EXPECT_EQ(block, slice);
    std::free(block);
#else
    GTEST_SKIP() << "only glibc's own malloc reuses a block at once";
#endif
}

TEST(ReportThreads, SameBytesAsSerial)
{
    auto open = [] {
        auto wb = xlsx::Workbook::open(ReportTemplatePath(BinaryDir()));
        EXPECT_TRUE(wb.ok());
        return std::move(*wb);
    };
    const QDate today(2020, 3, 1);
    pdf::RenderOptions options;
    options.now = QDateTime(today, QTime(12, 0));
    auto render = [&](int i) {
        Profile form = SampleForm();
        form.srsp = QString::number(100 + i);
        auto wb = open();
        EXPECT_FALSE(FillReport(*wb, form, today));
        auto pdf = pdf::RenderPdf(*wb, options);
        return pdf.ok() ? *pdf : QByteArray();
    };
    constexpr int kThreads = 8, kEach = 3;
    std::vector<QByteArray> serial;
    serial.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i)
        serial.push_back(render(i));
    ASSERT_FALSE(serial[0].isEmpty());
    EXPECT_NE(serial[0], serial[1]);

    std::vector<std::vector<QByteArray>> parallel(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < kEach; ++k)
                parallel[t].push_back(render(t));
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        for (const QByteArray& b : parallel[t])
            EXPECT_EQ(b, serial[t]) << "thread " << t;

    // As the batch prints: each thread keeps its layouts from one profile to the next.
    std::vector<std::vector<QByteArray>> kept(kThreads);
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const pdf::ThreadLayouts layouts;
            for (int k = 0; k < kThreads; ++k)
                kept[t].push_back(render((t + k) % kThreads));
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kThreads; ++k)
            EXPECT_EQ(kept[t][size_t(k)], serial[size_t((t + k) % kThreads)]) << "thread " << t << ", report " << k;
}

TEST_F(Batch, ReportPrintsStoredDatesWhateverTheLocale)
{
    const struct {
        const char* locale;
        const char* prikaza;
        const char* zakl;
    } cases[] = {
        {"ru_RU.UTF-8", "12.03.2019", "21.10.2019"}, {"en_US.UTF-8", "12.03.2019", "21.10.2019"},
        {"de_DE.UTF-8", "12.03.2019", "21.10.2019"}, {"C", "12.03.2019", "21.10.2019"},
        {"ru_RU.UTF-8", "12.03.19", "2019-03-12"},  // no longer today's date
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.prikaza);
        RawProfile p = goodProfile(4, QStringLiteral("Ромашка"), 10);
        p.u8(Cur::Ocenka, 1);
        p.text(Cur::DPrikaza, c.prikaza);
        p.u8(Cur::Expertiza, 1);
        p.text(Cur::DZaklExp, c.zakl);
        const QString in = put(QStringLiteral("dates.pf"), p.bytes);
        const QString book = dir.filePath(QStringLiteral("dates.xlsx"));
        const Ran r = pftool({QStringLiteral("report"), in, QStringLiteral("-o"),
                              dir.filePath(QStringLiteral("dates.pdf")), QStringLiteral("--xlsx"), book},
                             {}, QLatin1String(c.locale));
        ASSERT_EQ(r.status, 0) << qPrintable(r.err);
        auto wb = xlsx::Workbook::open(book);
        ASSERT_TRUE(wb.ok());
        const xlsx::Sheet& sheet = (*wb)->sheets()[(*wb)->activeSheet()];
        auto text = [&](int row) {
            const xlsx::Cell* cell = sheet.cell(row, 4);
            return cell ? cell->value.text : QString();
        };
        EXPECT_EQ(text(21), QLatin1String(c.prikaza));
        EXPECT_EQ(text(23), QLatin1String(c.zakl));
    }
}
