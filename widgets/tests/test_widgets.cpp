#include "widgets/Buttons.h"
#include "widgets/InputFilter.h"
#include "widgets/KeyFilters.h"
#include "widgets/MeasuredLabel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void Show(QWidget& w)
{
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// A key as the window system delivers it: to the focused widget of the active window.
void Press(QWidget* window, Qt::Key key, const QString& text = {})
{
    QTest::sendKeyEvent(QTest::Click, window->windowHandle(), key, text, Qt::NoModifier);
}

// Enter on a focused button presses that button, in a plain window and in a dialog
// whose default button is another one; on a field, a dialog's default button still
// takes Enter.
TEST(PressOnEnter, EnterPressesTheFocusedButton)
{
    for (const bool dialog : {false, true}) {
        std::unique_ptr<QWidget> window(dialog ? new QDialog : new QWidget);
        auto* h = new QHBoxLayout(window.get());
        auto* edit = new QLineEdit;
        auto* first = new QPushButton(QStringLiteral("Первая"));
        auto* other = new QPushButton(QStringLiteral("Другая"));
        auto* plain = new QPushButton(QStringLiteral("Без Enter"));
        for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(first), static_cast<QWidget*>(other),
                           static_cast<QWidget*>(plain)})
            h->addWidget(w);
        for (QPushButton* b : {first, other, plain})
            b->setAutoDefault(false);
        first->setDefault(dialog);
        PressOnEnter(first);
        PressOnEnter(other);
        QSignalSpy firstClicks(first, &QPushButton::clicked), otherClicks(other, &QPushButton::clicked),
            plainClicks(plain, &QPushButton::clicked);
        Show(*window);

        other->setFocus(Qt::TabFocusReason);
        Press(window.get(), Qt::Key_Return);
        Press(window.get(), Qt::Key_Enter);
        EXPECT_EQ(otherClicks.count(), 2) << dialog;
        EXPECT_EQ(firstClicks.count(), 0) << dialog;

        other->setEnabled(false);
        first->setFocus(Qt::TabFocusReason);
        Press(window.get(), Qt::Key_Return);
        EXPECT_EQ(firstClicks.count(), 1) << dialog;

        edit->setFocus(Qt::TabFocusReason);
        Press(window.get(), Qt::Key_Return);
        EXPECT_EQ(firstClicks.count(), dialog ? 2 : 1) << dialog;

        // A button left alone keeps the toolkit's own behaviour.
        plain->setFocus(Qt::TabFocusReason);
        Press(window.get(), Qt::Key_Space);
        EXPECT_EQ(plainClicks.count(), 1) << dialog;
    }
}

// A list box takes no typed character as a choice, neither closed nor with its list
// open: Enter in the open list takes the item the arrows reached.
TEST(InputFilter, ListBoxChoiceIsNeverTyped)
{
    QWidget window;
    auto* h = new QHBoxLayout(&window);
    auto* box = new QComboBox;
    box->addItems({QStringLiteral("Г. САЛЕХАРД"), QStringLiteral("КРАСНОСЕЛЬКУПСКИЙ Р-Н"),
                   QStringLiteral("ШУРЫШКАРСКИЙ Р-Н"), QStringLiteral("ЯМАЛЬСКИЙ Р-Н")});
    h->addWidget(box);
    InputFilter input;
    input.attach(box, [](const QString&, QChar k) { return ListOnlyKey(k); });
    Show(window);
    box->setFocus(Qt::TabFocusReason);

    for (const QString& letter : {QStringLiteral("Ш"), QStringLiteral("Я"), QStringLiteral("к")})
        Press(&window, Qt::Key_unknown, letter);
    EXPECT_EQ(box->currentIndex(), 0);

    box->showPopup();
    QWidget* list = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    for (const QString& letter : {QStringLiteral("Ш"), QStringLiteral("Я")})
        Press(list->window(), Qt::Key_unknown, letter);
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("Я"));
    QApplication::sendEvent(list, &composed);
    Press(list->window(), Qt::Key_Return);
    EXPECT_FALSE(list->window()->isVisible());
    EXPECT_EQ(box->currentIndex(), 0);

    box->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    Press(list->window(), Qt::Key_Down);
    Press(list->window(), Qt::Key_Return);
    EXPECT_EQ(box->currentIndex(), 1);
}

// Text dragged onto a filtered field is refused: it would bypass the filter.
TEST(InputFilter, DroppedTextIsRefused)
{
    QWidget window;
    auto* h = new QHBoxLayout(&window);
    auto* edit = new QLineEdit;
    h->addWidget(edit);
    InputFilter input;
    input.attach(edit, DigitKey);
    Show(window);
    QMimeData mime;
    mime.setText(QStringLiteral("ab.1"));
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
    EXPECT_EQ(edit->text(), QString());
}

}  // namespace

// A measured label answers as a plain label of the same text, font and settings would,
// also after its text or font changed and when another label of the same look asked
// first.
TEST(MeasuredLabel, SizesAreAPlainLabelsEvenAfterAChange)
{
    const QString shortText = QStringLiteral("чел.");
    const QString longText = QStringLiteral(
        "Численность пострадавших с утратой трудоспособности на 1 рабочий день и более и со смертельным исходом");
    QWidget window;
    auto* measured = new MeasuredLabel(&window);
    auto* twin = new MeasuredLabel(&window);
    auto* plain = new QLabel(&window);
    const auto expectSame = [&](const char* what) {
        SCOPED_TRACE(what);
        for (QLabel* l : {static_cast<QLabel*>(measured), static_cast<QLabel*>(twin)}) {
            EXPECT_EQ(l->sizeHint(), plain->sizeHint());
            EXPECT_EQ(l->minimumSizeHint(), plain->minimumSizeHint());
            for (int width : {0, 60, 150, 400})
                EXPECT_EQ(l->heightForWidth(width), plain->heightForWidth(width)) << width;
        }
    };
    for (const bool wrap : {false, true}) {
        for (QLabel* l : {static_cast<QLabel*>(measured), static_cast<QLabel*>(twin), plain}) {
            l->setWordWrap(wrap);
            l->setText(shortText);
        }
        expectSame("short");
        for (QLabel* l : {static_cast<QLabel*>(measured), static_cast<QLabel*>(twin), plain})
            l->setText(longText);
        expectSame("long");
        for (QLabel* l : {static_cast<QLabel*>(measured), static_cast<QLabel*>(twin), plain}) {
            QFont f = l->font();
            f.setBold(!f.bold());
            f.setPointSizeF(f.pointSizeF() + 3);
            l->setFont(f);
        }
        expectSame("another font");
    }
    EXPECT_NE(measured->sizeHint(), MeasuredLabel(shortText).sizeHint());
}
