#pragma once
// One row of the activity classifier: plain views into text built into the program.

#include <QStringView>
#include <QtGlobal>

struct OkvCodeRow {
    qint32 id;         // ascending in stored order, not necessarily consecutive
    qint32 razdelId;   // ID of the section row
    QStringView code;  // dotted form: "01", "01.1", "01.11", "01.11.1", "01.11.11"
    QStringView description;
};

struct OkvSectionRow {
    qint32 id;         // 1 to 21, the letters A to U
    QStringView code;  // "РАЗДЕЛ A"
    QStringView description;
};
