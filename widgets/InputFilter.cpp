#include "widgets/InputFilter.h"

#include "widgets/KeyFilters.h"

#include <QAbstractItemView>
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
    const QString t = ke->text();
    return !t.isEmpty() && IsTextChar(t.front()) ? t.front() : QChar();
}

QString Clipboard(QClipboard::Mode mode) { return QGuiApplication::clipboard()->text(mode); }

}  // namespace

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

void InputFilter::watch(QObject* target, const Field& field)
{
    fields_.insert(target, field);
    target->installEventFilter(this);
    connect(target, &QObject::destroyed, this, [this](QObject* o) { fields_.remove(o); });
}

void InputFilter::attach(QLineEdit* edit, Filter filter, Feed feed)
{
    edit->setAcceptDrops(false);
    watch(edit, Field{std::move(filter), feed});
}

void InputFilter::attach(QComboBox* box, Filter filter)
{
    // The open list is a view of its own, which would take a typed letter as a
    // search for the item it starts: the same filter stands before it.
    watch(box->view(), Field{filter});
    watch(box, Field{std::move(filter)});
}

QString InputFilter::Accepted(const QString& text, int cursor, const QString& input, const Filter& filter)
{
    QString accepted;
    for (QChar c : input) {
        if (!IsTextChar(c))
            continue;
        QString now = text;
        now.insert(qBound(0, cursor, int(text.size())), accepted);
        const QChar r = filter(now, c);
        if (IsTextChar(r))
            accepted += r;
    }
    return accepted;
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = fields_.constFind(watched);
    if (it == fields_.constEnd())
        return false;
    if (auto* edit = qobject_cast<QLineEdit*>(watched))
        return lineEditEvent(edit, *it, event);
    return listEvent(it->filter, event);
}

// Text that the edit would take as it is goes on as usual.
bool InputFilter::passesAsIs(const QLineEdit* edit, const Field& field, const QString& text)
{
    return (field.feed == Feed::Whole || text.size() == 1) &&
           Accepted(edit->text(), edit->cursorPosition(), text, field.filter) == text;
}

bool InputFilter::lineEditEvent(QLineEdit* edit, const Field& field, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: return keyPress(edit, field, static_cast<QKeyEvent*>(event));
    case QEvent::ContextMenu: showContextMenu(edit, field, static_cast<QContextMenuEvent*>(event)); return true;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::MiddleButton)
            return false;
        if (QGuiApplication::clipboard()->supportsSelection())
            insert(edit, field, Clipboard(QClipboard::Selection));
        return true;
    }
    case QEvent::InputMethod: {
        auto* ie = static_cast<QInputMethodEvent*>(event);
        const QString commit = ie->commitString();
        if (commit.isEmpty() || passesAsIs(edit, field, commit))
            return false;
        insert(edit, field, commit);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: event->ignore(); return true;
    default: return false;
    }
}

bool InputFilter::keyPress(QLineEdit* edit, const Field& field, QKeyEvent* ke)
{
    if (ke->matches(QKeySequence::Paste)) {
        insert(edit, field, Clipboard(QClipboard::Clipboard));
        return true;
    }
    const QChar c = TypedChar(ke);
    if (c.isNull())
        return false;
    if (c == QChar(kEnter)) {
        // An edit inserts no Enter; the key goes on to the window, where a
        // dialog's default button may take it.
        field.filter(edit->text(), c);
        return false;
    }
    if (!IsTextChar(c))  // Backspace: pass or swallow
        return field.filter(edit->text(), c).isNull();
    if (passesAsIs(edit, field, ke->text()))
        return false;
    insert(edit, field, ke->text());
    return true;
}

// The edit's own menu, its paste filtered.
void InputFilter::showContextMenu(QLineEdit* edit, const Field& field, QContextMenuEvent* ce)
{
    std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    QAction* pasteAction = PasteAction(menu.get());
    if (!pasteAction)
        return;  // rather no menu than an unfiltered paste
    pasteAction->disconnect();
    connect(pasteAction, &QAction::triggered, edit,
            [this, edit, field] { insert(edit, field, Clipboard(QClipboard::Clipboard)); });
    menu->exec(ce->globalPos());
}

bool InputFilter::listEvent(const Filter& filter, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Delete)
            return true;
        const QChar c = TypedChar(ke);
        return !c.isNull() && filter(QString(), c).isNull();
    }
    case QEvent::InputMethod: {
        const QString commit = static_cast<QInputMethodEvent*>(event)->commitString();
        return !commit.isEmpty() && Accepted(QString(), 0, commit, filter) != commit;
    }
    default: return false;
    }
}

void InputFilter::insert(QLineEdit* edit, const Field& field, const QString& text)
{
    if (edit->isReadOnly())
        return;
    if (field.feed == Feed::Whole) {
        const QString accepted = Accepted(edit->text(), edit->cursorPosition(), text, field.filter);
        if (!accepted.isEmpty())
            edit->insert(accepted);
        return;
    }
    for (QChar c : text) {
        if (!IsTextChar(c))
            continue;
        const QChar r = field.filter(edit->text(), c);
        if (!IsTextChar(r))
            continue;
        const QString before = edit->text();
        const int at = edit->cursorPosition();
        edit->insert(QString(r));
        if (edit->text() == before && edit->cursorPosition() == at)
            break;  // the edit is full: no further character changes it
    }
}
