// The only user of qpdf: kept apart so that it can be built as C++17, which its
// headers need with some compilers.
#include "PdfFinish.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace pdf {

xlsx::Result<QByteArray> Finish(const QByteArray& raw)
{
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.processMemoryFile("report.pdf", raw.constData(), size_t(raw.size()));
        q.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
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
