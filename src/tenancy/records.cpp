/*
 * Converts the tenancy and check-out structs to and from column-name maps, and loads, inserts and
 * updates them by id. fromRow reads each column through QVariant conversions, so a missing or null
 * column gives 0, an empty string or an invalid date. toRow writes every column except id; the id
 * is passed separately to the insert and update helpers, and an insert stores the new id back in
 * the record. setColumn in the corrections relies on this round trip and restores the id itself.
 */
#include "tenancy/records.h"

#include "common/dates.h"
#include "data/database.h"
#include "data/table_row.h"

namespace yx {

namespace {
// Builds a numbered column name, e.g. col("yj", 2) gives "yj2".
QString col(const char *prefix, int i) { return QString::fromLatin1(prefix) + QString::number(i); }
double num(const QVariantMap &r, const QString &c) { return r.value(c).toDouble(); }
double num(const QVariantMap &r, const char *c) { return num(r, QString::fromLatin1(c)); }
// Missing or non-numeric values read as 0.
int integer(const QVariantMap &r, const char *c) { return r.value(QString::fromLatin1(c)).toInt(); }
QString text(const QVariantMap &r, const char *c) { return r.value(QString::fromLatin1(c)).toString(); }
// Dates go through ToDate, so what counts as a date is decided there.
QDate date(const QVariantMap &r, const char *c) { return ToDate(r.value(QString::fromLatin1(c))); }
} // namespace

Tenancy Tenancy::fromRow(const QVariantMap &r)
{
    Tenancy t;
    // id is read here even though toRow never writes it; the loaders depend on this to report "not
    // found" as id 0.
    t.id = integer(r, "id");
    // A row written without istrue counts as live, as the column default says.
    const QVariant live = r.value(QStringLiteral("istrue"));
    t.istrue = live.isNull() ? true : live.toBool();
    t.fw_id = integer(r, "fw_id");
    t.fw_code = text(r, "fw_code");
    t.fwcode = text(r, "fwcode");
    t.glc = text(r, "glc");
    t.bm_id = integer(r, "bm_id");
    t.kh_id = integer(r, "kh_id");
    t.zkhname = text(r, "zkhname");
    t.lxdh = text(r, "lxdh");
    t.sfzh = text(r, "sfzh");
    // Slot i holds column kh_id(i+1); a null column reads back as 0, which marks an empty slot.
    for (int i = 0; i < 5; ++i)
        t.coTenants[i] = r.value(col("kh_id", i + 1)).toInt();
    t.jznum = integer(r, "jznum");
    t.startdate = date(r, "startdate");
    t.enddate = date(r, "enddate");
    t.jfdate = integer(r, "jfdate");
    t.jzlx = text(r, "jzlx");
    t.jzlx_old = text(r, "jzlx_old");
    t.fwzj = num(r, "fwzj");
    t.sbyj = num(r, "sbyj");
    // yjItems[i] is column yj(i+1), the numbered names that SetTenancyAmount matches by prefix and
    // length.
    for (int i = 0; i < 4; ++i)
        t.yjItems[i] = num(r, col("yj", i + 1));
    t.yjfy = num(r, "yjfy");
    t.rzds = num(r, "rzds");
    t.rzqt = num(r, "rzqt");
    // All six custom fee columns are read, although the correction screen edits only field1 and
    // field2.
    for (int i = 0; i < 6; ++i)
        t.field[i] = num(r, col("field", i + 1));
    t.rzfzts = integer(r, "rzfzts");
    t.ysje = num(r, "ysje");
    t.hj = num(r, "hj");
    t.yskye = num(r, "yskye");
    t.kdrq = date(r, "kdrq");
    t.zjyxq = date(r, "zjyxq");
    t.zjyxq_zx = date(r, "zjyxq_zx");
    t.rs = num(r, "rs");
    t.ls = num(r, "ls");
    t.df = num(r, "df");
    t.mq = num(r, "mq");
    t.cs_cb_date = date(r, "cs_cb_date");
    t.tq_ts = integer(r, "tq_ts");
    t.rzzf = num(r, "rzzf");
    t.kdr = text(r, "kdr");
    t.oprname = text(r, "oprname");
    t.dxze = text(r, "dxze");
    t.memo = text(r, "memo");
    t.bszj = num(r, "bszj");
    t.zpq = integer(r, "zpq");
    t.czje = num(r, "czje");
    t.yjfz = integer(r, "yjfz");
    t.tfdate = date(r, "tfdate");
    t.sflx_type = text(r, "sflx_type");
    return t;
}

// Every column but id is written, so an update rewrites the whole row from the struct.
QVariantMap Tenancy::toRow() const
{
    QVariantMap r;
    r[QStringLiteral("istrue")] = istrue;
    r[QStringLiteral("fw_id")] = fw_id;
    r[QStringLiteral("fw_code")] = fw_code;
    r[QStringLiteral("fwcode")] = fwcode;
    r[QStringLiteral("glc")] = glc;
    r[QStringLiteral("bm_id")] = bm_id;
    r[QStringLiteral("kh_id")] = kh_id;
    r[QStringLiteral("zkhname")] = zkhname;
    r[QStringLiteral("lxdh")] = lxdh;
    r[QStringLiteral("sfzh")] = sfzh;
    for (int i = 0; i < 5; ++i)
        r[col("kh_id", i + 1)] = coTenants[i] == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(coTenants[i]);
    r[QStringLiteral("jznum")] = jznum;
    // Dates go through DateValue, so how an invalid date is stored is decided there.
    r[QStringLiteral("startdate")] = DateValue(startdate);
    r[QStringLiteral("enddate")] = DateValue(enddate);
    r[QStringLiteral("jfdate")] = jfdate;
    r[QStringLiteral("jzlx")] = jzlx;
    r[QStringLiteral("jzlx_old")] = jzlx_old;
    r[QStringLiteral("fwzj")] = fwzj;
    r[QStringLiteral("sbyj")] = sbyj;
    for (int i = 0; i < 4; ++i)
        r[col("yj", i + 1)] = yjItems[i];
    r[QStringLiteral("yjfy")] = yjfy;
    r[QStringLiteral("rzds")] = rzds;
    r[QStringLiteral("rzqt")] = rzqt;
    for (int i = 0; i < 6; ++i)
        r[col("field", i + 1)] = field[i];
    r[QStringLiteral("rzfzts")] = rzfzts;
    r[QStringLiteral("ysje")] = ysje;
    r[QStringLiteral("hj")] = hj;
    r[QStringLiteral("yskye")] = yskye;
    r[QStringLiteral("kdrq")] = DateValue(kdrq);
    r[QStringLiteral("zjyxq")] = DateValue(zjyxq);
    r[QStringLiteral("zjyxq_zx")] = DateValue(zjyxq_zx);
    r[QStringLiteral("rs")] = rs;
    r[QStringLiteral("ls")] = ls;
    r[QStringLiteral("df")] = df;
    r[QStringLiteral("mq")] = mq;
    r[QStringLiteral("cs_cb_date")] = DateValue(cs_cb_date);
    r[QStringLiteral("tq_ts")] = tq_ts;
    r[QStringLiteral("rzzf")] = rzzf;
    r[QStringLiteral("kdr")] = kdr;
    r[QStringLiteral("oprname")] = oprname;
    r[QStringLiteral("dxze")] = dxze;
    r[QStringLiteral("memo")] = memo;
    r[QStringLiteral("bszj")] = bszj;
    r[QStringLiteral("zpq")] = zpq;
    r[QStringLiteral("czje")] = czje;
    r[QStringLiteral("yjfz")] = yjfz;
    r[QStringLiteral("tfdate")] = DateValue(tfdate);
    r[QStringLiteral("sflx_type")] = sflx_type;
    return r;
}

// Unknown or missing columns fall back to zeros, empty strings and invalid dates, as in
// Tenancy::fromRow.
CheckoutRecord CheckoutRecord::fromRow(const QVariantMap &r)
{
    CheckoutRecord c;
    c.id = integer(r, "id");
    c.cldate = date(r, "cldate");
    c.tfdate = date(r, "tfdate");
    c.fw_id = integer(r, "fw_id");
    c.fw_code = text(r, "fw_code");
    c.glc = text(r, "glc");
    c.lxr = text(r, "lxr");
    c.lxdh = text(r, "lxdh");
    c.jzlx = text(r, "jzlx");
    c.fwzj = num(r, "fwzj");
    c.yj = num(r, "yj");
    for (int i = 0; i < 4; ++i)
        c.yjItems[i] = num(r, col("yj", i + 1));
    c.thfz = num(r, "thfz");
    c.uprs = num(r, "uprs");
    c.upls = num(r, "upls");
    c.upydl = num(r, "upydl");
    c.upmqyl = num(r, "upmqyl");
    c.rskd = num(r, "rskd");
    c.lskd = num(r, "lskd");
    c.dbkd = num(r, "dbkd");
    c.mqkd = num(r, "mqkd");
    c.rsyl1 = num(r, "rsyl1");
    c.lsyl1 = num(r, "lsyl1");
    c.ydl1 = num(r, "ydl1");
    c.mqyl1 = num(r, "mqyl1");
    c.rsfy = num(r, "rsfy");
    c.lsfy = num(r, "lsfy");
    c.ydfy = num(r, "ydfy");
    c.mqfy = num(r, "mqfy");
    c.dsf = num(r, "dsf");
    c.swf = num(r, "swf");
    for (int i = 0; i < 6; ++i)
        c.field[i] = num(r, col("field", i + 1));
    c.yskye = num(r, "yskye");
    c.tfje = num(r, "tfje");
    c.kdr = text(r, "kdr");
    c.sfr = text(r, "sfr");
    c.dxze = text(r, "dxze");
    return c;
}

// Like Tenancy::toRow it omits id; both the insert and update helpers take the id apart from this
// map.
QVariantMap CheckoutRecord::toRow() const
{
    QVariantMap r;
    r[QStringLiteral("cldate")] = DateValue(cldate);
    r[QStringLiteral("tfdate")] = DateValue(tfdate);
    r[QStringLiteral("fw_id")] = fw_id;
    r[QStringLiteral("fw_code")] = fw_code;
    r[QStringLiteral("glc")] = glc;
    r[QStringLiteral("lxr")] = lxr;
    r[QStringLiteral("lxdh")] = lxdh;
    r[QStringLiteral("jzlx")] = jzlx;
    r[QStringLiteral("fwzj")] = fwzj;
    r[QStringLiteral("yj")] = yj;
    for (int i = 0; i < 4; ++i)
        r[col("yj", i + 1)] = yjItems[i];
    r[QStringLiteral("thfz")] = thfz;
    r[QStringLiteral("uprs")] = uprs;
    r[QStringLiteral("upls")] = upls;
    r[QStringLiteral("upydl")] = upydl;
    r[QStringLiteral("upmqyl")] = upmqyl;
    r[QStringLiteral("rskd")] = rskd;
    r[QStringLiteral("lskd")] = lskd;
    r[QStringLiteral("dbkd")] = dbkd;
    r[QStringLiteral("mqkd")] = mqkd;
    r[QStringLiteral("rsyl1")] = rsyl1;
    r[QStringLiteral("lsyl1")] = lsyl1;
    r[QStringLiteral("ydl1")] = ydl1;
    r[QStringLiteral("mqyl1")] = mqyl1;
    r[QStringLiteral("rsfy")] = rsfy;
    r[QStringLiteral("lsfy")] = lsfy;
    r[QStringLiteral("ydfy")] = ydfy;
    r[QStringLiteral("mqfy")] = mqfy;
    r[QStringLiteral("dsf")] = dsf;
    r[QStringLiteral("swf")] = swf;
    for (int i = 0; i < 6; ++i)
        r[col("field", i + 1)] = field[i];
    r[QStringLiteral("yskye")] = yskye;
    r[QStringLiteral("tfje")] = tfje;
    r[QStringLiteral("kdr")] = kdr;
    r[QStringLiteral("sfr")] = sfr;
    r[QStringLiteral("dxze")] = dxze;
    return r;
}

Tenancy LoadTenancy(Database &db, int id)
{
    const QVariantMap row = db.row(QStringLiteral("select * from client_into where id=?"), {id});
    // A missing row gives a default Tenancy with id 0. Because its istrue defaults to true,
    // callers must test the id before trusting istrue.
    return row.isEmpty() ? Tenancy{} : Tenancy::fromRow(row);
}

void InsertTenancy(Database &db, Tenancy &t)
{
    // The helper returns the id it allocated, and storing it here lets the caller update or log
    // the new row right away.
    t.id = InsertNewTableRow(db, QStringLiteral("client_into"), t.toRow());
}

void UpdateTenancy(Database &db, const Tenancy &t)
{
    // Updates by t.id with the full row; an id of 0 updates whatever the helper matches for it, so
    // load first.
    UpdateTableRow(db, QStringLiteral("client_into"), t.id, t.toRow());
}

CheckoutRecord LoadCheckoutRecord(Database &db, int id)
{
    const QVariantMap row = db.row(QStringLiteral("select * from tf where id=?"), {id});
    // Not found gives id 0, which SaveCheckoutCorrection tests before writing.
    return row.isEmpty() ? CheckoutRecord{} : CheckoutRecord::fromRow(row);
}

void InsertCheckoutRecord(Database &db, CheckoutRecord &r)
{
    // As with tenancies, the allocated id is written back into the record.
    r.id = InsertNewTableRow(db, QStringLiteral("tf"), r.toRow());
}

void UpdateCheckoutRecord(Database &db, const CheckoutRecord &r)
{
    // The whole row is rewritten from the struct, including columns the correction screen never
    // edits.
    UpdateTableRow(db, QStringLiteral("tf"), r.id, r.toRow());
}

} // namespace yx
