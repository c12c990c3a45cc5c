#pragma once
// A small JSON writer that keeps keys in the order they are written.

#include <QByteArray>
#include <QString>
#include <QStringView>

class JsonWriter {
public:
    explicit JsonWriter(bool pretty = true) : pretty_(pretty) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void key(QStringView name);
    void value(QStringView text);
    void value(const QString& text) { value(QStringView(text)); }
    void value(const char16_t* text) { value(QStringView(text)); }  // not the bool overload
    void value(qint64 number);
    void value(bool b);
    void null();

    const QByteArray& bytes() const { return out_; }

private:
    void open(char c);
    void close(char c);
    void beforeValue();
    void newline();

    QByteArray out_;
    bool pretty_;
    int depth_ = 0;
    bool first_ = true;  // first element of the current container
    bool afterKey_ = false;
};

// JSON string literal of `text`, quotes included.
QByteArray JsonQuote(QStringView text);
