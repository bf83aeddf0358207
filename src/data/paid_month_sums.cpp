/*
 * Keeps a table of paid-bill totals in step with the bills table cb, with one row per payment
 * month and building. PaidMonthValues turns one bill row into SQL expressions for its month key,
 * its building and its money. PaidMonthUpsert wraps those expressions in an insert that adds them
 * to the matching totals row, or subtracts them when the sign is -1, through on conflict (month,
 * glc). RebuildPaidMonthSums installs these statements as triggers on cb and then recounts the
 * table from every paid bill. The expressions, the upsert and the recount all follow
 * PaidMonthColumns in the same order, so the lists line up by position.
 */
#include "data/paid_month_sums.h"

#include "data/schema.h"

namespace yx {

// The order matters. PaidMonthValues emits one expression per column in this order with late_fee
// last, and PaidMonthUpsert pairs values[2 + i] with column i. So late_fee must stay at the end,
// and every other column must exist in cb as well as in the totals table.
const QStringList &PaidMonthColumns()
{
    static const QStringList columns = {QStringLiteral("ssje"),   QStringLiteral("fwzj"),   QStringLiteral("lsfy"),
                                        QStringLiteral("rsfy"),   QStringLiteral("ydfy"),   QStringLiteral("mqfy"),
                                        QStringLiteral("dsf"),    QStringLiteral("swf"),    QStringLiteral("field1"),
                                        QStringLiteral("field2"), QStringLiteral("field3"), QStringLiteral("field4"),
                                        QStringLiteral("field5"), QStringLiteral("field6"), QStringLiteral("late_fee")};
    return columns;
}

namespace {

const QString kPaidMonthTrigger = QStringLiteral("tr_cb_paid_month");
const QString kPaidMonthFunction = QStringLiteral("cb_paid_month_change");

// The month (yyyymm, 0 without a date), building and money that the bill
// `row` (new or old) adds to its month's sums: its columns of the same
// names, and the late fee it charged (what its amount due holds beyond the
// balance carried in and the charges; only bills with a late fee).
QStringList PaidMonthValues(Dialect d, const QString &row)
{
    QStringList out;
    // On SQLite cldate is read as text: the four year characters and the two month digits are
    // joined, so yyyy-mm-dd becomes the integer yyyymm. A null date gives 0.
    out << (d == Dialect::Sqlite ? QStringLiteral("coalesce(cast(substr(%1.cldate, 1, 4) || substr(%1.cldate, 6, 2) as integer), 0)")
                                 : QStringLiteral("coalesce(cast(to_char(%1.cldate, 'YYYYMM') as integer), 0)"))
               .arg(row);
    out << QStringLiteral("coalesce(%1.glc, '')").arg(row);
    QStringList charges;
    for (const QString &c : PaidMonthColumns()) {
        if (c == QLatin1String("late_fee"))
            continue;
        out << QStringLiteral("coalesce(%1.%2, 0)").arg(row, c);
        // ssje is summed with the rest but left out of the charges, because the late fee is what
        // the amount due holds beyond the carried balance and these other charges.
        if (c != QLatin1String("ssje"))
            charges << QStringLiteral("coalesce(%1.%2, 0)").arg(row, c);
    }
    // For example, with znj 5, ysje 500, up_yskye 100 and charges totalling 350, the late fee is
    // 500 - 100 - 350 = 50. With znj 0 the bill adds 0, whatever its amounts.
    out << QStringLiteral("case when %1.znj > 0 then coalesce(%1.ysje, 0) - coalesce(%1.up_yskye, 0) - (%2) else 0 end")
               .arg(row, charges.join(QStringLiteral(" + ")));
    return out;
}

// The statement that adds the bill `row` to its month's sums (sign 1) or
// takes it out (sign -1); `source` is "values", or "select" for SQLite,
// whose trigger body has no "if": only a paid bill counts.
QString PaidMonthUpsert(Dialect d, const QString &row, int sign, const QString &source)
{
    const QStringList values = PaidMonthValues(d, row);
    // The third value is the bill count: +1 when a bill is added, -1 when it is taken out. Every
    // money value is negated the same way, so an update becomes a subtraction of the old row
    // followed by an addition of the new one.
    QStringList signedValues{values[0], values[1], QString::number(sign)};
    QStringList set{QStringLiteral("bills = %1.bills + excluded.bills").arg(kPaidMonthTable)};
    for (int i = 0; i < PaidMonthColumns().size(); ++i) {
        signedValues << (sign < 0 ? QStringLiteral("-(%1)") : QStringLiteral("%1")).arg(values[2 + i]);
        set << QStringLiteral("%1 = %2.%1 + excluded.%1").arg(PaidMonthColumns()[i], kPaidMonthTable);
    }
    // This needs a unique key on (month, glc). Rows are only adjusted and never deleted, so a
    // month whose bills have all left keeps a row of zeros.
    const QString head = QStringLiteral("insert into %1 (month, glc, bills, %2) ").arg(kPaidMonthTable, PaidMonthColumns().join(QStringLiteral(", ")));
    // In the select form, the where clause lets each half of the SQLite update trigger act only
    // when its own row, old or new, is paid.
    const QString body = source == QLatin1String("values") ? QStringLiteral("values (%1)").arg(signedValues.join(QStringLiteral(", ")))
                                                          : QStringLiteral("select %1 where %2.isover = 1").arg(signedValues.join(QStringLiteral(", ")), row);
    return head + body + QStringLiteral(" on conflict (month, glc) do update set ") + set.join(QStringLiteral(", "));
}

} // namespace

const QString kPaidMonthTable = QStringLiteral("cb_paid_month");

QStringList PaidMonthTriggerNames()
{
    // The last name, without a suffix, is the PostgreSQL trigger. SQLite drops all four names
    // before it creates its three triggers.
    return {kPaidMonthTrigger + QStringLiteral("_insert"), kPaidMonthTrigger + QStringLiteral("_delete"),
            kPaidMonthTrigger + QStringLiteral("_update"), kPaidMonthTrigger};
}

QString PaidMonthFunctionName() { return kPaidMonthFunction; }

void RebuildPaidMonthSums(Database &db)
{
    // Books of a version before the sums get them with their upgrade.
    if (!HasTable(db, kPaidMonthTable))
        return;
    const Dialect d = db.dialect();
    // What changes a month's sums: the paid state, the payment date, the
    // building and the money.
    QStringList watched{QStringLiteral("isover"), QStringLiteral("cldate"), QStringLiteral("glc"), QStringLiteral("znj"),
                        QStringLiteral("ysje"), QStringLiteral("up_yskye")};
    // The update triggers fire only when one of these columns is named in the update. So every
    // column the value expressions read must be listed here.
    for (const QString &c : PaidMonthColumns())
        if (c != QLatin1String("late_fee"))
            watched << c;
    const QString yes = db.trueLit();
    if (d == Dialect::Sqlite) {
        for (const QString &name : PaidMonthTriggerNames())
            db.exec(QStringLiteral("drop trigger if exists %1").arg(name));
        const QStringList names = PaidMonthTriggerNames();
        db.exec(QStringLiteral("create trigger %1 after insert on cb when new.isover = %2 begin %3; end")
                    .arg(names[0], yes, PaidMonthUpsert(d, QStringLiteral("new"), 1, QStringLiteral("values"))));
        db.exec(QStringLiteral("create trigger %1 after delete on cb when old.isover = %2 begin %3; end")
                    .arg(names[1], yes, PaidMonthUpsert(d, QStringLiteral("old"), -1, QStringLiteral("values"))));
        // This fires when the bill was paid or becomes paid. Paying, unpaying and editing a paid
        // bill therefore each net out as one removal plus one addition, each half guarded by its
        // own row's isover.
        db.exec(QStringLiteral("create trigger %1 after update of %2 on cb when old.isover = %3 or new.isover = %3 begin %4; %5; end")
                    .arg(names[2], watched.join(QStringLiteral(", ")), yes,
                         PaidMonthUpsert(d, QStringLiteral("old"), -1, QStringLiteral("select")),
                         PaidMonthUpsert(d, QStringLiteral("new"), 1, QStringLiteral("select"))));
    } else {
        db.exec(QStringLiteral("drop trigger if exists %1 on cb").arg(kPaidMonthTrigger));
        // The function returns null because an after-row trigger's return value is ignored. The
        // tg_op checks keep old out of inserts and new out of deletes.
        db.exec(QStringLiteral("create or replace function %1() returns trigger language plpgsql as $body$\n"
                               "begin\n"
                               "  if tg_op <> 'INSERT' then if old.isover then %2; end if; end if;\n"
                               "  if tg_op <> 'DELETE' then if new.isover then %3; end if; end if;\n"
                               "  return null;\n"
                               "end\n"
                               "$body$")
                    .arg(kPaidMonthFunction, PaidMonthUpsert(d, QStringLiteral("old"), -1, QStringLiteral("values")),
                         PaidMonthUpsert(d, QStringLiteral("new"), 1, QStringLiteral("values"))));
        db.exec(QStringLiteral("create trigger %1 after insert or delete or update of %2 on cb for each row execute function %3()")
                    .arg(kPaidMonthTrigger, watched.join(QStringLiteral(", ")), kPaidMonthFunction));
    }
    // The table is cleared and recounted after the triggers are in place, so it starts equal to
    // the current paid bills, whatever earlier triggers had summed.
    db.exec(QStringLiteral("delete from %1").arg(kPaidMonthTable));
    const QStringList values = PaidMonthValues(d, QStringLiteral("cb"));
    QStringList summed{values[0], values[1], QStringLiteral("count(*)")};
    // This starts at 2 to skip month and glc, which are the group keys. The remaining 15
    // expressions are summed in column order.
    for (int i = 2; i < values.size(); ++i)
        summed << QStringLiteral("sum(%1)").arg(values[i]);
    db.exec(QStringLiteral("insert into %1 (month, glc, bills, %2) select %3 from cb where isover = %4 group by %5, %6")
                .arg(kPaidMonthTable, PaidMonthColumns().join(QStringLiteral(", ")), summed.join(QStringLiteral(", ")), yes, values[0],
                     values[1]));
}

} // namespace yx
