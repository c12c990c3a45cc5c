#pragma once
// One event filter for every field with a character filter. Typed characters,
// Backspace, Enter, pasting (keys, context menu, middle button) and input-method
// text all reach the field's filter, so a field never holds what its filter refuses.
// Dropping text onto a filtered field is refused.

#include <QHash>
#include <QObject>
#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;

class InputFilter : public QObject {
public:
    // (text as it stands, typed character) → character to insert, QChar() to discard.
    using Filter = std::function<QChar(const QString& text, QChar key)>;

    explicit InputFilter(QObject* parent = nullptr) : QObject(parent) {}

    void attach(QLineEdit* edit, Filter filter);
    // A list box: typed characters go through `filter`; Delete is swallowed too.
    void attach(QComboBox* box, Filter filter);

    // What a field shows after `input` arrives at `cursor` of `text`, one character
    // at a time; control characters of pasted text are dropped.
    static QString Accepted(const QString& text, int cursor, const QString& input,
                            const Filter& filter);

    // The paste entry of an edit's standard context menu.
    static QAction* PasteAction(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool lineEditEvent(QLineEdit* edit, const Filter& filter, QEvent* event);
    bool comboEvent(QComboBox* box, const Filter& filter, QEvent* event);
    void paste(QLineEdit* edit, const Filter& filter, const QString& text);

    QHash<QObject*, Filter> filters_;
};
