#include "tools/pftool/Json.h"

QByteArray JsonQuote(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

void JsonWriter::newline()
{
    if (!pretty_)
        return;
    out_ += '\n';
    out_.append(QByteArray(qsizetype(depth_) * 2, ' '));
}

void JsonWriter::beforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ == 0)
        return;
    if (!first_)
        out_ += ',';
    first_ = false;
    newline();
}

void JsonWriter::open(char c)
{
    beforeValue();
    out_ += c;
    ++depth_;
    first_ = true;
}

void JsonWriter::close(char c)
{
    --depth_;
    if (!first_)
        newline();
    out_ += c;
    first_ = false;
}

void JsonWriter::key(QStringView name)
{
    beforeValue();
    out_ += JsonQuote(name);
    out_ += pretty_ ? ": " : ":";
    afterKey_ = true;
}

void JsonWriter::value(QStringView text)
{
    beforeValue();
    out_ += JsonQuote(text);
}

void JsonWriter::value(qint64 number)
{
    beforeValue();
    out_ += QByteArray::number(number);
}

void JsonWriter::value(bool b)
{
    beforeValue();
    out_ += b ? "true" : "false";
}

void JsonWriter::null()
{
    beforeValue();
    out_ += "null";
}
