#pragma once
// The checks of `pftool check`: what the save command would refuse or question,
// and values no program-written profile holds.

#include "ProfileFile.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

struct Problem {
    QString field;   // record field, e.g. "Inn", "Classes 3.2 M"
    QString reason;  // in Russian
};

// `knownCode` answers whether an activity code is in the classifier; none skips that check.
QList<Problem> CheckRecord(const TProfileRec& rec, ProfileLayout layout, const QDate& today,
                           const std::function<bool(const QString&)>& knownCode);
