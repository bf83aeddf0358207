/*
 * Applies operator edits to a bill in memory. A column is first checked against the columns the
 * edit kind allows. It is then parsed as an amount or a date and written to the matching Bill
 * member. Charge columns are found through a table of member pointers, and ChargeColumns lists
 * that same table, so the two cannot disagree. ApplyBillEdits replays a list in order and returns
 * at the first refusal.
 */
#include "meters/bill_edits.h"

#include "billing/bill_rules.h"
#include "common/amount.h"
#include "common/money.h"

#include <utility>

namespace yx {

namespace {

// The amount members an edit may set, by column.
const std::pair<const char *, double Bill::*> kAmounts[] = {
    {"lsfy", &Bill::lsfy}, {"rsfy", &Bill::rsfy}, {"ydfy", &Bill::ydfy}, {"mqfy", &Bill::mqfy},
    {"fwzj", &Bill::fwzj}, {"dsf", &Bill::dsf}, {"swf", &Bill::swf},
    {"field1", &Bill::field1}, {"field2", &Bill::field2}, {"field3", &Bill::field3},
    {"field4", &Bill::field4}, {"field5", &Bill::field5}, {"field6", &Bill::field6},
    {"znj", &Bill::znj}, {"up_yskye", &Bill::up_yskye},
};

// A linear scan by name, returning nullptr for any column outside the table, which sends
// ApplyBillEdit on to the ssje and date branches.
double Bill::*amountMember(const QString &column)
{
    for (const auto &[name, member] : kAmounts)
        if (column == QLatin1String(name))
            return member;
    return nullptr;
}

} // namespace

QStringList ChargeColumns()
{
    QStringList out;
    for (const auto &a : kAmounts)
        out << QString::fromLatin1(a.first);
    return out;
}

QStringList EditableColumns(BillEditKind kind)
{
    QStringList out = ChargeColumns() << QStringLiteral("cb_update") << QStringLiteral("zjyxq");
    if (kind == BillEditKind::Paid)
        out << QStringLiteral("ssje") << QStringLiteral("cldate");
    return out;
}

Status ApplyBillEdit(Bill &b, const FieldEdit &edit, BillEditKind kind, const Settings &s)
{
    const QString &c = edit.column;
    if (!EditableColumns(kind).contains(c))
        return Status::refused(QStringLiteral("该字段不能修改: ") + c);

    if (double Bill::*member = amountMember(c)) {
        const Result<double> v = ParseAmount(edit.text);
        if (!v)
            return Status::refused(v.message());
        // The new charge is stored before SumBillTotal runs, so the total is computed from the
        // edited value.
        b.*member = v.value();
        SumBillTotal(b, s.ismoney, true);
        return done();
    }
    if (c == QLatin1String("ssje")) {
        const Result<double> v = ParseAmount(edit.text);
        if (!v)
            return Status::refused(v.message());
        b.ssje = v.value();
        // The balance follows the parsed amount: ysje 120 and ssje 100 give yskye 20, passed
        // through RoundAmount.
        b.yskye = RoundAmount(b.ysje - b.ssje, false);
        return done();
    }
    // After the earlier branches, c can only be cldate, cb_update or zjyxq, all of them dates. A
    // bad date returns here, before any member changes.
    const Result<QDate> d = ParseDate(edit.text);
    if (!d)
        return Status::refused(d.message());
    if (c == QLatin1String("cldate"))
        b.cldate = d.value();
    else if (c == QLatin1String("cb_update"))
        SetBillRentPeriod(b, d.value(), b.zjyxq);
    else
        SetBillRentPeriod(b, b.cb_update, d.value());
    return done();
}

Status ApplyBillEdits(Bill &b, const FieldEdits &edits, BillEditKind kind, const Settings &s)
{
    for (const FieldEdit &e : edits)
        if (Status st = ApplyBillEdit(b, e, kind, s); !st)
            return st;
    return done();
}

} // namespace yx
