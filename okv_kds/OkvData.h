#pragma once
// The activity classifier ОКВЭД2 built into the program: the code table with its
// current row, and the section table linked to it.

#include "okv_kds/OkvRows.h"

#include <QObject>
#include <span>

// Every row in stored order (ascending ID, the standard's own order; never sorted).
std::span<const OkvCodeRow> OkvCodeRows();
std::span<const OkvSectionRow> OkvSectionRows();

// The row of an exact code (every character, case included), or null.
const OkvCodeRow* FindOkvCode(QStringView code);
inline bool IsKnownOkvCode(QStringView code) { return FindOkvCode(code) != nullptr; }

// The section row with this ID, or null.
const OkvSectionRow* FindOkvSection(qint32 id);

// The code table as the picker works with it: all rows loaded, one current row
// (the first after loading) that the grid, the navigator and the section follow.
class OkvCodeTable : public QObject {
    Q_OBJECT
public:
    explicit OkvCodeTable(QObject* parent = nullptr);

    int rowCount() const { return int(rows_.size()); }
    const OkvCodeRow& row(int index) const { return rows_[size_t(index)]; }

    int currentRow() const { return current_; }
    const OkvCodeRow& current() const { return rows_[size_t(current_)]; }
    // The section row whose ID is the current row's RAZDEL_ID.
    const OkvSectionRow& currentSection() const { return *section_; }

    // Makes the first row whose CODE equals `code` exactly current and answers true;
    // with no such row the current row stays where it was.
    bool locate(QStringView code);
    // Out-of-range indexes are clamped.
    void setCurrentRow(int index);

    void first() { setCurrentRow(0); }
    void prior() { setCurrentRow(current_ - 1); }
    void next() { setCurrentRow(current_ + 1); }
    void last() { setCurrentRow(rowCount() - 1); }
    bool isFirst() const { return current_ == 0; }
    bool isLast() const { return current_ == rowCount() - 1; }

signals:
    void currentChanged(int row);

private:
    std::span<const OkvCodeRow> rows_;
    int current_ = 0;
    const OkvSectionRow* section_ = nullptr;
};
