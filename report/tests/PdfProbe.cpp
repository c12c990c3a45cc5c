#include "report/tests/PdfProbe.h"

#include "report/xlsx/Numbers.h"

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <cctype>
#include <map>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// Under wine a Windows process has no poppler of its own, but wine starts the Linux
// one: `start /unix` takes Unix paths, which wine's own call gives for ours.
using UnixName = char*(__cdecl*)(const wchar_t*);
UnixName WineUnixName()
{
    static const auto f = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    return f;
}

QString UnixPath(const QString& path)
{
    char* name = WineUnixName()(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()));
    if (!name)
        return {};
    const QString out = QString::fromUtf8(name);
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}
#endif

// Runs poppler's `tool` on files; `files` are the indexes of the arguments that are
// paths. Under wine `start /unix` does not wait for the Linux program, so a shell
// there leaves a mark of its end, which the test waits for.
bool RunPoppler(const QString& tool, QStringList args, const QList<int>& files)
{
    QProcess p;
#ifdef _WIN32
    if (!WineUnixName())
        return false;
    for (int i : files)
        args[i] = UnixPath(args[i]);
    QTemporaryDir marks;
    const QString done = marks.filePath(QStringLiteral("done"));
    QString command = QStringLiteral("/usr/bin/") + tool;
    for (const QString& a : args)
        command += QStringLiteral(" '") + QString(a).replace(u'\'', QLatin1String("'\\''")) + u'\'';
    command += QStringLiteral(" && echo ok > '%1' || echo failed > '%1'").arg(UnixPath(done));
    p.start(QStringLiteral("cmd"), {QStringLiteral("/c"), QStringLiteral("start"), QStringLiteral("/unix"),
                                    QStringLiteral("/bin/sh"), QStringLiteral("-c"), command});
    if (!p.waitForFinished(60000))
        return false;
    QFile mark(done);
    for (int waited = 0; waited < 600 && !(mark.exists() && mark.size() > 0); ++waited)
        QThread::msleep(100);
    return mark.open(QIODevice::ReadOnly) && mark.readAll().startsWith("ok");
#else
    (void)files;
    p.start(tool, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
#endif
}

// qpdf turns a real into a number with the C library, which under a Russian
// locale stops at the point.
double Number(QPDFObjectHandle h)
{
    return h.isInteger() ? double(h.getIntValue()) : xlsx::ReadNumber(h.getRealValue()).value_or(0);
}

PdfOutlineEntry Entry(QPDFOutlineObjectHelper& o, const std::map<QPDFObjGen, int>& pages)
{
    PdfOutlineEntry e;
    e.title = QString::fromStdString(o.getTitle());
    QPDFObjectHandle page = o.getDestPage();
    if (page.isDictionary()) {
        auto it = pages.find(page.getObjGen());
        e.page = it == pages.end() ? 0 : it->second;
    }
    for (QPDFOutlineObjectHelper& kid : o.getKids())
        e.kids.append(Entry(kid, pages));
    return e;
}

void CollectFonts(QPDFObjectHandle fonts, PdfInfo& info)
{
    if (!fonts.isDictionary())
        return;
    for (const std::string& key : fonts.getKeys()) {
        QPDFObjectHandle f = fonts.getKey(key);
        info.fonts << QString::fromStdString(f.getKey("/BaseFont").isName() ? f.getKey("/BaseFont").getName() : "");
        QPDFObjectHandle desc = f.getKey("/FontDescriptor");
        if (f.getKey("/DescendantFonts").isArray())
            desc = f.getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor");
        if (f.getKey("/Subtype").isName() && f.getKey("/Subtype").getName() == "/Type3")
            continue;
        const bool embedded = desc.isDictionary() &&
                              (desc.hasKey("/FontFile") || desc.hasKey("/FontFile2") || desc.hasKey("/FontFile3"));
        info.allFontsEmbedded = info.allFontsEmbedded && embedded;
    }
}

}  // namespace

PdfInfo ProbePdf(const QByteArray& pdf)
{
    PdfInfo info;
    QPDF q;
    q.processMemoryFile("probe.pdf", pdf.constData(), size_t(pdf.size()));
    QPDFObjectHandle mode = q.getRoot().getKey("/PageMode");
    info.pageMode = mode.isName() ? QString::fromStdString(mode.getName()) : QString();
    std::map<QPDFObjGen, int> pages;
    int n = 0;
    for (QPDFPageObjectHelper& p : QPDFPageDocumentHelper(q).getAllPages()) {
        pages[p.getObjectHandle().getObjGen()] = ++n;
        QPDFObjectHandle box = p.getMediaBox();
        info.sizes.append(QSizeF(Number(box.getArrayItem(2)) - Number(box.getArrayItem(0)),
                                 Number(box.getArrayItem(3)) - Number(box.getArrayItem(1))));
        CollectFonts(p.getObjectHandle().getKey("/Resources").getKey("/Font"), info);
    }
    info.pages = n;
    QPDFObjectHandle root = q.getRoot().getKey("/Outlines");
    if (root.isDictionary() && root.getKey("/Count").isInteger())
        info.outlineCount = int(root.getKey("/Count").getIntValue());
    QPDFOutlineDocumentHelper outlines(q);
    for (QPDFOutlineObjectHelper& o : outlines.getTopLevelOutlines())
        info.outline.append(Entry(o, pages));
    info.fonts.removeDuplicates();
    return info;
}

std::optional<QList<PdfWord>> PdfWords(const QByteArray& pdf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("in.pdf")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return std::nullopt;
    file.write(pdf);
    file.close();
    const QString outPath = dir.filePath(QStringLiteral("out.html"));
    if (!RunPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file.fileName(), outPath}, {1, 2}))
        return std::nullopt;
    QFile out(outPath);
    if (!out.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString html = QString::fromUtf8(out.readAll());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    for (const QString& line : html.split(u'\n')) {
        if (line.contains(QLatin1String("<page ")))
            ++page;
        const auto m = word.match(line);
        if (m.hasMatch()) {
            QString text = m.captured(5);
            text.replace(QLatin1String("&lt;"), QLatin1String("<"))
                .replace(QLatin1String("&gt;"), QLatin1String(">"))
                .replace(QLatin1String("&quot;"), QLatin1String("\""))
                .replace(QLatin1String("&amp;"), QLatin1String("&"));
            words.append({page, text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                          m.captured(4).toDouble()});
        }
    }
    return words;
}

std::optional<PdfWord> FindWord(const QList<PdfWord>& words, const QString& text, int page)
{
    for (const PdfWord& w : words)
        if (w.text == text && (page == 0 || w.page == page))
            return w;
    return std::nullopt;
}

QString PageText(const QList<PdfWord>& words, int page)
{
    QStringList parts;
    for (const PdfWord& w : words)
        if (page == 0 || w.page == page)
            parts << w.text;
    return parts.join(u' ');
}

uint32_t PdfRaster::at(double xPt, double yPt) const
{
    const int x = int(xPt * dpi / 72), y = int(yPt * dpi / 72);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0xFFFFFF;
    const qsizetype i = (qsizetype(y) * width + x) * 3;
    return (uint32_t(uchar(rgb[i])) << 16) | (uint32_t(uchar(rgb[i + 1])) << 8) | uchar(rgb[i + 2]);
}

std::optional<PdfRaster> RasterPage(const QByteArray& pdf, int page, double dpi)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("in.pdf")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return std::nullopt;
    file.write(pdf);
    file.close();
    if (!RunPoppler(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                     QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), file.fileName(),
                     dir.filePath(QStringLiteral("out"))},
                    {7, 8}))
        return std::nullopt;
    QFile ppm(dir.filePath(QStringLiteral("out.ppm")));
    if (!ppm.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = ppm.readAll();
    // "P6\n<w> <h>\n255\n" then the pixels.
    QList<QByteArray> head;
    qsizetype pos = 0;
    while (head.size() < 4 && pos < bytes.size()) {
        while (pos < bytes.size() && std::isspace(uchar(bytes[pos])))
            ++pos;
        qsizetype end = pos;
        while (end < bytes.size() && !std::isspace(uchar(bytes[end])))
            ++end;
        head.append(bytes.mid(pos, end - pos));
        pos = end;
    }
    if (head.size() < 4 || head[0] != "P6")
        return std::nullopt;
    PdfRaster r;
    r.width = head[1].toInt();
    r.height = head[2].toInt();
    r.dpi = dpi;
    r.rgb = bytes.mid(pos + 1);
    if (r.rgb.size() < qsizetype(r.width) * r.height * 3)
        return std::nullopt;
    return r;
}
