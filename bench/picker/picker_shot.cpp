// picker_shot OUT.png [FIELD [CODE-KEYS [WORDS]]]
// Opens the picker as the main window does, over a stand-in window holding FIELD,
// types CODE-KEYS into the code box and WORDS into the word box, and saves it.

#include "dialogs/UserDialogs.h"
#include "okv_kds/TFrm_okv.h"
#include "tests/UsersLocale.h"

#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

struct SilentDialogs : UserDialogs {
    void message(const QString& text) override { std::printf("message: %s\n", qPrintable(text)); }
    bool question(const QString&) override { return true; }
    void error(const QString&) override {}
    std::optional<QString> chooseFileToOpen(const QString&, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

void Type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue()) : Qt::Key_unknown,
                            QString(c), Qt::NoModifier);
}

}  // namespace

int main(int argc, char** argv)
{
    UseUsersLocale();  // the picture shows what users see
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: picker_shot OUT.png [FIELD [CODE-KEYS [WORDS]]]\n");
        return 2;
    }
    QWidget main;
    main.setWindowTitle(QStringLiteral("ОРГЛИСТ"));
    main.resize(900, 640);
    auto* form = new QFormLayout(&main);
    auto* Ed_okved = new QLineEdit(args.value(2));
    Ed_okved->setReadOnly(true);
    Ed_okved->setMaxLength(8);
    form->addRow(QStringLiteral("ОКВЭД2 *"), Ed_okved);
    main.show();

    SilentDialogs dialogs;
    QTimer::singleShot(200, [&] {
        QWidget* picker = QApplication::activeModalWidget();
        if (!picker)
            return;
        if (auto* box = picker->findChild<QLineEdit*>(QStringLiteral("edt_eh_locate")); box && !args.value(3).isEmpty())
            Type(box, args.value(3));
        if (auto* words = picker->findChild<QLineEdit*>(QStringLiteral("edt_word"));
            words && !args.value(4).isEmpty()) {
            words->setFocus();
            Type(words, args.value(4));
        }
        QApplication::processEvents();
        picker->grab().save(args[1]);
        picker->close();
    });
    TFrm_okv::Execute(*Ed_okved, dialogs);
    std::printf("Ed_okved: \"%s\"\n", qPrintable(Ed_okved->text()));
    return 0;
}
