/*
 * The arithmetic of check-in and check-out: proposed dates, the first partial-period payment,
 * deposit and check-in totals, meter charges and the refund. Each function only computes from its
 * arguments; none reads or writes storage.
 */
#include "tenancy/tenancy_rules.h"

#include "common/dates.h"
#include "common/money.h"

namespace yx {

int DefaultSettlementDay(int mrjz, const QDate &start, const QDate &today)
{
    // Any mrjz other than -1 settles on the start day, e.g. a start on the 12th settles on the
    // 12th.
    if (mrjz != -1)
        return start.day();
    const int d = start.day();
    if (d == 1 || d == 30 || d == 31)
        return 0;
    // Taken from today, not from start: today 20 June gives 19.
    return today.addDays(-1).day();
}

QDate DefaultContractEnd(const QDate &start)
{
    return ShiftYears(start, 1).addDays(-1);
}

FirstPayment ComputeFirstPayment(const QDate &start, int settlementDay, int cycleMonths,
                                 double monthlyRent, const MonthlyFees &fees, bool wholeYuan)
{
    FirstPayment p;
    if (!start.isValid() || cycleMonths <= 0)
        return p;
    const int L = start.daysInMonth();
    const int J = settlementDay != 0 ? settlementDay : L;
    const int s = start.day();
    // Start 10 March (31 days): settlement day 15 gives 15 − 10 + 1 = 6 days; settlement day 5
    // gives 31 + 5 − 10 + 1 = 27; settlement day 10 gives the whole 31.
    p.days = s == J ? L : s < J ? J - s + 1 : L + J - s + 1;
    // A cycle of 3 months with 6 days gives 2 + 6/31 ≈ 2.19 months for every amount.
    p.factor = (cycleMonths - 1) + double(p.days) / L;
    auto part = [&](double monthly) { return RoundAmount(monthly * p.factor, wholeYuan); };
    p.rent = part(monthlyRent);
    p.fee1 = part(fees.fee1);
    p.fee2 = part(fees.fee2);
    for (int i = 0; i < 6; ++i)
        p.field[i] = part(fees.field[i]);
    return p;
}

double DepositTotal(const Tenancy &t)
{
    return RoundAmount(t.yjItems[0] + t.yjItems[1] + t.yjItems[2] + t.yjItems[3], false);
}

double FirstPaymentTotal(const Tenancy &t, bool wholeYuan)
{
    double sum = t.sbyj + t.yjfy + t.rzds + t.rzqt;
    for (double f : t.field)
        sum += f;
    return RoundAmount(sum, wholeYuan);
}

Status ApplyFinalReadings(CheckoutRecord &r, const MeterReadings &previous, const MeterReadings &final,
                          const FinalReadingTerms &terms)
{
    const double prev[4] = {previous.hot, previous.cold, previous.elec, previous.gas};
    const double last[4] = {final.hot, final.cold, final.elec, final.gas};
    // All readings are checked before any field of r is written, so a refusal leaves r untouched.
    for (int i = 0; i < 4; ++i)
        if (last[i] < prev[i])
            return Status::refused(terms.meterNames[i] + QStringLiteral("现刻度不能小于前刻度!"));

    r.uprs = previous.hot;
    r.upls = previous.cold;
    r.upydl = previous.elec;
    r.upmqyl = previous.gas;
    r.rskd = final.hot;
    r.lskd = final.cold;
    r.dbkd = final.elec;
    r.mqkd = final.gas;
    r.rsyl1 = final.hot - previous.hot;
    r.lsyl1 = final.cold - previous.cold;
    r.ydl1 = final.elec - previous.elec;
    r.mqyl1 = final.gas - previous.gas;
    if (terms.metered) {
        r.rsfy = r.rsyl1 * terms.unitPrices.hot;
        r.lsfy = r.lsyl1 * terms.unitPrices.cold;
        r.ydfy = r.ydl1 * terms.unitPrices.elec;
        r.mqfy = r.mqyl1 * terms.unitPrices.gas;
    } else {
        r.rsfy = r.lsfy = r.ydfy = r.mqfy = 0;
    }
    // Applies even when not metered: cold usage becomes 0 and the fee is flat, e.g. 10 × 2
    // occupants × 3 months = 60.
    if (terms.sharedColdWater) {
        r.lsyl1 = 0;
        r.lsfy = terms.sharedColdAmount * terms.occupants * terms.cycleMonths;
    }
    return done();
}

double CheckoutRefund(const CheckoutRecord &r, bool wholeYuan)
{
    // A positive carried balance (yskye) lowers the refund: deposit 1000, rent due 300 and meter
    // fees 50 give 650.
    double refund = r.yj - r.thfz - r.yskye - r.lsfy - r.rsfy - r.ydfy - r.mqfy - r.dsf - r.swf;
    for (double f : r.field)
        refund -= f;
    return RoundAmount(refund, wholeYuan);
}

} // namespace yx
