#pragma once
// The region at a glance: the indicators of every district against the region's,
// the harmful workplaces by class, the enterprises with the highest Кч, as a
// workbook with charts that a spreadsheet shows and our engine prints.

#include "base/Error.h"
#include "profile/ProfileRec.h"
#include "tools/pftool/Indicators.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <vector>

// The harmful and dangerous classes one by one: 3.1, 3.2, 3.3, 3.4 and 4.
inline constexpr int kHarmfulClasses = 5;

// What a district adds up: the indicators' counts and the workplaces of each
// harmful class.
struct DashboardCounts {
    int profiles = 0;
    IndicatorCounts counts;
    std::array<double, kHarmfulClasses> classPlaces{};

    void add(const DashboardCounts& o);
    // % of the assessed workplaces in harmful class k; nothing without assessed ones.
    std::optional<double> classShare(int k) const;
};

// One profile as the dashboard takes it, made in the thread that read the file.
struct DashboardEntry {
    int district = 0;  // place in the district list; kDashboardUnknown for a code that names none
    DashboardCounts counts;
    QString name, inn;
};
inline constexpr int kDashboardUnknown = 1000;
DashboardEntry MakeDashboardEntry(const TProfileRec& rec);

// An enterprise of the list of the highest Кч.
struct TopEntry {
    double kch = 0;
    int order = 0;  // in input order, for ties
    int district = 0;
    QString name, inn;
    double headcount = 0, injured = 0;
};
inline constexpr int kTopCount = 20;

// A set of profiles summed by district; the list of the highest Кч kept to its
// length as the profiles come, so that memory does not grow with them.
class DashboardSet {
public:
    void add(const DashboardEntry& e);
    const std::map<int, DashboardCounts>& districts() const { return districts_; }
    DashboardCounts region() const;
    // Highest Кч first; ties in input order. Only Кч above zero.
    std::vector<TopEntry> top() const;

private:
    std::map<int, DashboardCounts> districts_;
    std::vector<TopEntry> top_;  // a heap, the lowest on top
    int order_ = 0;
};

QString DashboardDistrictName(int district);

// The workbook: charts, the list of the highest Кч and the table of districts;
// with `previous`, last period's values beside this one's on the charts.
QByteArray DashboardWorkbook(const DashboardSet& now, const DashboardSet* previous);

// The workbook printed by the report engine, as PDF bytes.
Result<QByteArray> DashboardPdf(const QByteArray& workbook);
