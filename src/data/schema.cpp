#include "data/schema.h"

#include "data/paid_month_sums.h"

#include <QSqlQuery>
#include <climits>
#include <QStringList>
#include <vector>

namespace yx {

namespace {

enum class T { Key, Auto, Int, Text, Memo, Num, Bool, BoolTrue, Date, Blob };

struct Col {
    QString name;
    T type;
    int since = 1;      // the migration that added the column
};

struct Table {
    QString name;
    std::vector<Col> cols;
};

void add(std::vector<Col> &c, T type, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        c.push_back({QString::fromLatin1(n), type});
}

// Columns a later migration adds to a table the first one made.
void addSince(std::vector<Col> &c, int migration, T type, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        c.push_back({QString::fromLatin1(n), type, migration});
}

void addRange(std::vector<Col> &c, T type, const char *prefix, int from, int to)
{
    for (int i = from; i <= to; ++i)
        c.push_back({QString::fromLatin1(prefix) + QString::number(i), type});
}

std::vector<Table> businessTables()
{
    std::vector<Table> ts;
    {
        Table t{QStringLiteral("baseinfo"), {}};
        auto &c = t.cols;
        add(c, T::Key, {"id"});
        add(c, T::Int, {"flag"});
        add(c, T::Text, {"code", "name"});
        addRange(c, T::Text, "expand", 1, 7);
        add(c, T::Int, {"expand8"});
        add(c, T::Date, {"expand9"});
        add(c, T::Bool, {"expand10", "expand11"});
        add(c, T::Num, {"expand12", "expand13", "expand14"});
        add(c, T::Date, {"expand15", "expand16"});
        add(c, T::Bool, {"expand17"});
        add(c, T::Text, {"expand18", "expand19"});
        add(c, T::Memo, {"expand20"});
        add(c, T::Bool, {"expand21", "expand22"});
        add(c, T::Text, {"expand23"});
        add(c, T::Int, {"expand24"});
        add(c, T::Bool, {"expand25"});
        add(c, T::Text, {"expand30"});
        add(c, T::BoolTrue, {"istrue"});
        add(c, T::Int, {"bm_id", "main_tree"});
        add(c, T::Text, {"zdb", "js_man"});
        add(c, T::Date, {"js_date", "zjyxq", "zjyxq_ys", "zjyxq_sd"});
        add(c, T::Int, {"tq_ts"});
        add(c, T::Num, {"yskye", "ckzj"});
        add(c, T::Text, {"dxze"});
        add(c, T::Num, {"cxzs"});
        add(c, T::Text, {"clientflag"});
        add(c, T::Date, {"www_date"});
        add(c, T::Text, {"fwlx", "tp1", "yz_name"});
        addRange(c, T::Num, "field", 1, 6);
        addRange(c, T::Num, "z", 1, 4);
        addRange(c, T::Num, "yj", 1, 4);
        add(c, T::Text, {"tp"});
        add(c, T::Blob, {"tp2"});
        addRange(c, T::Bool, "is_field", 1, 6);
        add(c, T::Bool, {"isby3", "isby8", "isby26"});
        add(c, T::Text, {"louc"});
        add(c, T::Bool, {"is_sc"});
        ts.push_back(t);
    }
    {
        Table t{QStringLiteral("client_into"), {}};
        auto &c = t.cols;
        add(c, T::Key, {"id"});
        add(c, T::BoolTrue, {"istrue"});
        add(c, T::Int, {"fw_id"});
        add(c, T::Text, {"fw_code", "fwcode", "glc"});
        add(c, T::Int, {"bm_id", "kh_id"});
        add(c, T::Text, {"zkhname", "lxdh", "sfzh"});
        addRange(c, T::Int, "kh_id", 1, 5);
        add(c, T::Int, {"jznum"});
        add(c, T::Date, {"startdate", "enddate"});
        add(c, T::Int, {"jfdate"});
        add(c, T::Text, {"jzlx", "jzlx_old"});
        add(c, T::Num, {"fwzj", "sbyj", "yj1", "yj2", "yj3", "yj4", "yjfy", "rzds", "rzqt"});
        addRange(c, T::Num, "field", 1, 6);
        add(c, T::Int, {"rzfzts"});
        add(c, T::Num, {"ysje", "hj", "yskye"});
        add(c, T::Date, {"kdrq", "zjyxq", "zjyxq_zx"});
        add(c, T::Num, {"rs", "ls", "df", "mq"});
        add(c, T::Date, {"cs_cb_date"});
        add(c, T::Int, {"tq_ts"});
        add(c, T::Num, {"rzzf"});
        add(c, T::Text, {"kdr", "oprname", "dxze"});
        add(c, T::Memo, {"memo"});
        add(c, T::Num, {"bszj"});
        add(c, T::Int, {"zpq"});
        add(c, T::Num, {"czje"});
        add(c, T::Int, {"yjfz"});
        add(c, T::Date, {"tfdate"});
        add(c, T::Text, {"sflx_type"});
        add(c, T::Bool, {"is_sc"});
        add(c, T::Text, {"clientflag"});
        ts.push_back(t);
    }
    {
        Table t{QStringLiteral("cb"), {}};
        auto &c = t.cols;
        add(c, T::Key, {"id"});
        add(c, T::Bool, {"istrue", "isover", "iscb"});
        add(c, T::Int, {"fw_id"});
        add(c, T::Text, {"fw_code", "fwcode", "glc"});
        add(c, T::Int, {"bm_id", "kh_id"});
        add(c, T::Text, {"lxr", "lxdh", "sfzh", "zsb", "zdb", "jzlx"});
        add(c, T::Int, {"jfdate", "jfdate1", "thismonth", "upthismonth"});
        add(c, T::Text, {"cb_year", "cb_month"});
        add(c, T::Date, {"cbdatetime", "up_cbdatetime", "cb_update", "zjyxq", "cb_thisdate", "zfdate"});
        add(c, T::Num, {"ls", "rs", "df", "mq", "upls", "uprs", "upydl", "upmqyl"});
        add(c, T::Bool, {"isls", "isrs", "isdb", "ismq"});
        add(c, T::Num, {"lsyl", "rsyl", "ydl", "mqyl", "up_ls1", "up_rs1", "up_db1", "up_mq1",
                        "sfprice", "rsprice", "dfprice", "mqprice", "lsfy", "rsfy", "ydfy", "mqfy",
                        "zjdf", "fwzj", "dsf", "swf", "dsf1", "swf1"});
        addRange(c, T::Num, "field", 1, 6);
        add(c, T::Int, {"mans"});
        add(c, T::Num, {"up_yskye", "zj", "ysje", "ssje", "yskye"});
        add(c, T::Date, {"cldate"});
        add(c, T::Text, {"dxze"});
        add(c, T::Date, {"zjyxq_ys"});
        add(c, T::Int, {"qfday1", "qfday"});
        add(c, T::Num, {"znj1", "znj", "otherfy"});
        add(c, T::Bool, {"isqdtf"});
        add(c, T::Num, {"otherfy_dq"});
        add(c, T::Text, {"oprman_cb", "oprman_sf", "clientflag"});
        ts.push_back(t);
    }
    {
        Table t{QStringLiteral("tf"), {}};
        auto &c = t.cols;
        add(c, T::Key, {"id"});
        add(c, T::Date, {"cldate", "tfdate"});
        add(c, T::Int, {"fw_id"});
        add(c, T::Text, {"fw_code", "glc", "lxr", "lxdh", "jzlx"});
        add(c, T::Num, {"fwzj", "yj", "yj1", "yj2", "yj3", "yj4", "thfz", "uprs", "upls", "upydl", "upmqyl",
                        "rskd", "lskd", "dbkd", "mqkd", "rsyl1", "lsyl1", "ydl1", "mqyl1",
                        "rsfy", "lsfy", "ydfy", "mqfy", "dsf", "swf"});
        addRange(c, T::Num, "field", 1, 6);
        add(c, T::Num, {"yskye", "tfje"});
        add(c, T::Text, {"kdr", "sfr", "dxze", "clientflag"});
        ts.push_back(t);
    }
    ts.push_back({QStringLiteral("maxvalue"), {{QStringLiteral("tablename"), T::Text}, {QStringLiteral("id"), T::Int}}});
    {
        Table t{QStringLiteral("cs"), {}};
        auto &c = t.cols;
        add(c, T::Text, {"comp", "lxdh"});
        add(c, T::Int, {"mrjz"});
        add(c, T::Bool, {"ismoney", "iscb"});
        add(c, T::Num, {"rs", "mq", "ls", "df"});
        add(c, T::Bool, {"md3"});
        add(c, T::Num, {"md1", "md2"});
        add(c, T::Bool, {"iszc"});
        add(c, T::Text, {"clientflag", "thflag"});
        add(c, T::Num, {"rs2", "ls2", "df2", "mq2", "rs3", "ls3", "df3", "mq3", "dd1", "dd2", "dd3",
                        "rs1", "ls1", "db1", "mq1", "rs11", "ls11", "db11", "mq11"});
        add(c, T::Bool, {"kf", "rz", "sf", "tf", "mx", "xjl"});
        add(c, T::Date, {"currdate"});
        add(c, T::Num, {"znl"});
        add(c, T::Text, {"khbh"});
        add(c, T::Bool, {"tqflag"});
        add(c, T::Int, {"start_y", "start_n"});
        ts.push_back(t);
    }
    {
        // Present for files that carry it; the program keeps no operation log.
        Table t{QStringLiteral("log"), {}};
        add(t.cols, T::Auto, {"id"});
        add(t.cols, T::Text, {"czy", "memo"});
        add(t.cols, T::Date, {"rq"});
        ts.push_back(t);
    }
    {
        Table t{QStringLiteral("dzday"), {}};
        auto &c = t.cols;
        add(c, T::Auto, {"id"});
        add(c, T::Int, {"dj_dir"});
        add(c, T::Text, {"czy", "thismonth", "fw_code", "glc", "khname", "sfr"});
        add(c, T::Num, {"ssje", "ysje", "zj", "yj", "tyj", "cqgf", "wyj", "wsfy", "gz", "dsf", "qtf", "lsf", "rsf",
                        "df", "mqf", "znj", "czf", "wh", "zcxm", "pcf", "dj"});
        addRange(c, T::Num, "field", 1, 6);
        ts.push_back(t);
    }
    {
        Table t{QStringLiteral("cx_zs"), {}};
        add(t.cols, T::Auto, {"id"});
        add(t.cols, T::Text, {"glc", "fw_code", "lxr", "cxdj"});
        add(t.cols, T::Int, {"fw_id"});
        add(t.cols, T::Num, {"cxzs"});
        ts.push_back(t);
    }
    {
        Table t{QStringLiteral("plcb"), {}};
        add(t.cols, T::Int, {"fw_id", "kh_id"});
        add(t.cols, T::Text, {"fw_code", "glc", "zkhname", "jzlx"});
        add(t.cols, T::Int, {"jfdate"});
        add(t.cols, T::Date, {"startdate"});
        add(t.cols, T::Num, {"ts", "lsprice", "dbprice"});
        // The readings of the batch reading sheet and the sheet's row order.
        addSince(t.cols, 8, T::Num, {"ls", "df", "lsyl", "ydl"});
        addSince(t.cols, 8, T::Int, {"xh"});
        // Why a meter read over the bus gave no figure for the row.
        addSince(t.cols, 11, T::Text, {"cbjg"});
        ts.push_back(t);
    }
    {
        Table t{QStringLiteral("dx"), {}};
        add(t.cols, T::Int, {"thismonth"});
        add(t.cols, T::Text, {"glc", "fw_code", "lxr", "lxdh", "fbr"});
        add(t.cols, T::Num, {"ysje"});
        add(t.cols, T::Date, {"fbrq"});
        ts.push_back(t);
    }
    ts.push_back({QStringLiteral("bfy"), {{QStringLiteral("code"), T::Text}, {QStringLiteral("glc"), T::Text}, {QStringLiteral("khname"), T::Text}}});
    return ts;
}

QString columnType(T t, Dialect d)
{
    const bool pg = d == Dialect::Postgres;
    switch (t) {
    case T::Key: return QStringLiteral("integer primary key");
    case T::Auto: return pg ? QStringLiteral("integer generated by default as identity primary key")
                            : QStringLiteral("integer primary key autoincrement");
    case T::Int: return QStringLiteral("integer");
    case T::Text: return pg ? QStringLiteral("varchar(255)") : QStringLiteral("text");
    case T::Memo: return QStringLiteral("text");
    case T::Num: return pg ? QStringLiteral("double precision default 0") : QStringLiteral("real default 0");
    case T::Bool: return pg ? QStringLiteral("boolean default false") : QStringLiteral("integer default 0");
    case T::BoolTrue: return pg ? QStringLiteral("boolean default true") : QStringLiteral("integer default 1");
    case T::Date: return pg ? QStringLiteral("date") : QStringLiteral("text");
    case T::Blob: return pg ? QStringLiteral("bytea") : QStringLiteral("blob");
    }
    return {};
}

// The table as migration `version` left it (all columns by default).
QString createTable(const Table &t, Dialect d, int version = INT_MAX)
{
    QStringList cols;
    for (const Col &c : t.cols)
        if (c.since <= version)
            cols << c.name + u' ' + columnType(c.type, d);
    return QStringLiteral("create table %1 (%2)").arg(t.name, cols.join(QStringLiteral(", ")));
}

// Indexes for the lookups the screens make.
const char *const kIndexes[] = {
    "create index ix_baseinfo_flag_code on baseinfo(flag, code)",
    "create index ix_baseinfo_flag_expand4 on baseinfo(flag, expand4)",
    "create index ix_baseinfo_flag_order on baseinfo(flag, bm_id)",
    "create index ix_baseinfo_flag_expand8 on baseinfo(flag, expand8)",
    "create index ix_baseinfo_flag_name on baseinfo(flag, name)",
    "create index ix_client_into_fw_id on client_into(fw_id, istrue)",
    "create index ix_client_into_fw_code on client_into(fw_code, istrue)",
    "create index ix_client_into_kh_id on client_into(kh_id)",
    "create index ix_client_into_kdrq on client_into(kdrq)",
    "create index ix_cb_fw_month on cb(fw_id, thismonth)",
    "create index ix_cb_fw_code on cb(fw_code)",
    "create index ix_cb_unpaid on cb(isover, istrue)",
    "create index ix_cb_cldate on cb(cldate)",
    "create index ix_cb_kh_id on cb(kh_id)",
    "create index ix_tf_fw_id on tf(fw_id)",
    "create index ix_tf_tfdate on tf(tfdate)",
    "create index ix_maxvalue on maxvalue(tablename, id)",
};

void migration1(Database &db)
{
    for (const Table &t : businessTables())
        db.exec(createTable(t, db.dialect(), 1));
    for (const char *ix : kIndexes)
        db.exec(QString::fromLatin1(ix));
}

// The home page alerts, the credit rating and the ledger's date ranges.
void migration2(Database &db)
{
    for (const char *ix : {
             "create index ix_baseinfo_let_paid_until on baseinfo(flag, expand10, zjyxq)",
             "create index ix_baseinfo_flag_expand9 on baseinfo(flag, expand9)",
             "create index ix_client_into_enddate on client_into(istrue, enddate)",
             "create index ix_client_into_startdate on client_into(startdate)",
             "create index ix_cb_cb_update on cb(cb_update)",
             "create index ix_cx_zs_fw_code on cx_zs(fw_code, lxr)",
             // Covers the credit rating: paid bills summed per house and tenant,
             // read in group order.
             "create index ix_cb_rating on cb(fw_code, lxr, glc, fw_id, isover, istrue, qfday1)",
             // The newest paid bill of a house and tenant (the data check).
             "create index ix_cb_tenant_month on cb(fw_code, lxr, isover, thismonth)",
         })
        db.exec(QString::fromLatin1(ix));
}

void migration3(Database &db)
{
    // Bills of one billing month (the fee corrections search by month).
    db.exec(QStringLiteral("create index ix_cb_month on cb(thismonth)"));
}

// The bills of one house in one state (the credit index at check-out, the
// unpaid-bill check before check-out and room change): without it the
// planner takes ix_cb_unpaid and reads every paid bill of every house.
void migration4(Database &db)
{
    db.exec(QStringLiteral("create index ix_cb_house_state on cb(fw_id, isover, istrue)"));
}

// Whether a bill's name is a current tenant's (the credit index at check-out).
void migration5(Database &db)
{
    db.exec(QStringLiteral("create index if not exists ix_client_into_name on client_into(zkhname, istrue)"));
}

// House numbers and building numbers unique at the database, so that two
// desks adding the same number at the same moment cannot both succeed. Books
// that already hold a duplicate keep working without the index until the data
// tidy has renumbered the duplicates and creates it.
void migration6(Database &db)
{
    CreateUniqueNumberIndexes(db);
}

// Wrong passwords per operator code, so that every desk makes a guesser wait.
void migration7(Database &db)
{
    db.exec(QStringLiteral("create table login_failure (code varchar(255) primary key, failures integer not null default 0,"
                           " last_at varchar(30))"));
}

// The columns later migrations add to the tables of the first.
void addColumnsSince(Database &db, int version)
{
    for (const Table &t : businessTables())
        for (const Col &c : t.cols)
            if (c.since == version)
                db.exec(QStringLiteral("alter table %1 add column %2 %3").arg(t.name, c.name, columnType(c.type, db.dialect())));
}

// The readings of the batch reading work list.
void migration8(Database &db)
{
    addColumnsSince(db, 8);
}

// The ledger reads the movements of a period straight from their tables, a
// page at a time in the order of date, house number and id: each source
// has that index for each date that can place its rows (the indexes on the
// date alone are their first column and go).
void migration9(Database &db)
{
    for (const char *ix : {
             "create index ix_client_into_ledger_paid on client_into(kdrq, fw_code, id)",
             "create index ix_client_into_ledger_period on client_into(startdate, fw_code, id)",
             "create index ix_tf_ledger on tf(tfdate, fw_code, id)",
             "create index ix_cb_ledger_paid on cb(cldate, fw_code, id)",
             "create index ix_cb_ledger_period on cb(cb_update, fw_code, id)",
             "create index ix_baseinfo_ledger on baseinfo(flag, expand9, id)",
             "drop index ix_client_into_kdrq",
             "drop index ix_client_into_startdate",
             "drop index ix_tf_tfdate",
             "drop index ix_cb_cldate",
             "drop index ix_cb_cb_update",
             "drop index ix_baseinfo_flag_expand9",
         })
        db.exec(QString::fromLatin1(ix));
}

// The houses in display order (those without an order number last), read in the index's
// order instead of sorted anew for every list.
void migration10(Database &db)
{
    db.exec(QStringLiteral("create index ix_baseinfo_display_order on baseinfo(flag, (coalesce(bm_id, 9999)), id)"));
}

// The meters of each house by their addresses (the number printed on the
// meter), one row per house and kind of meter, for reading them over a
// meter bus; an address names one meter of its kind.
void migration11(Database &db)
{
    addColumnsSince(db, 11);
    const Dialect d = db.dialect();
    db.exec(QStringLiteral("create table fw_meter (fw_id integer not null, kind %1 not null, address %1 not null, protocol %1,"
                           " primary key (fw_id, kind))")
                .arg(columnType(T::Text, d)));
    db.exec(QStringLiteral("create unique index ux_fw_meter_address on fw_meter(kind, address)"));
}

// The unpaid bills only: an index on the paid state as well held every paid
// bill under one key, and SQLite's sampled statistics (which see one state
// in the first rows of such an index) took it for a small one, so that a
// year of payments was read through all the paid bills instead of through
// the index on the payment date.
// The paid bills by payment date with the money columns the ledger's footer
// and the business overview sum: a year of payments summed from the index
// alone, in date order, without a visit to each bill.
void migration12(Database &db)
{
    const QString paidSums = QStringLiteral("glc, znj, ssje, ysje, up_yskye, fwzj, lsfy, rsfy, ydfy, mqfy, dsf, swf, "
                                            "field1, field2, field3, field4, field5, field6");
    db.exec(QStringLiteral("drop index ix_cb_unpaid"));
    db.exec(QStringLiteral("create index ix_cb_unpaid on cb(istrue) where isover = %1").arg(db.falseLit()));
    // SQLite counts an index as covering only when it holds the columns of
    // its own condition too.
    db.exec((db.isSqlite() ? QStringLiteral("create index ix_cb_paid_sums on cb(cldate, %1, isover) where isover = %2")
                           : QStringLiteral("create index ix_cb_paid_sums on cb(cldate) include (%1) where isover = %2"))
                .arg(paidSums, db.trueLit()));
}

// A house's newest bill (order by month, then id) read from the end of its
// index: SQLite's indexes end in the row id already; on PostgreSQL the id
// joins the index, which otherwise sorted the house's bills of the month at
// every look-up.
void migration13(Database &db)
{
    if (db.isSqlite())
        return;
    db.exec(QStringLiteral("drop index ix_cb_fw_month"));
    db.exec(QStringLiteral("create index ix_cb_fw_month on cb(fw_id, thismonth, id)"));
}

// The paid bills' money summed by payment month and building, kept by
// triggers on the bills in the same transaction as every change to them.
void migration14(Database &db)
{
    const Dialect d = db.dialect();
    QStringList sums;
    for (const QString &c : PaidMonthColumns())
        sums << c + u' ' + columnType(T::Num, d) + QStringLiteral(" not null");
    db.exec(QStringLiteral("create table %1 (month integer not null, glc %2 not null, bills integer not null default 0, %3,"
                           " primary key (month, glc))")
                .arg(kPaidMonthTable, columnType(T::Text, d), sums.join(QStringLiteral(", "))));
    RebuildPaidMonthSums(db);
}

// The operation log: one row per change to the books, each chained to the
// one before by its hash. The one-row head holds the last id and hash; every
// writer updates it first, so that two desks take turns and never fork the chain.
void migration15(Database &db)
{
    const QString text = columnType(T::Text, db.dialect());
    db.exec(QStringLiteral("create table oplog (id integer primary key, time %1 not null, operator %1, desk %1, operation %1 not null,"
                           " house %1, record_table %1, record_id integer, summary text, changes text, hash %1 not null)")
                .arg(text));
    db.exec(QStringLiteral("create index ix_oplog_time on oplog(time, id)"));
    db.exec(QStringLiteral("create table oplog_head (id integer primary key, last_id integer not null, hash %1 not null)").arg(text));
    db.exec(QStringLiteral("insert into oplog_head(id, last_id, hash) values(1, 0, '')"));
}

using Migration = void (*)(Database &);
const Migration kMigrations[] = {migration1, migration2, migration3, migration4, migration5, migration6, migration7, migration8,
                                 migration9, migration10, migration11, migration12, migration13, migration14, migration15};

} // namespace

int CurrentSchemaVersion() { return int(std::size(kMigrations)); }

bool HasTable(Database &db, const QString &name)
{
    if (db.isSqlite())
        return db.hasRows(QStringLiteral("select 1 from sqlite_master where type='table' and name=?"), {name});
    return db.hasRows(QStringLiteral("select 1 from information_schema.tables where table_schema = current_schema() and table_name=?"), {name});
}

void ApplyMigrationsUpTo(Database &db, int version)
{
    db.exec(QStringLiteral("create table schema_version (version integer not null, applied text)"));
    for (int v = 1; v <= version && v <= CurrentSchemaVersion(); ++v)
        kMigrations[v - 1](db);
}

void CreateUniqueNumberIndexes(Database &db)
{
    struct Number {
        int kind;
        const char *column;
        const char *index;
    };
    for (const Number &n : {Number{4, "code", "ux_baseinfo_house_code"}, Number{16, "expand4", "ux_baseinfo_building_number"}}) {
        const QString column = QString::fromLatin1(n.column);
        if (db.hasRows(QStringLiteral("select 1 from baseinfo where flag=? and %1 is not null group by %1 having count(*) > 1").arg(column),
                       {n.kind}))
            continue;
        db.exec(QStringLiteral("create unique index if not exists %1 on baseinfo(%2) where flag=%3")
                    .arg(QString::fromLatin1(n.index), column)
                    .arg(n.kind));
    }
}

int StoredSchemaVersion(Database &db)
{
    if (HasTable(db, QStringLiteral("schema_version")))
        return db.firstField(QStringLiteral("select max(version) from schema_version")).toInt();
    const int tables = db.isSqlite()
        ? db.firstField(QStringLiteral("select count(*) from sqlite_master where type='table'")).toInt()
        : db.firstField(QStringLiteral("select count(*) from information_schema.tables where table_schema = current_schema()")).toInt();
    return tables == 0 ? 0 : -1;
}

bool MigrateSchema(Database &db, QString *error)
{
    try {
        Transaction tx(db);
        const int stored = StoredSchemaVersion(db);
        if (stored < 0) {
            if (error)
                *error = NotOurDatabaseText();
            return false;
        }
        if (stored > CurrentSchemaVersion()) {
            if (error)
                *error = QStringLiteral("该数据库由更新版本的程序创建（数据版本 %1，本程序支持 %2），请升级程序。")
                             .arg(stored).arg(CurrentSchemaVersion());
            return false;
        }
        if (stored == 0)
            db.exec(QStringLiteral("create table schema_version (version integer not null, applied text)"));
        for (int v = stored + 1; v <= CurrentSchemaVersion(); ++v) {
            kMigrations[v - 1](db);
            db.exec(QStringLiteral("insert into schema_version(version, applied) values(?, ?)"),
                    {v, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
        }
        tx.commit();
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.driverText();
        return false;
    }
}

void CreateFieldsSchema(Database &db)
{
    if (HasTable(db, QStringLiteral("cxgrid_fields")))
        return;
    Transaction tx(db);
    db.exec(QStringLiteral("create table cxgrid_fields (formname %1, cxgridname %1, czy %1, fields_name %1, cd integer, istrue %2, xh integer)")
                .arg(columnType(T::Text, db.dialect()), columnType(T::BoolTrue, db.dialect())));
    db.exec(QStringLiteral("create index ix_cxgrid_fields on cxgrid_fields(formname, cxgridname, czy)"));
    tx.commit();
}

void CreateSessionWorkTables(Database &db)
{
    // A new connection after a lost one has none of them.
    db.setSessionSetup(&CreateSessionWorkTables);
    for (const Table &t : businessTables()) {
        if (t.name != QLatin1String("dzday") && t.name != QLatin1String("cx_zs") && t.name != QLatin1String("plcb"))
            continue;
        db.exec(createTable(t, db.dialect()).replace(QStringLiteral("create table"), QStringLiteral("create temporary table")));
    }
    // The index the credit rating's lookups need (migration 2 made it for the shared table).
    db.exec(db.isSqlite() ? QStringLiteral("create index temp.ix_cx_zs_fw_code on cx_zs(fw_code, lxr)")
                          : QStringLiteral("create index ix_cx_zs_fw_code on pg_temp.cx_zs(fw_code, lxr)"));
}

bool IsShortTextColumn(const QString &table, const QString &column)
{
    static const QSet<QString> shortText = [] {
        QSet<QString> out;
        for (const Table &t : businessTables())
            for (const Col &c : t.cols)
                if (c.type == T::Text)
                    out.insert(t.name + u'.' + c.name);
        return out;
    }();
    return shortText.contains(table + u'.' + column);
}

QStringList TableColumns(const QString &table)
{
    for (const Table &t : businessTables())
        if (t.name == table) {
            QStringList out;
            for (const Col &c : t.cols)
                out << c.name;
            return out;
        }
    return {};
}

ColumnKind ColumnKindOf(const QString &table, const QString &column)
{
    for (const Table &t : businessTables())
        if (t.name == table)
            for (const Col &c : t.cols)
                if (c.name == column)
                    switch (c.type) {
                    case T::Key:
                    case T::Auto:
                    case T::Int: return ColumnKind::Integer;
                    case T::Num: return ColumnKind::Number;
                    case T::Bool:
                    case T::BoolTrue: return ColumnKind::Bool;
                    case T::Date: return ColumnKind::Date;
                    case T::Memo: return ColumnKind::Memo;
                    case T::Blob: return ColumnKind::Binary;
                    case T::Text: return ColumnKind::Text;
                    }
    return ColumnKind::Text;
}

} // namespace yx
