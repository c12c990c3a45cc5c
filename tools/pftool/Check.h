#pragma once
// The checks of `pftool check`: what the save command would refuse or question,
// and values no program-written profile holds.

#include "profile/DateText.h"
#include "profile/ProfileFile.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

struct Problem {
    QString field;   // record field, e.g. "Inn", "Classes 3.2 M"
    QString reason;  // in Russian
};

// What a stored date may be written in: the short date format of this machine or the
// Russian one of the enterprises' machines, read as the program reads dates.
struct StoredDateRules {
    DateText local{QLocale()};
    DateText russian{QLocale(QLocale::Russian, QLocale::Russia)};
    bool readable(const QString& text, const QDate& today) const
    {
        return local.read(text, today).isValid() || russian.read(text, today).isValid();
    }
};

// `knownCode` answers whether an activity code is in the classifier; none skips that
// check. Build `dates` once for many records: it reads the regional settings.
QList<Problem> CheckRecord(const TProfileRec& rec, ProfileLayout layout, const QDate& today,
                           const std::function<bool(const QString&)>& knownCode, const StoredDateRules& dates = {});
