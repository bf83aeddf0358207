#pragma once
// The demo data generator: a letting business run day by day over a number
// of months through the same services the screens call, so that every
// figure in the demo books is one the program itself produced. A new user
// tries every screen on it; the benchmarks measure on it.
//
// The run is deterministic for a seed: the same options give the same rows.
// Its months end at today (Clock::today()); each simulated day sets the
// clock to that day, and the date the run started with is put back at the
// end. The whole run is one transaction, which the operations inside it
// join: a run cut short leaves the books as they were.
#include "common/result.h"
#include "data/context.h"

#include <QDate>
#include <functional>

namespace yx {

struct DemoCounts {
    int buildings = 0;
    int houses = 0;
    int tenants = 0;
    int checkIns = 0;
    int checkOuts = 0;
    int roomChanges = 0;
    int extensions = 0;         // contracts extended by a year
    int bills = 0;
    int payments = 0;
    int latePayments = 0;       // paid more than ten days after the reading
    int partialPayments = 0;    // less than the amount due; the rest is carried
    int advancePayments = 0;    // more than the amount due; the credit is carried
    int expenses = 0;
};

struct DemoProgress {
    int monthsDone = 0;
    int months = 0;
    QDate lastDay;              // the last simulated day so far
    DemoCounts counts;
};

struct DemoOptions {
    int houses = 0;             // 1 .. kDemoMaxHouses
    int months = 0;             // 1 .. kDemoMaxMonths
    quint32 seed = 1;
    // Called once the houses exist and after every simulated month.
    std::function<void(const DemoProgress &)> progress = {};
};

constexpr int kDemoMaxHouses = 100000;
constexpr int kDemoMaxMonths = 120;

struct DemoSummary {
    QDate firstDay, lastDay;
    DemoCounts counts;
};

// Fills an installation that holds no houses, tenants or bills yet with a
// letting business of options.houses houses over options.months months
// ending today: buildings, house types and expense types; houses with
// rents, deposits, fees and unit prices; tenants with valid ID numbers and
// phone numbers; check-ins spread over the months, monthly meter readings,
// payments (most on time, some late, some partial, some ahead), contract
// extensions, check-outs, room changes and expenses. A refusal of any
// operation stops the run: all of it is rolled back and the refusal is
// returned with the day and house it concerned.
Result<DemoSummary> GenerateDemoData(Context &ctx, const DemoOptions &options);

// An 18-character resident ID number with its check character, for the
// six-digit area code, the birth date and the three-digit sequence (odd
// for men, even for women).
QString ComposeIdNumber(const QString &areaCode, const QDate &birthDate, int sequence);

} // namespace yx
