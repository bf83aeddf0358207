/*
 * Creates, previews, edits and deletes meter reading bills (table cb) and edits the readings of
 * bills and checkout records (tf). SaveReading, PreviewReading, ReadMeters and SaveReadingEdit all
 * run saveReading inside one database operation. saveReading serialises work per house, checks
 * tenancy and the one-bill-per-house-and-month rule, refills the bill from the tenancy, and then
 * inserts or updates it, logging the values before and after. prepare copies a tenancy's prices
 * and carried readings into a bill while it is filled in; ChooseReadingHouse sets the house and
 * possibly the month first. EditBillReadings and EditCheckoutReadings write typed numbers straight
 * into their columns and do not recompute anything.
 */
#include "meters/meter_reading.h"

#include "audit/oplog.h"

#include "billing/bill_engine.h"
#include "billing/bill_rules.h"
#include "billing/cycles.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/checks.h"
#include "meters/bill_claim.h"
#include "property/houses.h"

namespace yx {

namespace {

QString noCycleText()
{
    return QStringLiteral("客户入住的地方存在没有设置[收费类型]的记录,请先在客户入住功能里进行纠正,再进行处理!");
}

QString notLetText()
{
    return QStringLiteral("该房间还未出租,不能进行抄表处理!");
}

void copyHouse(Bill &b, const HouseTenancy &h)
{
    b.fw_id = h.houseId;
    b.fwcode = h.dxze;
    b.fw_code = h.code;
    b.glc = h.expand30;
    b.zsb = h.expand6;
    b.zdb = h.zdb;
}

// `known` is the bill's house as the caller has just read it, if it has.
Status prepare(Context &ctx, Bill &b, const HouseTenancy *known = nullptr)
{
    // A bill without a house or a valid month yet is left alone, so a screen can call this while
    // the form is only partly filled.
    const int month = ReadingMonth(b);
    if (b.fw_id == 0 || month == 0)
        return done();
    Database &db = ctx.database();
    const std::optional<HouseTenancy> h = known ? std::optional<HouseTenancy>(*known) : ReadHouseTenancy(db, b.fw_id);
    if (!h || !h->hasTenancy)
        return Status::refused(notLetText());
    // Without a charge type the house is dropped from the bill (fw_id 0), so a later save refuses
    // with "请选择房号!" until a house is chosen again.
    if (h->jzlx.isEmpty()) {
        b.fw_id = 0;
        return Status::refused(noCycleText());
    }
    b.kh_id = h->kh_id;
    b.jfdate = h->jfdate.value_or(0);
    b.zfdate = h->startdate;
    b.jzlx = h->jzlx;
    b.rsprice = h->z1;
    b.sfprice = h->z2;
    b.dfprice = h->z3;
    b.mqprice = h->z4;
    // Readings are carried over last, after kh_id, the dates and the four prices have been set on
    // the bill.
    CarryOverReadings(db, ctx.settings, b, month, *h, h->jzlx, h->jfdate);
    return done();
}

// The save sequence, inside the caller's operation; a preview runs the
// checks and computes the bill as it would be stored without writing.
enum class Write { Store, Preview };
Bill saveReading(Context &ctx, Bill b, Write write = Write::Store)
{
    Database &db = ctx.database();
    const Settings &s = ctx.settings;
    if (b.fw_id == 0)
        throw Refusal(QStringLiteral("请选择房号!"));
    const int month = ReadingMonth(b);
    if (month == 0)
        throw Refusal(QStringLiteral("请输入处理日期!"));
    // An id of 0 marks a bill not yet stored; every branch below decides between insert and update
    // on this.
    const bool isNew = b.id == 0;
    // Readings of one house are saved one after the other, also from two
    // desks on one server: the second waits here and then finds the bill
    // of the first in the check below, and the house's balance as the last
    // payment left it. An edit may move its bill to another house: both
    // houses, then the bill.
    if (write == Write::Store) {
        // storedHouse is 0 for new bills and on SQLite, where the bill's current house is not
        // read. Otherwise both the old and the new house are claimed.
        const int storedHouse =
            isNew || db.isSqlite() ? 0 : db.firstField(QStringLiteral("select fw_id from cb where id = ?"), {b.id}).toInt();
        ClaimHouses(db, {b.fw_id, storedHouse});
    }
    // An edit also claims the bill itself and is refused with BillPaidMeanwhileText when the bill
    // is paid.
    if (!isNew)
        ClaimUnpaidBill(db, b.id, BillPaidMeanwhileText());

    const std::optional<HouseTenancy> h = ReadHouseTenancy(db, b.fw_id);
    if (isNew) {
        if (IsHouseVacant(db, b.fw_id))
            throw Refusal(QStringLiteral("房号该房间还未出租,不能进行抄表处理!"));
        // For a tenancy starting on 2024-03-15, YearMonth gives 202403, so a reading month of
        // 202402 is refused. Edits skip both of these checks.
        if (h && h->hasTenancy && h->startdate.isValid() && month < YearMonth(h->startdate))
            throw Refusal(QStringLiteral("抄表月份不能小于入住开始月份!"));
    }
    // One bill per house and month; an edit that moves a bill onto a month
    // the house already has is refused the same way.
    if (db.hasRows(QStringLiteral("select 1 from cb where istrue = %1 and thismonth = ? and fw_id = ? and id <> ?")
                       .arg(db.trueLit()),
                   {month, b.fw_id, b.id}))
        throw Refusal(AlreadyReadText());

    // The bill is filled from the tenancy already read when there is one, and otherwise by the
    // house id.
    ThrowIfRefused(h ? FillNewBill(s, b, *h, month) : FillNewBill(db, s, b, b.fw_id, month));
    b.iscb = true;
    b.istrue = true;
    b.isover = false;
    if (isNew) {
        // The periods start the day after the previous settlement and reading.
        if (b.cb_update.isValid())
            b.cb_update = b.cb_update.addDays(1);
        if (b.up_cbdatetime.isValid())
            b.up_cbdatetime = b.up_cbdatetime.addDays(1);
        b.oprman_cb.clear();
    }
    CompleteNewBillPeriod(b, month, h ? h->rentPaidUntil : QDate(), s.qxcb);
    b.oprman_cb = ctx.operatorName;
    b.dxze = MoneyInCapitals(b.ssje);
    // A preview returns here, after every check and computation but before the claims' effects
    // matter, with no insert, update or log.
    if (write == Write::Preview)
        return b;
    // The stored values are read before the update so the change record has both sides. A new bill
    // logs against an empty map.
    const QVariantMap stored = isNew ? QVariantMap() : BillValues(LoadBillOrRefuse(db, b.id));
    if (isNew)
        InsertBill(db, b);
    else
        UpdateBill(db, b);
    const QString operation = isNew ? QStringLiteral("抄表") : QStringLiteral("抄表修改");
    LogOperation(ctx, OpLogEntry{operation, b.fw_code, QStringLiteral("cb"), b.id,
                                 QStringLiteral("%1 %2 %3 应收 %4").arg(operation, b.fw_code).arg(month).arg(LogAmount(b.ysje))}
                          .changeRecord(QStringLiteral("cb"), stored, BillValues(b)));
    return b;
}

// A usage column holds what a changed meter's reading was typed as, which
// may be negative; the others hold meter readings.
NumberKind columnKind(const QString &column)
{
    // Only these four columns may take a negative number; ParseAmount checks every other column as
    // a reading.
    static const QStringList usages = {QStringLiteral("lsyl"), QStringLiteral("ydl"), QStringLiteral("lsyl1"),
                                       QStringLiteral("ydl1")};
    return usages.contains(column) ? NumberKind::Usage : NumberKind::Reading;
}

// Numbers of the allowed columns of one row, written as typed.
void writeReadings(Database &db, const QString &table, const QStringList &allowed, int id, const FieldEdits &edits,
                   const QString &missingText)
{
    QStringList sets;
    QVariantList params;
    for (const FieldEdit &e : edits) {
        // Every column is checked against the allowed list before any write, so only listed names
        // reach the update statement.
        if (!allowed.contains(e.column))
            throw Refusal(QStringLiteral("该字段不能修改: ") + e.column);
        const Result<double> v = ParseAmount(e.text, columnKind(e.column));
        ThrowIfRefused(v);
        sets << e.column + QStringLiteral(" = ?");
        params << v.value();
    }
    // Every write also stamps clientflag with RecordStamp, even when edits is empty.
    sets << QStringLiteral("clientflag = ?");
    params << RecordStamp() << id;
    // Zero rows updated means the record is gone, and the caller's missing-record text is raised
    // as a refusal.
    if (db.exec(QStringLiteral("update %1 set %2 where id = ?").arg(table, sets.join(u',')), params) == 0)
        throw Refusal(missingText);
}

} // namespace

QString AlreadyReadText()
{
    return QStringLiteral("一个房号,一个月只能抄表一次，如果是退房，请在退房的地方输入抄表刻度！");
}

QString BillPaidMeanwhileText()
{
    return QStringLiteral("该抄表记录已经收费,不能再修改或删除!");
}

Bill NewReadingBill()
{
    Bill b;
    const QDate today = Clock::today();
    b.cb_year = QString::number(today.year());
    b.cb_month = QString::number(today.month());
    b.cbdatetime = today;
    return b;
}

int ReadingMonth(const Bill &b)
{
    // Surrounding spaces are trimmed: " 2024" and "3" give 202403, while month "13" or a
    // non-number gives 0.
    bool yearOk = false, monthOk = false;
    const int year = b.cb_year.trimmed().toInt(&yearOk);
    const int month = b.cb_month.trimmed().toInt(&monthOk);
    if (!yearOk || !monthOk || year < 1 || month < 1 || month > 12)
        return 0;
    return year * 100 + month;
}

void SetReadingMonth(Bill &b, int billingMonth)
{
    const QString text = BillingMonthText(billingMonth);
    // The year is the first four characters of BillingMonthText and the month its last two;
    // ReadingMonth parses that month back to a number.
    b.cb_year = text.left(4);
    b.cb_month = text.right(2);
}

Status ChooseReadingHouse(Context &ctx, Bill &b, int houseId)
{
    const std::optional<HouseTenancy> h = ReadHouseTenancy(ctx.database(), houseId);
    if (!h)
        return Status::refused(QStringLiteral("请选择房号!"));
    copyHouse(b, *h);
    // Unless meters are read every month, the bill falls in the month the
    // paid rent runs out.
    if (!ctx.settings.qxcb && !IsEmptyDate(h->rentPaidUntil))
        SetReadingMonth(b, YearMonth(h->rentPaidUntil));
    return prepare(ctx, b);
}

Status PrepareReading(Context &ctx, Bill &b)
{
    return prepare(ctx, b);
}

Result<Bill> SaveReading(Context &ctx, const Bill &bill)
{
    return RunOperation<Bill>(ctx.database(), [&] { return saveReading(ctx, bill); });
}

Result<Bill> PreviewReading(Context &ctx, const Bill &bill)
{
    return RunOperation<Bill>(ctx.database(), [&] { return saveReading(ctx, bill, Write::Preview); });
}

QString RentAlreadyPaidQuestion(Database &db, const Bill &bill)
{
    // No question is asked when the bill charges no rent or has no rent date, or when the house's
    // paid-until date is empty or earlier than the bill's. For example, a house paid until
    // 2024-06-30 and a bill running to 2024-05-31 asks.
    if (bill.fwzj <= 0 || !bill.zjyxq.isValid())
        return {};
    const QDate paidUntil = ToDate(db.firstField(QStringLiteral("select zjyxq from baseinfo where id = ? and flag = ?"),
                                                 {bill.fw_id, Kind::House}));
    if (IsEmptyDate(paidUntil) || bill.zjyxq > paidUntil)
        return {};
    return QStringLiteral("该房租金已交至 %1，本次抄表仍将计收一个月房租，是否继续?").arg(DateText(paidUntil));
}

Result<Bill> ReadMeters(Context &ctx, const MeterReadingInput &in)
{
    return RunOperation<Bill>(ctx.database(), [&] {
        Database &db = ctx.database();
        const int houseId = HouseIdByCode(db, in.houseCode);
        if (houseId == 0)
            throw Refusal(in.houseCode + QStringLiteral("无法识别"));
        Bill b = NewReadingBill();
        SetReadingMonth(b, in.month);
        // A month given must be a valid yyyymm between 190001 and 209912; 202413 makes
        // ReadingMonth 0 and is refused here.
        if (in.month != 0 && (ReadingMonth(b) == 0 || in.month < 190001 || in.month > 209912))
            throw Refusal(QStringLiteral("抄表月份不正确,请输入yyyymm格式的月份!"));
        if (ReadingMonth(b) == 0)
            throw Refusal(QStringLiteral("请输入处理日期!"));
        // The house is claimed before its tenancy is read, so two commands for one house run one
        // after the other.
        ClaimHouse(db, houseId);
        const std::optional<HouseTenancy> h = ReadHouseTenancy(db, houseId);
        copyHouse(b, *h);
        // The tenancy just read is passed in, so prepare does not read it a second time.
        ThrowIfRefused(prepare(ctx, b, &*h));
        b.ls = in.cold;
        b.df = in.elec;
        if (in.previousCold)
            b.upls = *in.previousCold;
        if (in.previousElec)
            b.upydl = *in.previousElec;
        if (in.coldPrice)
            b.sfprice = *in.coldPrice;
        if (in.elecPrice)
            b.dfprice = *in.elecPrice;
        if (in.hot)
            b.rs = *in.hot;
        if (in.gas)
            b.mq = *in.gas;
        b.isls = in.coldChanged;
        b.isdb = in.elecChanged;
        // When a changed meter's usage is not given, the new reading itself is used as the usage.
        if (in.coldChanged)
            b.lsyl = in.coldUsage.value_or(in.cold);
        if (in.elecChanged)
            b.ydl = in.elecUsage.value_or(in.elec);
        return saveReading(ctx, b);
    });
}

Result<Bill> SaveReadingEdit(Context &ctx, int billId, const FieldEdits &edits)
{
    return RunOperation<Bill>(ctx.database(), [&] {
        // The bill's house is claimed before the bill is loaded, so the edit sees the bill as it
        // stood after any concurrent save.
        ClaimHouseOfBill(ctx.database(), billId);
        Bill b = LoadBillOrRefuse(ctx.database(), billId);
        for (const FieldEdit &e : edits) {
            const Result<double> v = ParseAmount(e.text, columnKind(e.column));
            ThrowIfRefused(v);
            const QString &c = e.column;
            if (c == QLatin1String("ls"))
                b.ls = v.value();
            else if (c == QLatin1String("upls"))
                b.upls = v.value();
            else if (c == QLatin1String("df"))
                b.df = v.value();
            else if (c == QLatin1String("upydl"))
                b.upydl = v.value();
            else if (c == QLatin1String("lsyl"))
                b.lsyl = v.value(), b.isls = true;
            else if (c == QLatin1String("ydl"))
                b.ydl = v.value(), b.isdb = true;
            else
                throw Refusal(QStringLiteral("该字段不能修改: ") + c);
        }
        return saveReading(ctx, b);
    });
}

Status DeleteUnpaidBill(Context &ctx, int billId)
{
    return RunStatusOperation(ctx.database(), [&] {
        Database &db = ctx.database();
        // A paid bill is refused before anything is deleted, and the bill is loaded first so the
        // log keeps its values.
        ClaimUnpaidBill(db, billId, BillPaidMeanwhileText());
        const Bill b = LoadBillOrRefuse(db, billId);
        db.exec(QStringLiteral("delete from cb where id = ?"), {billId});
        LogOperation(ctx, OpLogEntry{QStringLiteral("删除账单"), b.fw_code, QStringLiteral("cb"), b.id,
                                     QStringLiteral("删除账单 %1 %2 应收 %3").arg(b.fw_code).arg(b.thismonth).arg(LogAmount(b.ysje))}
                              .changeRecord(QStringLiteral("cb"), BillValues(b), {}));
    });
}

QStringList BillReadingColumns()
{
    return {QStringLiteral("ls"), QStringLiteral("upls"), QStringLiteral("lsyl"),
            QStringLiteral("df"), QStringLiteral("upydl"), QStringLiteral("ydl")};
}

Status EditBillReadings(Context &ctx, int billId, const FieldEdits &edits)
{
    return RunStatusOperation(ctx.database(), [&] {
        // Unlike SaveReadingEdit, this writes the typed numbers as they are and does not recompute
        // amounts or claim the house.
        writeReadings(ctx.database(), QStringLiteral("cb"), BillReadingColumns(), billId, edits, MissingBillText());
    });
}

QStringList CheckoutReadingColumns()
{
    return {QStringLiteral("lskd"), QStringLiteral("upls"), QStringLiteral("lsyl1"),
            QStringLiteral("dbkd"), QStringLiteral("upydl"), QStringLiteral("ydl1")};
}

Status EditCheckoutReadings(Context &ctx, int checkoutId, const FieldEdits &edits)
{
    return RunStatusOperation(ctx.database(), [&] {
        writeReadings(ctx.database(), QStringLiteral("tf"), CheckoutReadingColumns(), checkoutId, edits,
                      QStringLiteral("该退房记录已经不存在,请刷新后再试!"));
    });
}

QVariantMap CheckoutReadings(Database &db, int checkoutId)
{
    // Returns the same six columns that EditCheckoutReadings allows to be written.
    return db.row(QStringLiteral("select %1 from tf where id = ?").arg(CheckoutReadingColumns().join(u',')), {checkoutId});
}

} // namespace yx
