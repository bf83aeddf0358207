#pragma once
// The business at a glance (经营概况): for a range of months and optionally
// one building, how full the houses were, what came in and from what, what
// went out, who owes how long, which building earns and the deposits held.
// Income is read from the ledger's own sources by its payment dates, so the
// income of a range less its expenses is the ledger's "财务实收金额" sum
// for the same dates, and the income of one building the sum the ledger
// shows for it on its building bar.
#include "common/result.h"
#include "data/context.h"
#include "printing/print_job.h"
#include "sheets/sheet_writer.h"

#include <array>

namespace yx {

struct OverviewQuery {
    int fromMonth = 0;          // yyyymm, both months included
    int toMonth = 0;
    QString building;           // building number; empty for every building
    QDate at;                   // the date of the arrears and the deposits held

    bool operator==(const OverviewQuery &) const = default;
};

// The query of the months up to the given one, a year back: what the
// screen and the command line show when asked for nothing else.
OverviewQuery DefaultOverviewQuery(const QDate &today);

// Occupancy of one month. A house counts as available on every day of the
// month (the books keep no date on which a house was added) and as let on
// every day a tenancy covers: the check-in day counted, the check-out day
// not.
struct OccupancyMonth {
    int month = 0;              // yyyymm
    qint64 letDays = 0;
    qint64 availableDays = 0;
    double rate = 0;            // letDays / availableDays; 0 without houses
    int vacantAtEnd = 0;        // houses not let on the month's last day
    qint64 vacantDays = 0;      // availableDays - letDays
    double lostRent = 0;        // what the vacant days would have brought at each house's rent
};

// An income item of the overview: a stable key (the command line's JSON)
// and the caption the program shows, from the fee and meter names.
struct OverviewItem {
    QString key;
    QString caption;
};
// The items in the order shown: rent, the four meters, the two fixed fees,
// the six custom fees, late fees, deposits received and refunded, and
// last "balance": money received beyond (or short of) the charges above,
// i.e. old debts paid, amounts paid ahead or left owing, and rounding.
QList<OverviewItem> OverviewItems(const Settings &settings);

struct IncomeAmount {
    int month = 0;
    QString item;               // an OverviewItem key
    double amount = 0;
};
struct MonthAmount {
    int month = 0;
    double amount = 0;
};

// Unpaid amounts by days overdue (from the start of the bill's rent
// period, as the overdue days of a bill count): 0-30, 31-60, 61-90, 90+.
constexpr int kAgingBuckets = 4;
QString AgingBucketKey(int bucket);          // "0-30", "31-60", "61-90", "90+"
int AgingBucketOfDays(int daysOverdue);      // -1 when not yet overdue
struct AgingHouse {
    QString house;
    QString building;
    std::array<double, kAgingBuckets> amounts{};
};
struct OverviewAging {
    std::array<double, kAgingBuckets> amounts{};
    QList<AgingHouse> houses;   // by house number
};

// One building: its houses and those let at the date, the rent roll (the
// rents of the let houses) and its income and expenses over the range.
// Expenses belong to no building: they form a row with an empty building.
struct BuildingFigures {
    QString building;
    int houses = 0;
    int let = 0;
    double rentRoll = 0;
    double income = 0;
    double expenses = 0;
    double net = 0;
};

struct Overview {
    OverviewQuery query;
    QList<OccupancyMonth> occupancy;    // one per month of the range
    QList<IncomeAmount> income;         // by month, then item; amounts of 0 left out
    QList<MonthAmount> expenses;        // one per month of the range
    OverviewAging aging;
    QList<BuildingFigures> buildings;   // by building number, the expenses row last
    double depositsHeld = 0;            // deposits received less refunded, up to the date

    QList<int> months() const;
    double incomeOf(int month) const;
    double incomeTotal() const;
    double expensesTotal() const;
};

// Checks the range (1 to 36 whole months, the start not after the end).
Status CheckOverviewQuery(const OverviewQuery &query);
// Paid bills without a finance date get their bill date, as the ledger
// gives them before it reads by payment date.
Status PrepareOverview(Context &ctx, const OverviewQuery &query);
// PrepareOverview, then the overview in a few aggregate statements.
Result<Overview> ReadOverview(Context &ctx, const OverviewQuery &query);
// The overview read in two parts, which two worker threads may read at
// once, each on its connection (PrepareOverview has run on the program's):
// the money (income, expenses, deposits held, the buildings' income and
// expenses) and the houses (occupancy, the buildings' houses, let houses
// and rents, arrears). Only the two joined make an overview.
enum class OverviewPart { Money, Houses };
Result<Overview> ReadOverviewPart(Database &db, const OverviewQuery &query, OverviewPart part);
Overview JoinOverviewParts(const Overview &money, const Overview &houses);
// Reads the two parts on the kept reading threads (see
// data/kept_connection.h), at once on a server, and returns at once; done gets the joined
// overview, or the first refusal, on receiver's thread unless receiver is
// gone by then.
void StartOverviewReading(QObject *receiver, const DbAddress &address, const QString &homeDir, const OverviewQuery &query,
                          std::function<void(const Result<Overview> &)> done);

// The numbers of an overview as tables, for its workbook, its print and
// the command line: 概况 (the range and its totals), 出租率, 收入,
// 欠费账龄 (per house, with a total row) and 楼栋.
struct OverviewTable {
    QString title;
    QList<SheetColumn> columns;
    QList<QVariantList> rows;
};
QList<OverviewTable> OverviewTables(const Overview &overview, const Settings &settings);
// The tables written as a workbook (.xlsx) or .csv, by the file's extension.
Status WriteOverviewSheets(const Overview &overview, const Settings &settings, const QString &path);

// The one-page print (report/overview.html, A4 landscape): the totals, the
// buildings and the pictures of the charts, by name (occupancy, income,
// items, aging) -> picture file.
PrintJob OverviewPrintJob(const Overview &overview, const Settings &settings, const QHash<QString, QString> &charts);

// "2024-03" of 202403.
QString OverviewMonthText(int month);

} // namespace yx
