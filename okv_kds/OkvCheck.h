#pragma once
// Reading the classifier's source tables and checking what the picker relies on.
// The build runs the check on the data it embeds; the tests run it on the result.

#include "okv_kds/OkvRows.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <span>
#include <vector>

// A code in dotted form: 2 to 6 digits in groups of two, the last group possibly
// one digit ("01", "01.1", "01.11", "01.11.1", "01.11.11").
bool IsOkvCodeForm(QStringView code);

// The code less its last digit, in dotted form; empty for a class ("01").
QString OkvParentCode(QStringView code);

// Tables read from tab-separated UTF-8 text with a header line. The rows' views
// point into `text`, which the tables own.
struct OkvSourceTables {
    QStringList text;
    std::vector<OkvCodeRow> codes;
    std::vector<OkvSectionRow> sections;
    QStringList errors;
};
OkvSourceTables ReadOkvSource(QByteArrayView codesTsv, QByteArrayView sectionsTsv);

// Every broken rule, one message each; empty when the tables are sound.
QStringList CheckOkvTables(std::span<const OkvCodeRow> codes, std::span<const OkvSectionRow> sections);
