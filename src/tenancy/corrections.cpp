/*
 * Corrects what check-in and check-out wrote, forces a let house's balance, paid-until date and
 * cycle, and moves a contract's end date. The list functions feed the screens. ApplyTenancyEdit
 * and ApplyCheckoutEdit change an in-memory record one typed field at a time, checking each field
 * against a whitelist. The Save, Delete, Force and Extend functions then each run as one
 * operation. The tenancy writes, ForceHouseChange and ExtendContract claim the house before
 * re-reading what they change. Every write logs a change record, most of them with the stored row
 * before and the row read back after.
 */
#include "tenancy/corrections.h"

#include "audit/oplog.h"
#include "billing/cycles.h"
#include "common/amount.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "property/houses.h"
#include "tenancy/checkin.h"
#include "tenancy/tenancy_rules.h"
#include "tenancy/tenancy_support.h"

#include <cmath>

namespace yx {

namespace {
// Builds a LIKE pattern for "contains": the trimmed text is escaped and wrapped in % wildcards, so
// typed % or _ match literally. Empty text matches any value, and null columns also match because
// the queries wrap them in coalesce.
QString containing(const QString &text) { return u'%' + LikeEscape(text.trimmed()) + u'%'; }

// The refusal text the check-out step check gives for the house, reused wherever a house must be
// let.
QString notLetText(const QString &houseCode)
{
    return CheckTenancyStep(TenancyStep::CheckOut, houseCode, false).message();
}

QString noEditText() { return QStringLiteral("没有可编辑的数据!"); }

// An amount or reading field as typed: empty counts as 0.
Result<double> typedNumber(const QString &text, NumberKind kind = NumberKind::Amount)
{
    // Whitespace-only text also counts as empty and gives 0; anything else is parsed by
    // ParseAmount under the given kind, and its refusal is passed on.
    return text.trimmed().isEmpty() ? Result<double>(0.0) : ParseAmount(text, kind);
}

// Sets one column of a row-shaped record; unknown columns are refused.
template <typename Record>
Status setColumn(Record &r, const QStringList &columns, const QString &column, const QVariant &value)
{
    // The record is changed through its row map so that one column name reaches the matching
    // member, including the numbered array columns such as yj2. The whitelist keeps any other key
    // from being inserted.
    if (!columns.contains(column))
        return Status::refused(QStringLiteral("该字段不能修改: ") + column);
    QVariantMap row = r.toRow();
    row.insert(column, value);
    const int id = r.id;    // not a column the row writes
    // Rebuilding from the row applies fromRow's conversions to the new value, e.g. a double
    // written to an int column comes back through toInt.
    r = Record::fromRow(row);
    r.id = id;
    return done();
}
QString noDeleteText() { return QStringLiteral("没有可删除的数据!"); }
} // namespace

// ---- check-in correction -------------------------------------------------

RowReader ListTenancies(Database &db, TenancyListScope scope, const QString &houseText, const QString &nameText)
{
    const QString select = QStringLiteral(
        "select id, fw_id, kh_id, bm_id, istrue, glc, fw_code, zkhname, lxdh, fwzj, jzlx, jfdate, startdate, enddate, kdrq,"
        " ysje, hj, sbyj, yjfy, ls, df, rzds, rzqt, field1, field2, memo from client_into where istrue=?");
    // All ignores both search texts and lists only live rows.
    if (scope == TenancyListScope::All)
        return RowReader(db, select + QStringLiteral(" order by bm_id, id"), {true});
    // The first parameter fills istrue=?: true for Current and false for History, so History lists
    // ended tenancies filtered like Current.
    return RowReader(db, select + QStringLiteral(" and coalesce(fw_code, '') like ? escape '\\'"
                                                " and coalesce(zkhname, '') like ? escape '\\' order by bm_id, id"),
                    {scope == TenancyListScope::Current, containing(houseText), containing(nameText)});
}

QStringList TenancyCorrectionColumns()
{
    // This is the whitelist for ApplyTenancyEdit, SetTenancyAmount and setColumn; a column missing
    // here cannot be corrected at all.
    return {"kh_id", "jfdate", "startdate", "zjyxq_zx", "enddate", "rzds", "rzqt", "field1", "field2", "yj1", "yj2",
            "yj3", "yj4", "sbyj", "yjfy", "hj", "bszj", "kdrq", "memo", "istrue", "ls", "df"};
}

void SetTenancyAmount(Tenancy &t, const QString &column, double value, bool wholeYuan)
{
    // An unknown column is dropped silently here; ApplyTenancyEdit refuses it before calling.
    if (!setColumn(t, TenancyCorrectionColumns(), column, value))
        return;
    // Matches yj1..yj4 only: "yjfy" fails the length test. A deposit item first resets sbyj to
    // DepositTotal, then falls through to RecomputeAmountDue below.
    if (column.startsWith(QLatin1String("yj")) && column.size() == 3)
        t.sbyj = DepositTotal(t);
    // hj only moves the balance; every other column except bszj, ls and df recomputes the amount
    // due, sbyj included.
    if (column == QLatin1String("hj"))
        RecomputeBalance(t);
    else if (column != QLatin1String("bszj") && column != QLatin1String("ls") && column != QLatin1String("df"))
        RecomputeAmountDue(t, wholeYuan);
}

Status ApplyTenancyEdit(Database &db, Tenancy &t, const QString &column, const QString &text, bool wholeYuan)
{
    // Checking the whitelist first means the branches below only ever see correction columns.
    if (!TenancyCorrectionColumns().contains(column))
        return Status::refused(QStringLiteral("该字段不能修改: ") + column);
    if (column == QLatin1String("kh_id") || column == QLatin1String("jfdate")) {
        if (text.trimmed().isEmpty())
            return Status::refused(column == QLatin1String("jfdate") ? QStringLiteral("收费时间不能为空!") : QStringLiteral("客户名称不能为空!"));
        bool ok = false;
        // Only a whole number passes, e.g. "15" gives 15 and "15.5" is refused. The 0..31 range of
        // jfdate is checked at save, not here.
        const int n = text.trimmed().toInt(&ok);
        if (!ok)
            return Status::refused(NumberRefusalText());
        if (column == QLatin1String("kh_id"))
            return SetTenancyTenant(db, t, n);
        t.jfdate = n;
        return done();
    }
    // The four date columns go through ParseDate, and its refusal message reaches the screen.
    if (column == QLatin1String("startdate") || column == QLatin1String("zjyxq_zx") || column == QLatin1String("enddate")
        || column == QLatin1String("kdrq")) {
        const Result<QDate> d = ParseDate(text);
        return d ? setColumn(t, TenancyCorrectionColumns(), column, d.value()) : Status::refused(d.message());
    }
    if (column == QLatin1String("memo"))
        return setColumn(t, TenancyCorrectionColumns(), column, text);
    if (column == QLatin1String("istrue")) {
        const QString v = text.trimmed();
        // Only an exact 1 or 0 after trimming is accepted; "true" or "2" is refused.
        if (v != QLatin1String("1") && v != QLatin1String("0"))
            return Status::refused(QStringLiteral("有效: 1 或 0"));
        t.istrue = v == QLatin1String("1");
        return done();
    }
    // What remains is numeric: ls and df parse as readings, and every other column parses as an
    // amount.
    const bool reading = column == QLatin1String("ls") || column == QLatin1String("df");
    const Result<double> v = typedNumber(text, reading ? NumberKind::Reading : NumberKind::Amount);
    if (!v)
        return Status::refused(v.message());
    SetTenancyAmount(t, column, v.value(), wholeYuan);
    return done();
}

Status SaveTenancyCorrection(Context &ctx, const Tenancy &t)
{
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        // The first read only finds the house to claim. The row is read again after the claim, so
        // the kept house fields and the logged "before" row are the ones current under the claim.
        // A row gone by then is refused.
        Tenancy stored = LoadTenancy(db, t.id);
        if (stored.id == 0)
            throw Refusal(noEditText());
        ClaimHouse(db, stored.fw_id);
        stored = LoadTenancy(db, t.id);
        if (stored.id == 0)
            throw Refusal(noEditText());
        // The checks run on the edited tenancy, not on the stored row; any failure throws and ends
        // the operation without writing.
        if (t.zkhname.trimmed().isEmpty() || t.kh_id == 0)
            throw Refusal(QStringLiteral("客户名称不能为空!"));
        if (t.jfdate < 0 || t.jfdate > 31)
            throw Refusal(QStringLiteral("每月结算时间的范围是0到31!"));
        // A missing start or end date gets the same refusal as a start after the end.
        if (!t.startdate.isValid() || !t.enddate.isValid() || t.startdate > t.enddate)
            throw Refusal(QStringLiteral("开始日期不能大于结束日期"));
        if (!IsAcceptedDate(t.startdate) || !IsAcceptedDate(t.enddate))
            throw Refusal(DateRangeText());

        Tenancy c = t;
        // The house and the payment cycle are not corrected here.
        c.fw_id = stored.fw_id;
        c.fw_code = stored.fw_code;
        c.jzlx = stored.jzlx;
        // The first payment total is recomputed from the corrected parts, and the balance follows
        // it. For example, ysje 3200 with hj 3000 gives yskye 200.
        c.ysje = FirstPaymentTotal(c, ctx.settings.ismoney);
        c.yskye = RoundAmount(c.ysje - c.hj, false);
        // Only a live tenancy touches tenant records. Clearing every flag=2 row pointing at the
        // house before attaching again means a tenant removed from the tenancy stops pointing at
        // it. Zero co-tenant slots are skipped.
        if (c.istrue) {
            const QString address = BuildingAddressOfHouse(db, c.fw_code);
            db.exec(QStringLiteral("update baseinfo set expand8=0, js_man='' where flag=2 and expand8=?"), {c.fw_id});
            AttachTenant(db, c.kh_id, c.fw_id, c.fw_code, c.startdate, address);
            for (int coTenant : c.coTenants)
                if (coTenant != 0)
                    AttachTenant(db, coTenant, c.fw_id, c.fw_code, c.startdate, address);
            c.cs_cb_date = c.startdate;
            c.dxze = MoneyInCapitals(c.hj);
        }
        // The house row's expand4 takes the deposit as text for live and ended tenancies alike.
        db.exec(QStringLiteral("update baseinfo set expand4=? where flag=4 and id=?"), {AmountText(c.sbyj), c.fw_id});
        UpdateTenancy(db, c);
        // The "after" row is read back from the database, so the log shows what was actually
        // stored.
        LogOperation(ctx, OpLogEntry{QStringLiteral("入住纠正"), c.fw_code, QStringLiteral("client_into"), c.id,
                                     QStringLiteral("入住纠正 %1 %2 实收 %3").arg(c.fw_code, c.zkhname, LogAmount(c.hj))}
                              .changeRecord(QStringLiteral("client_into"), stored.toRow(), LoadTenancy(db, c.id).toRow()));
    });
}

namespace {
QString unpaidBillsOnDeleteText()
{
    return QStringLiteral("房号有抄表信息,不能删除入住,请先删除抄表或进行收费处理,再删除入住信息!");
}
} // namespace

Status CheckTenancyDeletable(Database &db, int tenancyId)
{
    const Tenancy t = LoadTenancy(db, tenancyId);
    // A missing tenancy is refused. An ended tenancy is deletable even with unpaid bills, since
    // only a live one is checked against them.
    if (t.id == 0)
        return Status::refused(noDeleteText());
    if (t.istrue && HasUnpaidBills(db, t.fw_id))
        return Status::refused(unpaidBillsOnDeleteText());
    return done();
}

Status DeleteTenancy(Context &ctx, int tenancyId)
{
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        // The deletability check runs after the claim, so its answer still holds when the row is
        // deleted.
        ClaimHouse(db, LoadTenancy(db, tenancyId).fw_id);
        if (Status s = CheckTenancyDeletable(db, tenancyId); !s)
            throw Refusal(s.message());
        // Read again after the check so the log records the row as it was just before deletion.
        const Tenancy t = LoadTenancy(db, tenancyId);
        db.exec(QStringLiteral("delete from client_into where id=?"), {tenancyId});
        LogOperation(ctx, OpLogEntry{QStringLiteral("删除入住"), t.fw_code, QStringLiteral("client_into"), t.id,
                                     QStringLiteral("删除入住 %1 %2").arg(t.fw_code, t.zkhname)}
                              .changeRecord(QStringLiteral("client_into"), t.toRow(), {}));
        // Only a live tenancy frees the house. Clearing expand10 removes the house from
        // ListLetHouses and makes ForceHouseChange refuse it. The house's tenant pointers are
        // cleared and its HouseAttached rows deleted.
        if (t.istrue) {
            db.exec(QStringLiteral("update baseinfo set expand10=?, zjyxq=null where flag=4 and id=?"), {false, t.fw_id});
            db.exec(QStringLiteral("update baseinfo set expand8=0 where flag=2 and expand8=?"), {t.fw_id});
            db.exec(QStringLiteral("delete from baseinfo where expand8=? and flag=?"), {t.fw_id, Kind::HouseAttached});
        }
    });
}

// ---- check-out correction ------------------------------------------------

RowReader ListCheckoutRecords(Database &db, const QString &houseText, bool all)
{
    const QString select = QStringLiteral(
        "select id, fw_id, fw_code, lxr, jzlx, fwzj, yskye, tfje, tfdate, yj, thfz, dsf, swf, field1, field2, upls, lskd, lsfy,"
        " upydl, dbkd, ydfy from tf");
    // With all set the text is ignored.
    if (all)
        return RowReader(db, select + QStringLiteral(" order by tfdate desc, id desc"));
    return RowReader(db, select + QStringLiteral(" where coalesce(fw_code, '') like ? escape '\\' order by tfdate desc, id desc"),
                    {containing(houseText)});
}

QStringList CheckoutCorrectionColumns()
{
    return {"tfdate", "yskye", "lsfy", "ydfy", "dsf", "swf", "field1", "field2", "yj", "thfz"};
}

// Nothing is recomputed here. The refund follows the edited parts only when SaveCheckoutCorrection
// runs.
Status ApplyCheckoutEdit(CheckoutRecord &r, const QString &column, const QString &text)
{
    if (!CheckoutCorrectionColumns().contains(column))
        return Status::refused(QStringLiteral("该字段不能修改: ") + column);
    if (column == QLatin1String("tfdate")) {
        const Result<QDate> d = ParseDate(text);
        return d ? setColumn(r, CheckoutCorrectionColumns(), column, d.value()) : Status::refused(d.message());
    }
    const Result<double> v = typedNumber(text);
    if (!v)
        return Status::refused(v.message());
    return setColumn(r, CheckoutCorrectionColumns(), column, v.value());
}

Result<CheckoutRecord> SaveCheckoutCorrection(Context &ctx, const CheckoutRecord &r)
{
    Database &db = ctx.database();
    return RunOperation<CheckoutRecord>(db, [&] {
        // Only the record's existence is checked. Unlike the tenancy save, no house is claimed and
        // no house or tenant row is written.
        const CheckoutRecord stored = LoadCheckoutRecord(db, r.id);
        if (stored.id == 0)
            throw Refusal(noEditText());
        CheckoutRecord c = r;
        // The edited tfje is discarded: the refund always comes from CheckoutRefund, and its
        // amount in capitals from MoneyInCapitals.
        c.tfje = CheckoutRefund(c, ctx.settings.ismoney);
        c.dxze = MoneyInCapitals(c.tfje);
        UpdateCheckoutRecord(db, c);
        LogOperation(ctx, OpLogEntry{QStringLiteral("退房纠正"), c.fw_code, QStringLiteral("tf"), c.id,
                                     QStringLiteral("退房纠正 %1 %2 退还 %3").arg(c.fw_code, c.lxr, LogAmount(c.tfje))}
                              .changeRecord(QStringLiteral("tf"), stored.toRow(), LoadCheckoutRecord(db, c.id).toRow()));
        // Returns the record as written, with the recomputed refund, rather than the row read
        // back.
        return c;
    });
}

Status DeleteCheckoutRecord(Context &ctx, int id)
{
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        // Read before deleting because the log needs the old row. A delete that removed no row is
        // refused, so a missing id writes no log.
        const CheckoutRecord stored = LoadCheckoutRecord(db, id);
        if (db.exec(QStringLiteral("delete from tf where id=?"), {id}) == 0)
            throw Refusal(noDeleteText());
        LogOperation(ctx, OpLogEntry{QStringLiteral("删除退房"), stored.fw_code, QStringLiteral("tf"), id,
                                     QStringLiteral("删除退房 %1 %2").arg(stored.fw_code, stored.lxr)}
                              .changeRecord(QStringLiteral("tf"), stored.toRow(), {}));
    });
}

// ---- forced change -------------------------------------------------------

QList<QVariantMap> ListLetHouses(Database &db, const QString &houseText, bool all)
{
    // The left join keeps a let house with no live tenancy, with its tenancy columns null. The
    // first true fills c.istrue and the second fills b.expand10.
    QString sql = QStringLiteral("select b.*, c.zkhname, c.startdate, c.jzlx, c.enddate from baseinfo b"
                                 " left join client_into c on c.fw_id=b.id and c.istrue=?"
                                 " where b.flag=4 and b.expand10=?");
    QVariantList params{true, true};
    if (!all) {
        sql += QStringLiteral(" and coalesce(b.code, '') like ? escape '\\'");
        params << containing(houseText);
    }
    return db.rows(sql + QStringLiteral(" order by b.bm_id, b.id"), params);
}

Status ForceHouseChange(Context &ctx, const ForcedChange &change)
{
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        const QVariantMap house = ClaimHouseRecord(db, change.houseId);
        if (house.isEmpty())
            throw Refusal(QStringLiteral("没有需要编辑的房屋信息！"));
        const QString code = house.value(QStringLiteral("code")).toString();
        // expand10 is the let flag that DeleteTenancy clears; a house that is not let is refused.
        if (!house.value(QStringLiteral("expand10")).toBool())
            throw Refusal(notLetText(code));
        // A given cycle must have a nonzero month count in CycleMonths; the refusal lists
        // StandardCycles.
        if (change.jzlx && CycleMonths(*change.jzlx) == 0)
            throw Refusal(QStringLiteral("收费类型只能是") + StandardCycles().join(QStringLiteral("、")) + u'!');
        // With no date given, the house's stored paid-until date is kept. A house with none is
        // refused, so such a house must be given a date.
        const QDate paidUntil = change.zjyxq.value_or(ToDate(house.value(QStringLiteral("zjyxq"))));
        if (!paidUntil.isValid())
            throw Refusal(QStringLiteral("租金有效期不能为空!"));
        // Only a given date is checked against the accepted range; a stored date is rewritten
        // unchecked.
        if (change.zjyxq && !IsAcceptedDate(paidUntil))
            throw Refusal(DateRangeText());
        // Written as a negated <= so that NaN, for which every comparison is false, is refused
        // along with values beyond kMaxAmount.
        if (change.yskye && !(std::fabs(*change.yskye) <= kMaxAmount))
            throw Refusal(NumberRefusalText());
        // Read before the cycle update so the log can show the old cycle.
        const Tenancy live = ActiveTenancyOfHouse(db, change.houseId);
        if (change.jzlx)
            db.exec(QStringLiteral("update client_into set jzlx=? where istrue=? and fw_id=?"), {*change.jzlx, true, change.houseId});
        const double balance = change.yskye.value_or(house.value(QStringLiteral("yskye")).toDouble());
        // Both columns are always written. Values not given are rewritten with what was read after
        // the claim.
        db.exec(QStringLiteral("update baseinfo set yskye=?, zjyxq=? where flag=4 and id=?"), {balance, paidUntil, change.houseId});
        // Runs after the write so the due-soon date follows the new paid-until date.
        RefreshHouseDueDate(ctx, code);
        OpLogEntry log{QStringLiteral("强制修改"), code, QStringLiteral("baseinfo"), change.houseId,
                       QStringLiteral("强制修改 %1 结余 %2 租金有效期 %3").arg(code, LogAmount(balance), DateText(paidUntil))};
        log.change(QStringLiteral("baseinfo"), QStringLiteral("yskye"), house.value(QStringLiteral("yskye")), balance)
            .change(QStringLiteral("baseinfo"), QStringLiteral("zjyxq"), ToDate(house.value(QStringLiteral("zjyxq"))), paidUntil);
        if (change.jzlx)
            log.change(QStringLiteral("client_into"), QStringLiteral("jzlx"), live.jzlx, *change.jzlx);
        LogOperation(ctx, log);
    });
}

// ---- contract extension --------------------------------------------------

Result<ActiveContract> LoadActiveContract(Database &db, int houseId)
{
    const QVariantMap house = BaseinfoRecord(db, Kind::House, houseId);
    const Tenancy t = ActiveTenancyOfHouse(db, houseId);
    // The refusal text uses the house code, which is empty when the house itself is missing.
    if (house.isEmpty() || t.id == 0)
        return Result<ActiveContract>::refused(notLetText(house.value(QStringLiteral("code")).toString()));
    return ActiveContract{t.id, house.value(QStringLiteral("code")).toString(), t.zkhname, t.startdate, t.enddate};
}

Status ExtendContract(Context &ctx, int houseId, const QDate &end)
{
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        ClaimHouse(db, houseId);
        const Result<ActiveContract> c = LoadActiveContract(db, houseId);
        if (!c)
            throw Refusal(c.message());
        // Only the start bounds the new end, so an end earlier than the current one is accepted.
        // An invalid start skips the comparison.
        if (!end.isValid() || (c->start.isValid() && c->start > end))
            throw Refusal(QStringLiteral("开始日期不能大于结束日期"));
        if (!IsAcceptedDate(end))
            throw Refusal(DateRangeText());
        // Every live tenancy of the house gets the new end, and the log compares it with the end
        // loaded before the update.
        db.exec(QStringLiteral("update client_into set enddate=? where istrue=? and fw_id=?"), {end, true, houseId});
        LogOperation(ctx, OpLogEntry{QStringLiteral("续租"), c->houseCode, QStringLiteral("client_into"), c->tenancyId,
                                     QStringLiteral("续租 %1 %2 合同结束日期 %3").arg(c->houseCode, c->tenantName, DateText(end))}
                              .change(QStringLiteral("client_into"), QStringLiteral("enddate"), c->end, end));
    });
}

} // namespace yx
