#pragma once
// Finding an activity by the words of its name, for a user who does not know the code.

#include "okv_kds/OkvRows.h"

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

// Lower case with "ё" as "е", so that "Ёлки", "елки" and "ЕЛКИ" meet.
QString OkvFoldText(QStringView text);

class OkvWordSearch {
public:
    explicit OkvWordSearch(std::span<const OkvCodeRow> rows);

    // Words separated by spaces; a row matches when its DESCRIPTION contains every
    // word, in any order and case and with any ending ("пшеница" finds "пшеницы").
    // An empty query matches nothing.
    void setQuery(QStringView query);
    bool isEmpty() const { return words_.isEmpty(); }
    bool matches(int row) const { return !match_.empty() && match_[size_t(row)]; }
    int count() const { return count_; }

    // The first matching row from `from` on in direction `step` (+1 or -1), going
    // round the end of the table; -1 when nothing matches.
    int find(int from, int step) const;

private:
    std::span<const OkvCodeRow> rows_;
    std::vector<QString> folded_;  // filled at the first query: opening stays cheap
    QStringList words_;
    std::vector<bool> match_;
    int count_ = 0;
};
