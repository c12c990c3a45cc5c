// Random key sequences into the picker's search box: the box never holds more than
// 8 characters nor two adjacent full stops, and nothing crashes.
#include "okv_kds/TFrm_okv.h"
#include "tests/ScriptedDialogs.h"
#include "tests/UsersLocale.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    UsersApplication<QApplication>("fuzz_picker");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptedDialogs dialogs;
    TFrm_okv picker(dialogs, QString());
    auto* box = picker.findChild<QLineEdit*>(QStringLiteral("edt_eh_locate"));
    if (!box)
        std::abort();
    static const char keys[] = "0123456789.,a ";
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        switch (b % 8) {
        case 0: QTest::keyClick(box, Qt::Key_Backspace); break;
        case 1: QTest::keyClick(box, Qt::Key_Delete); break;
        case 2: QTest::keyClick(box, (b & 16) ? Qt::Key_Left : Qt::Key_Right); break;
        case 3: {  // paste a few bytes that follow
            const size_t n = std::min<size_t>(b >> 5, size - i - 1);
            QApplication::clipboard()->setText(
                QString::fromLatin1(reinterpret_cast<const char*>(data + i + 1), int(n)));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            i += n;
            break;
        }
        default: QTest::keyClicks(box, QString(QLatin1Char(keys[(b >> 3) % (sizeof keys - 1)])));
        }
        const QString t = box->text();
        if (t.size() > 8 || t.contains(QLatin1String("..")))
            std::abort();
    }
    // No event loop runs here: objects left for deferred deletion go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return 0;
}
