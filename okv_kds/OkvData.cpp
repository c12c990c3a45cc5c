/*
 * Finds rows by scanning and moves the current row; locate and the navigator's calls all end in
 * setCurrentRow, which changes the row and its section together.
 */
#include "okv_kds/OkvData.h"

#include <algorithm>

const OkvCodeRow* FindOkvCode(QStringView code)
{
    // About 2800 short rows: a scan is quicker than building any index.
    for (const OkvCodeRow& r : OkvCodeRows())
        if (r.code == code)
            return &r;
    return nullptr;
}

const OkvSectionRow* FindOkvSection(qint32 id)
{
    for (const OkvSectionRow& s : OkvSectionRows())
        if (s.id == id)
            return &s;
    return nullptr;
}

OkvCodeTable::OkvCodeTable(QObject* parent)
    : QObject(parent), rows_(OkvCodeRows()), section_(FindOkvSection(rows_.front().razdelId))
{}

bool OkvCodeTable::locate(QStringView code)
{
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const OkvCodeRow& r) { return r.code == code; });
    if (it == rows_.end())
        return false;
    setCurrentRow(int(it - rows_.begin()));
    return true;
}

void OkvCodeTable::setCurrentRow(int index)
{
    // At row 0 prior() passes -1, which becomes 0 and leaves at the next test without a signal.
    index = std::clamp(index, 0, rowCount() - 1);
    if (index == current_)
        return;
    current_ = index;
    // Set before the signal, because the picker's slot reads currentSection() while handling it.
    section_ = FindOkvSection(rows_[size_t(index)].razdelId);
    emit currentChanged(index);
}
