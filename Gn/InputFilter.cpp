/*
 * Routes what a user puts into an attached field through that field's filter. eventFilter looks
 * the watched object up in filters_ and hands the event to the line-edit or the combo handler,
 * where returning true keeps it from the widget. Typed, pasted and committed text is judged
 * character by character in Accepted. Text that passes unchanged by key or input method is left to
 * the edit; otherwise the accepted part is inserted from here.
 */
#include "InputFilter.h"

#include "KeyFilters.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <memory>

namespace {

bool IsTextChar(QChar c) { return c.unicode() >= 32 && c.unicode() != 127; }

// The character a key press types, as the filters see it; QChar() for none.
QChar TypedChar(const QKeyEvent* ke)
{
    switch (ke->key()) {
    case Qt::Key_Backspace: return QChar(kBackspace);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(kEnter);
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QChar();  // focus navigation, never filtered
    default: break;
    }
    // A press whose text is empty or starts with a control character types nothing here, so arrow
    // keys and the like reach the widget unfiltered.
    const QString t = ke->text();
    return !t.isEmpty() && IsTextChar(t.front()) ? t.front() : QChar();
}

}  // namespace

// The object name is tried first because it does not depend on the translation; the text
// comparison is the fallback.
QAction* InputFilter::PasteAction(QMenu* menu)
{
    if (auto* a = menu->findChild<QAction*>(QStringLiteral("edit-paste")))
        return a;
    // The edit names its actions by their translated texts with the shortcut after a tab.
    const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* a : menu->actions())
        if (a->text().section(u'\t', 0, 0) == paste)
            return a;
    return nullptr;
}

void InputFilter::attach(QLineEdit* edit, Filter filter)
{
    filters_.insert(edit, std::move(filter));
    edit->setAcceptDrops(false);
    edit->installEventFilter(this);
    // The pointer serves as a key and is not dereferenced. Without the removal, a new object at
    // the same address would inherit the filter.
    connect(edit, &QObject::destroyed, this, [this](QObject* o) { filters_.remove(o); });
}

void InputFilter::attach(QComboBox* box, Filter filter)
{
    filters_.insert(box, std::move(filter));
    box->installEventFilter(this);
    connect(box, &QObject::destroyed, this, [this](QObject* o) { filters_.remove(o); });
}

// The filter sees the text as it stands with the characters accepted so far, so a rule about the
// whole text also holds within one paste. With a digits-only filter, "3a4" at cursor 1 of "12"
// gives "34", and the field becomes "1342".
QString InputFilter::Accepted(const QString& text, int cursor, const QString& input,
                              const Filter& filter)
{
    QString accepted;
    for (QChar c : input) {
        if (!IsTextChar(c))
            continue;
        QString now = text;
        now.insert(qBound(0, cursor, int(text.size())), accepted);
        // The filter's answer is inserted, not the character it was asked about, so a filter may
        // replace as well as refuse.
        const QChar r = filter(now, c);
        if (IsTextChar(r))
            accepted += r;
    }
    return accepted;
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = filters_.constFind(watched);
    if (it == filters_.constEnd())
        return false;
    if (auto* edit = qobject_cast<QLineEdit*>(watched))
        return lineEditEvent(edit, *it, event);
    if (auto* box = qobject_cast<QComboBox*>(watched))
        return comboEvent(box, *it, event);
    return false;
}

bool InputFilter::lineEditEvent(QLineEdit* edit, const Filter& filter, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->matches(QKeySequence::Paste)) {
            paste(edit, filter, QGuiApplication::clipboard()->text(QClipboard::Clipboard));
            return true;
        }
        const QChar c = TypedChar(ke);
        if (c.isNull())
            return false;
        if (!IsTextChar(c))  // Backspace, Enter: pass or swallow
            return filter(edit->text(), c).isNull();
        const QString typed = ke->text();
        const QString accepted = Accepted(edit->text(), edit->cursorPosition(), typed, filter);
        // A replaced character makes the two differ as well; the edit then gets the replacement
        // and the key press is consumed.
        if (accepted == typed)
            return false;  // let the edit type it as usual
        if (!accepted.isEmpty() && !edit->isReadOnly())
            edit->insert(accepted);
        return true;
    }
    case QEvent::ContextMenu: {
        auto* ce = static_cast<QContextMenuEvent*>(event);
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        QAction* pasteAction = PasteAction(menu.get());
        if (!pasteAction)
            return true;  // rather no menu than an unfiltered paste
        // The entry's own connection would paste straight into the edit, so it is cut before the
        // filtered paste takes its place.
        pasteAction->disconnect();
        // The filter is captured by copy: the reference points into filters_, and the menu runs an
        // event loop of its own.
        connect(pasteAction, &QAction::triggered, edit, [this, edit, filter] {
            paste(edit, filter, QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        });
        menu->exec(ce->globalPos());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::MiddleButton)
            return false;
        // The release is consumed even on platforms without a mouse selection, so the edit's own
        // middle-button paste does not run.
        if (QGuiApplication::clipboard()->supportsSelection())
            paste(edit, filter, QGuiApplication::clipboard()->text(QClipboard::Selection));
        return true;
    }
    case QEvent::InputMethod: {
        auto* ie = static_cast<QInputMethodEvent*>(event);
        const QString commit = ie->commitString();
        // Text still being composed passes; the filter judges it once it is committed.
        if (commit.isEmpty())
            return false;
        const QString accepted = Accepted(edit->text(), edit->cursorPosition(), commit, filter);
        if (accepted == commit)
            return false;
        if (!accepted.isEmpty() && !edit->isReadOnly())
            edit->insert(accepted);
        return true;
    }
    default:
        return false;
    }
}

bool InputFilter::comboEvent(QComboBox*, const Filter& filter, QEvent* event)
{
    // The filter gets an empty text, and its answer counts just as pass or refuse.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // TypedChar gives nothing for Delete, so without this test the key would pass.
    if (ke->key() == Qt::Key_Delete)
        return true;
    const QChar c = TypedChar(ke);
    return !c.isNull() && filter(QString(), c).isNull();
}

void InputFilter::paste(QLineEdit* edit, const Filter& filter, const QString& text)
{
    if (edit->isReadOnly())
        return;
    const QString accepted = Accepted(edit->text(), edit->cursorPosition(), text, filter);
    // An empty string is not inserted, because insert() would still delete the selected text.
    if (!accepted.isEmpty())
        edit->insert(accepted);
}
