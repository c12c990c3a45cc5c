// The only user of qpdf: kept apart so that it can be built as C++17, which its
// headers need with some compilers.
#define POINTERHOLDER_TRANSITION 4
#include "PdfFinish.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace pdf {

namespace {

// Entries shown when the outline opens: each entry, and the entries below an open one.
int VisibleEntries(QPDFObjectHandle node)
{
    int n = 0;
    QPDFObjectHandle kid = node.getKey("/First");
    for (int guard = 0; kid.isDictionary() && guard < 100000; ++guard) {
        ++n;
        QPDFObjectHandle count = kid.getKey("/Count");
        if (count.isInteger() && count.getIntValue() > 0)
            n += VisibleEntries(kid);
        kid = kid.getKey("/Next");
    }
    return n;
}

}  // namespace

xlsx::Result<QByteArray> Finish(const QByteArray& raw)
{
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.processMemoryFile("report.pdf", raw.constData(), size_t(raw.size()));
        q.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
        // The outline's own /Count counts the entries shown and may not be negative.
        QPDFObjectHandle outlines = q.getRoot().getKey("/Outlines");
        if (outlines.isDictionary())
            outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(VisibleEntries(outlines)));
        QPDFWriter w(q);
        w.setOutputMemory();
        w.setDeterministicID(true);
        // cairo's streams are compressed already: copy them as they are.
        w.setStreamDataMode(qpdf_s_preserve);
        w.write();
        std::shared_ptr<Buffer> buf = w.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()), qsizetype(buf->getSize()));
    } catch (const std::exception& e) {
        return xlsx::Error{QStringLiteral("Не удалось завершить PDF: %1").arg(QString::fromLocal8Bit(e.what()))};
    }
}

}  // namespace pdf
