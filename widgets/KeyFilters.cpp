#include "widgets/KeyFilters.h"

namespace {
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
}  // namespace

QChar DigitKey(const QString&, QChar key) { return key == QChar(kBackspace) || IsDigit(key) ? key : QChar(); }

QChar InnKey(const QString&, QChar key) { return IsDigit(key) ? key : QChar(); }

QChar MoneyKey(const QString& text, QChar key)
{
    if (key == QChar(kBackspace) || IsDigit(key))
        return key;
    if (key == u',' || key == u'.')
        return text.contains(u',') ? QChar() : QChar(u',');
    return QChar();
}

QChar NameKey(const QString&, QChar key)
{
    static const QString refused = QStringLiteral("\"*/:<>?\\|");
    return refused.contains(key) ? QChar() : key;
}

QChar GovernedKey(bool open, QChar key) { return open ? key : QChar(); }

QChar ListOnlyKey(QChar key) { return key == QChar(kEnter) || key == QChar(kTab) ? key : QChar(); }
