// checkin-correction edit | delete, checkout-correction edit | delete | readings
#include "cli/cli.h"
#include "cli/lookups.h"
#include "common/money.h"
#include "meters/bill_edits.h"
#include "meters/meter_reading.h"
#include "tenancy/corrections.h"

namespace yx::cli {
namespace {

// LoadTenancy signals a missing record with id 0. That case becomes a Refusal naming the id, so
// callers never get an empty tenancy back.
Tenancy storedTenancy(Database &db, int id)
{
    const Tenancy t = LoadTenancy(db, id);
    if (t.id == 0)
        throw Refusal(QStringLiteral("没有该入住记录: %1").arg(id));
    return t;
}

// Same rule for checkout records: an id of 0 from LoadCheckoutRecord throws a Refusal naming the
// requested id.
CheckoutRecord storedCheckout(Database &db, int id)
{
    const CheckoutRecord r = LoadCheckoutRecord(db, id);
    if (r.id == 0)
        throw Refusal(QStringLiteral("没有该退房记录: %1").arg(id));
    return r;
}

// "--COLUMN VALUE …": at least one, each a column the screen edits.
void requireColumns(const Args &args, const QStringList &columns)
{
    args.allowOnly(columns);
    // any becomes true as soon as one listed column was given. For example, with columns {a, b}
    // and only --b present, the check passes.
    bool any = false;
    for (const QString &c : columns)
        any = any || args.has(c);
    // The message lists every column joined by " | --", for example "--a | --b".
    if (!any)
        throw UsageError(QStringLiteral("请给出要修改的字段: --%1 …").arg(columns.join(QStringLiteral(" | --"))));
}

const bool checkinEditRegistered = RegisterCommand(
    QStringLiteral("checkin-correction edit"),
    QStringLiteral("checkin-correction edit TENANCY_ID --COLUMN VALUE … (kh_id jfdate startdate zjyxq_zx enddate rzds rzqt field1"
                   " field2 yj1..yj4 sbyj yjfy hj bszj kdrq memo istrue ls df)"),
    QStringLiteral("checkin-correction edit 1210 --yj1 500 --yj2 100 --hj 1600"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        const QStringList columns = TenancyCorrectionColumns();
        requireColumns(args, columns);
        // Exactly one positional is expected: the tenancy id read just below.
        args.atMostPositionals(1);
        const int id = args.id(0, QStringLiteral("TENANCY_ID"));
        Context &ctx = env.context();
        Database &db = ctx.database();
        // Only these columns get a date, reading or other kind; the remaining screen columns are
        // left out of kinds.
        const ColumnKinds kinds{.dates = {"startdate", "zjyxq_zx", "enddate", "kdrq"}, .readings = {"ls", "df"},
                                .others = {"kh_id", "jfdate", "memo", "istrue"}};
        // Every given value is checked before the tenancy is loaded, so one bad value stops the
        // command before any edit is applied.
        for (const QString &c : columns)
            if (args.has(c))
                CheckColumnValue(c, args.value(c), kinds);
        // This throws a Refusal when no tenancy has that id.
        Tenancy t = storedTenancy(db, id);
        // In the order of the screen's fields, each as if typed and left.
        for (const QString &c : columns)
            if (args.has(c))
                if (Status s = ApplyTenancyEdit(db, t, c, args.value(c), ctx.settings.ismoney); !s)
                    return Refused(env, QStringLiteral("--%1: ").arg(c) + s.message());
        // Saving happens only after every edit was applied. A refused edit has already returned,
        // prefixed with its column name.
        if (Status s = SaveTenancyCorrection(ctx, t); !s)
            return Refused(env, s.message());
        // The tenancy is reloaded rather than printing t, so the output shows the record as the
        // database now holds it.
        const Tenancy saved = LoadTenancy(db, id);
        env.print(ToJson(RecordRow(saved)), QStringLiteral("入住信息已保存: %1 %2, 应收金额 %3, 实收 %4, 结余 %5, 押金 %6")
                                             .arg(saved.fw_code, saved.zkhname, MoneyText(saved.ysje), MoneyText(saved.hj),
                                                  MoneyText(saved.yskye), MoneyText(saved.sbyj)));
        return 0;
    });

const bool checkinDeleteRegistered = RegisterCommand(
    QStringLiteral("checkin-correction delete"), QStringLiteral("checkin-correction delete TENANCY_ID"),
    QStringLiteral("checkin-correction delete 1210"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        args.atMostPositionals(1);
        const int id = args.id(0, QStringLiteral("TENANCY_ID"));
        Context &ctx = env.context();
        // The tenancy is loaded before deleting, so its house, name and istrue can still describe
        // it in the message after it is gone.
        const Tenancy t = storedTenancy(ctx.database(), id);
        // The refusal the screen gives before its question.
        if (Status s = CheckTenancyDeletable(ctx.database(), id); !s)
            return Refused(env, s.message());
        // Removed gets the delete status together with the row and message built from the copy
        // taken before deletion. The vacated-house note is added only when istrue is set.
        return Removed(env, DeleteTenancy(ctx, id), RecordRow(t),
                       QStringLiteral("已删除入住信息 %1 %2%3").arg(t.fw_code, t.zkhname,
                                                                t.istrue ? QStringLiteral(", 房屋已空出") : QString()));
    });

const bool checkoutEditRegistered = RegisterCommand(
    QStringLiteral("checkout-correction edit"),
    QStringLiteral("checkout-correction edit CHECKOUT_ID --COLUMN VALUE … (tfdate yskye lsfy ydfy dsf swf field1 field2 yj thfz)"),
    QStringLiteral("checkout-correction edit 1215 --yskye 50"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        const QStringList columns = CheckoutCorrectionColumns();
        requireColumns(args, columns);
        args.atMostPositionals(1);
        const int id = args.id(0, QStringLiteral("CHECKOUT_ID"));
        Context &ctx = env.context();
        // Only tfdate is given a kind here, as a date.
        for (const QString &c : columns)
            if (args.has(c))
                CheckColumnValue(c, args.value(c), {.dates = {QStringLiteral("tfdate")}});
        // The edits go into the local copy r, applied in CheckoutCorrectionColumns order rather
        // than the order they were typed.
        CheckoutRecord r = storedCheckout(ctx.database(), id);
        for (const QString &c : columns)
            if (args.has(c))
                if (Status s = ApplyCheckoutEdit(r, c, args.value(c)); !s)
                    return Refused(env, QStringLiteral("--%1: ").arg(c) + s.message());
        // The saved record returned by SaveCheckoutCorrection is printed directly; unlike the
        // check-in edit, nothing is reloaded.
        const Result<CheckoutRecord> saved = SaveCheckoutCorrection(ctx, r);
        if (!saved)
            return Refused(env, saved.message());
        env.print(ToJson(RecordRow(saved.value())), QStringLiteral("退房信息已保存: %1 %2, 财务退还金额 %3")
                                              .arg(saved->fw_code, saved->lxr, MoneyText(saved->tfje)));
        return 0;
    });

const bool checkoutDeleteRegistered = RegisterCommand(
    QStringLiteral("checkout-correction delete"), QStringLiteral("checkout-correction delete CHECKOUT_ID"),
    QStringLiteral("checkout-correction delete 1215"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        args.atMostPositionals(1);
        const int id = args.id(0, QStringLiteral("CHECKOUT_ID"));
        Context &ctx = env.context();
        // The record is loaded before the delete so its house and contact name survive for the
        // message.
        const CheckoutRecord r = storedCheckout(ctx.database(), id);
        return Removed(env, DeleteCheckoutRecord(ctx, id), RecordRow(r), QStringLiteral("已删除退房信息 %1 %2").arg(r.fw_code, r.lxr));
    });

const bool checkoutReadingsRegistered = RegisterCommand(
    QStringLiteral("checkout-correction readings"),
    QStringLiteral("checkout-correction readings CHECKOUT_ID [--cold N] [--cold-previous N] [--cold-usage N] [--elec N]"
                   " [--elec-previous N] [--elec-usage N]"),
    QStringLiteral("checkout-correction readings 1215 --cold 20 --cold-usage 8"), [](Env &env, const QStringList &words) {
        // The dialog "修改退房的水电刻度": per meter the final and previous
        // readings and the usage, stored as typed; the amounts stay.
        const QStringList options = {"cold", "cold-previous", "cold-usage", "elec", "elec-previous", "elec-usage"};
        // options and columns are paired by index, so CheckoutReadingColumns must list its six
        // columns in the same order. For example, --cold-usage 8 is stored under columns[2] with
        // the text "8".
        const QStringList columns = CheckoutReadingColumns();
        Args args(words, {});
        requireColumns(args, options);
        args.atMostPositionals(1);
        const int id = args.id(0, QStringLiteral("CHECKOUT_ID"));
        FieldEdits edits;
        for (qsizetype i = 0; i < options.size(); ++i)
            if (args.has(options[i])) {
                // The number is parsed only to validate it, and its result is discarded. The
                // option's text is what goes into edits, so the value is stored as typed. Options
                // ending in -usage are checked as usage, the rest as readings.
                args.number(options[i], 0, options[i].endsWith(QLatin1String("-usage")) ? NumberKind::Usage : NumberKind::Reading);
                edits.append({columns[i], args.value(options[i])});
            }
        Context &ctx = env.context();
        // This is called only for its Refusal when the checkout id does not exist; the returned
        // record is unused.
        storedCheckout(ctx.database(), id);
        if (Status s = EditCheckoutReadings(ctx, id, edits); !s)
            return Refused(env, s.message());
        // The readings are read back from the database after the edit, so the output shows what
        // was stored.
        env.print(ToJson(CheckoutReadings(ctx.database(), id)), QStringLiteral("退房的水电刻度已保存"));
        return 0;
    });

} // namespace
} // namespace yx::cli
