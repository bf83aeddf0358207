#pragma once
// Overdue days and late fees of unpaid bills. A bill counts as overdue from
// the start of its rent period; the tenancy's reminder days (tq_ts) only
// set the stored due date. A paid bill keeps the values of the last refresh
// before its payment, which the credit rating reads.
#include "data/context.h"

#include <QDate>

namespace yx {

struct Overdue {
    QDate zjyxq_ys;     // due date: period start minus the reminder days
    int qfday1 = 0;     // days since the period start, negative before it
    int qfday = 0;      // the same, never below 0
    double znj1 = 0;    // qfday1 x late fee per day
    double znj = 0;     // qfday x late fee per day
};

// The overdue values of one bill on `today`. A missing tenancy or a missing
// value counts as 0 reminder days and no late fee.
Overdue OverdueForBill(const QDate &periodStart, int reminderDays, double lateFeePerDay, const QDate &today);

// Recomputes the overdue values of every unpaid valid bill with a rent
// period start, as of Clock::today(), with the late fee per day and reminder
// days of the live tenancy of the bill's house number. Set-based: a few
// statements whatever the number of bills. Runs inside the caller's
// transaction (the dashboard refresh).
void RefreshOverdueUnpaid(Context &ctx);

} // namespace yx
