#pragma once
// One event filter for every field with a character filter. Typed characters,
// Backspace, Enter, pasting (keys, context menu, middle button) and input-method
// text all reach the field's filter, so a field never holds what its filter refuses.
// Dropping text onto a filtered field is refused. A list box never takes a typed
// character as a choice, neither closed nor with its list open.

#include <QHash>
#include <QObject>
#include <functional>

class QAction;
class QComboBox;
class QContextMenuEvent;
class QKeyEvent;
class QLineEdit;
class QMenu;

class InputFilter : public QObject {
public:
    // (text as it stands, typed character) → character to insert, QChar() to discard.
    using Filter = std::function<QChar(const QString& text, QChar key)>;

    // How text of more than one character (pasted, composed) goes in.
    enum class Feed {
        Whole,    // the accepted characters in one insertion
        AsTyped,  // one insertion per character, so that change rules see each step
    };

    explicit InputFilter(QObject* parent = nullptr) : QObject(parent) {}

    void attach(QLineEdit* edit, Filter filter, Feed feed = Feed::Whole);
    // A list box: typed characters go through `filter`, in the box and in its open
    // list; Delete is swallowed too.
    void attach(QComboBox* box, Filter filter);

    // What a field shows after `input` arrives at `cursor` of `text`, one character
    // at a time; control characters of pasted text are dropped.
    static QString Accepted(const QString& text, int cursor, const QString& input, const Filter& filter);

    // The paste entry of an edit's standard context menu.
    static QAction* PasteAction(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Field {
        Filter filter;
        Feed feed = Feed::Whole;
    };

    bool lineEditEvent(QLineEdit* edit, const Field& field, QEvent* event);
    bool keyPress(QLineEdit* edit, const Field& field, QKeyEvent* ke);
    static bool passesAsIs(const QLineEdit* edit, const Field& field, const QString& text);
    void showContextMenu(QLineEdit* edit, const Field& field, QContextMenuEvent* ce);
    bool listEvent(const Filter& filter, QEvent* event);
    void insert(QLineEdit* edit, const Field& field, const QString& text);
    void watch(QObject* target, const Field& field);

    QHash<QObject*, Field> fields_;
};
