#pragma once
// Dates as profiles hold them: text in the system's short date format, read back the
// way Windows reads such text. The one set of date rules for the window, its staff
// dialog, the save, the load and pftool.

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <array>

class DateText {
public:
    // The rules of `locale`'s short date format. A format that is not day, month and
    // year in digits, or whose text may not fit a record's 10 characters or its code
    // page ("d MMM yyyy" of the C locale), gives "dd.MM.yyyy" instead.
    explicit DateText(const QLocale& locale = QLocale());

    // The format dates are shown and written in, e.g. "dd.MM.yyyy", "M/d/yy".
    const QString& format() const { return format_; }

    // `date` in the format; the empty text for an invalid date.
    QString toText(QDate date) const;

    // Day, month and year in the format's order: one or two digits for day and month,
    // two or four for the year, one of the format's separators between them, spaces
    // around. A two-digit year is one of the hundred years from 50 before the year of
    // `today` (a year 50 or more years ahead belongs to the previous century). An
    // invalid date when the text is none.
    QDate read(QStringView text, QDate today) const;

    // The rules used when the system's format does not do.
    static const QString& FallbackFormat();

private:
    enum class Part : uint8_t { Day, Month, Year };
    struct Field {
        Part part;
        int digits;  // 1 or 2 for day and month ("d", "dd"), 2 or 4 for the year
    };
    bool parse(const QString& format);

    QString format_;
    std::array<Field, 3> fields_{};
    std::array<QString, 4> literals_;    // before, between and after the fields
    QString separators_;                 // every character of the literals between fields
    std::array<int, 2> separatorRun_{};  // the longest run read between two fields
};
