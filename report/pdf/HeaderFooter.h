#pragma once
// The codes of a page's header and footer ("&LЛевый&CСтр. &P из &N&R&D") as plain
// runs of text, each in its font.

#include "report/xlsx/Workbook.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <vector>

namespace pdf {

// What the codes of one page stand for.
struct HfContext {
    int page, pages;
    QString sheet, file;
    QDateTime now;  // &D and &T, in the user's short formats
};

struct HfRun {
    QString text;  // never empty
    xlsx::Font font;
    bool operator==(const HfRun&) const = default;
};
using HfSection = std::vector<HfRun>;

// The left, centre and right sections; text before any &L, &C or &R is centred.
// `base` is the workbook's normal font, which the codes change.
std::array<HfSection, 3> ParseHeaderFooter(const QString& code, const xlsx::Font& base, const HfContext& ctx);

// Which of the left, centre and right sections show a picture (&G).
std::array<bool, 3> PictureSections(const QString& code);

}  // namespace pdf
