/*
 * Takes over the books of the old program from its Access file into an installation that holds no
 * books yet. ImportLegacyBooks finds the source and opens the file, then checks that the required
 * tables exist. Inside one database operation it clears the operator and parameter tables, copies
 * each table of kTables through Importer::copyTable, continues the id allocator, and runs the
 * repairs and checks. Importer carries the state the tables share: the house ids that later tables
 * must refer to, the allocator's highest ids, and the report, whose change entries are merged by
 * table, column and change. Once the books commit, grid layouts, settings keys and photos are
 * copied outside that transaction, and a failure there does not undo the books.
 */
#include "legacy/legacy_import.h"

#include "analysis/data_checks.h"
#include "billing/overdue.h"
#include "common/dates.h"
#include "common/ini.h"
#include "common/password.h"
#include "data/repairs.h"
#include "data/schema.h"
#include "legacy/access_reader.h"
#include "legacy/legacy_source.h"
#include "legacy/legacy_values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSet>
#include <cmath>

namespace yx {

namespace {

// The tables taken over, in the order their rows are checked against each
// other (houses before what refers to them). The work tables and the
// operation log hold nothing lasting and stay behind.
const char *const kTables[] = {"baseinfo", "client_into", "cb", "tf", "dx", "bfy", "cs"};
// If any of these is absent the whole import is refused before anything is written; dx and bfy may
// be missing, which copyTable only notes.
const char *const kRequired[] = {"baseinfo", "client_into", "cb", "tf", "cs"};
// Tables whose ids come from the maxvalue allocator; continueAllocator writes one allocator row
// for each.
const char *const kSequences[] = {"baseinfo", "client_into", "cb", "tf"};
// Only the first 100 refusal reasons of a table are kept for the report, but its refused count
// includes every refused row.
constexpr int kReasonsKept = 100;

// Rows go in several to a statement: far fewer round trips to a server,
// and within the parameter limit of every SQLite build.
class BatchInsert {
public:
    // Rows per statement are 900 divided by the column count, capped at 50 and at least 1. For
    // example, 20 columns give 45 rows (900 parameters), 10 columns give 90 capped to 50, and more
    // than 900 columns give 1.
    BatchInsert(Database &db, const QString &table, const QStringList &columns)
        : m_db(db), m_table(table), m_columns(columns),
          m_perStatement(std::max(1, std::min(50, 900 / std::max(1, int(columns.size())))))
    {
    }
    // Values are bound by position across the whole batch, so each call must supply exactly one
    // value per column, in the order of the column list.
    void add(const QVariantList &values)
    {
        m_pending += values;
        if (++m_rows == m_perStatement)
            flush();
    }
    // Must be called after the last add, or the last partial batch is never sent. For example,
    // with 3 columns and 2 pending rows it sends "insert into t(a,b,c) values (?,?,?),(?,?,?)"
    // with 6 parameters.
    void flush()
    {
        if (m_rows == 0)
            return;
        const QString one = u'(' + QStringList(m_columns.size(), QStringLiteral("?")).join(u',') + u')';
        m_db.exec(QStringLiteral("insert into %1(%2) values ").arg(m_table, m_columns.join(u','))
                      + QStringList(m_rows, one).join(u','),
                  m_pending);
        m_pending.clear();
        m_rows = 0;
    }

private:
    Database &m_db;
    QString m_table;
    QStringList m_columns;
    int m_perStatement;
    int m_rows = 0;
    // The values of all pending rows, one row after another.
    QVariantList m_pending;
};

// The numbers each record kind keeps unique (Part of the old program's
// duplicate checks): the column that must not repeat within the kind.
QString uniqueColumnOfKind(int flag)
{
    // A flag with no entry gets an empty name, so copyTable does no duplicate check for that kind.
    switch (flag) {
    case 4:
    case 9:
    case 13:
    case 22: return QStringLiteral("code");
    case 16: return QStringLiteral("expand4");
    default: return {};
    }
}

// The caption names the kind in the duplicate refusal; it covers the same flags as
// uniqueColumnOfKind.
QString kindCaption(int flag)
{
    switch (flag) {
    case 4: return QStringLiteral("房号");
    case 9: return QStringLiteral("操作员编号");
    case 13: return QStringLiteral("房屋类型");
    case 16: return QStringLiteral("楼栋号");
    case 22: return QStringLiteral("支出类型");
    default: return {};
    }
}

// One Importer is built per import, inside the transaction. houseIds is filled while baseinfo is
// copied and is read by the tables after it, so the order of kTables matters.
struct Importer {
    Context &ctx;
    Database &db;
    AccessFile &file;
    const LegacyProgress &progress;
    LegacyImportReport &report;
    // Ids of the flag 4 baseinfo rows that were taken; rows whose fw_id is not in this set are
    // refused.
    QSet<int> houseIds;
    QHash<QString, int> sequenceMax;    // largest id the old allocator handed out

    QHash<QString, qsizetype> changeIndex;   // "table.column\nchange" -> in report.changes

    // Appends a new entry on every call and returns a reference to it. copyTable holds that
    // reference for the whole table, so no other entry may be appended meanwhile.
    LegacyTableReport &tableReport(const QString &name)
    {
        report.tables.append({name, 0, 0, 0, {}});
        return report.tables.last();
    }

    // Repeats of the same table, column and change only add to the count of the existing entry.
    // For example, three rows that each drop a time of day give one entry with a count of 3; the
    // notConverted flag of the first such change is the one kept.
    void noteChange(const QString &table, const QString &column, const QString &change, int values = 1,
                    bool notConverted = false)
    {
        const QString key = table + u'.' + column + u'\n' + change;
        const auto it = changeIndex.constFind(key);
        if (it != changeIndex.constEnd()) {
            report.changes[*it].values += values;
            return;
        }
        changeIndex.insert(key, report.changes.size());
        report.changes.append({table, column, change, values, notConverted});
    }

    // A reason is prefixed with the row's id when the row has one.
    static void refuse(LegacyTableReport &t, const QVariant &id, const QString &reason)
    {
        ++t.refused;
        if (t.reasons.size() < kReasonsKept)
            t.reasons << (id.isValid() ? QStringLiteral("编号 %1: %2").arg(id.toString(), reason) : reason);
    }

    // Changes to the values of the row being converted: noted once the
    // row is taken.
    struct PendingChange {
        QString column;
        QString change;
        bool notConverted = false;
    };
    // Cleared for each row and only turned into report entries after the row passes its fault
    // check, so a refused row leaves no change notes behind.
    std::vector<PendingChange> rowChanges;

    // The value as our column keeps it, every change of it noted; an
    // invalid text names the fault that leaves the row out.
    QVariant convert(const QString &column, ColumnKind to, AccessFile::Kind kind, bool yearColumn, const QVariant &v,
                     QString *fault)
    {
        if (!v.isValid())
            return v;
        const Converted c = toColumnKind(to, kind, v, yearColumn);
        if (!c.change.isEmpty())
            rowChanges.push_back({column, c.change, c.failed});
        // A value that could not be converted goes in as null; this does not refuse the row.
        if (!c.value.isValid())
            return c.value;
        switch (to) {
        case ColumnKind::Date: {
            const QDateTime t = c.value.toDateTime();
            const bool timeOfDay = t.time() != QTime(0, 0);
            // Access shows the day zero as a bare time: it stands for no date.
            if (t.date() == QDate(1899, 12, 30)) {
                if (timeOfDay)
                    rowChanges.push_back({column, QStringLiteral("只有时刻、没有日期,作为空日期导入")});
                return QVariant();
            }
            // A date outside 1900 to 2999 refuses the whole row. For example, 1899-12-31 has year
            // 1899 and is refused.
            if (t.date().year() < 1900 || t.date().year() > 2999) {
                *fault = QStringLiteral("日期超出范围(%1 = %2)").arg(column, DateText(t.date()));
                return QVariant();
            }
            if (timeOfDay)
                rowChanges.push_back({column, QStringLiteral("时刻没有导入(本系统只保存日期)")});
            return t.date();
        }
        case ColumnKind::Text:
            // An over-long text is still returned, but the fault makes copyTable refuse the row. A
            // later column's fault overwrites an earlier one, so the reason names the last failing
            // column.
            if (c.value.toString().size() > kShortTextLength)
                *fault = QStringLiteral("文字超过 %1 个字(%2)").arg(kShortTextLength).arg(column);
            return c.value;
        default: return c.value;
        }
    }

    // Copies one table row by row. Each source column is mapped to an insert position or a reason
    // for leaving it out. Every row is then checked in turn for its key, its house and a duplicate
    // number, converted, and added to the batch. Rows that fail a check are counted as refused and
    // skipped; only a damaged table aborts.
    void copyTable(const QString &name)
    {
        LegacyTableReport &t = tableReport(name);
        // The required tables were checked before, so only an optional one can be missing here,
        // and that is just noted.
        if (!file.hasTable(name)) {
            report.notes << QStringLiteral("旧版数据中没有表 %1").arg(name);
            return;
        }
        QString error;
        std::unique_ptr<AccessFile::Reader> reader = file.read(name, &error);
        if (!reader)
            throw Refusal(error);
        const QStringList ours = TableColumns(name);
        // Source column index -> position in the insert, or why it stays out.
        std::vector<int> target;
        std::vector<ColumnKind> kinds;
        std::vector<bool> yearColumn;
        QStringList leftOut;
        QStringList columns;
        for (const AccessFile::Column &c : reader->columns()) {
            const ColumnKind kind = ColumnKindOf(name, c.name);
            QString why;
            if (!ours.contains(c.name))
                why = QStringLiteral("本系统没有这一列,没有导入");
            else if (columns.contains(c.name))
                why = QStringLiteral("列名重复,没有导入");
            else if (kind == ColumnKind::Binary)
                why = QStringLiteral("图片不导入");
            // Target positions rise with each kept column, so the row built later comes out in the
            // same order as the columns list.
            target.push_back(why.isEmpty() ? int(columns.size()) : -1);
            kinds.push_back(kind);
            // Only cs.start_y is converted as a year column.
            yearColumn.push_back(name == QLatin1String("cs") && c.name == QLatin1String("start_y"));
            leftOut << why;
            if (why.isEmpty())
                columns << c.name;
        }
        const auto &src = reader->columns();
        auto indexOf = [&](const char *n) {
            for (size_t i = 0; i < src.size(); ++i)
                if (src[i].name == QLatin1String(n))
                    return int(i);
            return -1;
        };
        // Each index is -1 when the source table lacks that column.
        const int idCol = indexOf("id"), flagCol = indexOf("flag"), fwIdCol = indexOf("fw_id");
        const int istrueCol = indexOf("istrue"), tpCol = indexOf("tp");
        const bool isBase = name == QLatin1String("baseinfo"), isTenancy = name == QLatin1String("client_into");
        const bool isBill = name == QLatin1String("cb"), isCheckout = name == QLatin1String("tf");
        const bool isCs = name == QLatin1String("cs");
        // Keyed tables need an id column: without one their ids can be neither checked for repeats
        // nor referred to.
        const bool keyed = isBase || isTenancy || isBill || isCheckout;
        // Rows that name a house by id must find it among the houses taken.
        const bool needsHouse = isTenancy || isBill || isCheckout;
        if (keyed && idCol < 0)
            throw Refusal(QStringLiteral("旧版数据表 %1 没有编号列(id),不能导入!").arg(name));
        auto col = [&](const char *n) { return indexOf(n); };
        const int codeCol = col("code"), expand4Col = col("expand4"), passwordCol = col("expand1");
        const int ssjeCol = col("ssje"), hjCol = col("hj"), yskyeCol = col("yskye"), sbyjCol = col("sbyj");
        const int ysjeCol = col("ysje"), isOverCol = col("isover");

        BatchInsert insert(db, name, columns);
        QSet<int> ids;
        QHash<QString, QSet<QString>> unique;   // "flag" -> numbers seen
        std::vector<QVariant> values;
        QVariantList row;
        const int total = reader->rowCount();
        bool firstCs = true;
        while (reader->next(values)) {
            ++t.read;
            // Progress is reported every 500 rows. The total is raised to the rows read so far,
            // because more rows can come than the definition counts.
            if (progress && (t.read % 500 == 0))
                progress(name, t.read, std::max(total, t.read));
            const QVariant id = idCol >= 0 ? values[idCol] : QVariant();
            // A missing column or a null value counts as 0 in the money totals.
            auto num = [&](int c) { return c >= 0 && values[c].isValid() ? values[c].toDouble() : 0.0; };
            // A missing column counts as true.
            auto isTrue = [&](int c) { return c < 0 || values[c].toBool(); };
            // Money as the old books hold it, whether or not the row arrives.
            // The old program fills in the amount paid of every new bill
            // (with the amount due): only a paid bill has received it.
            const int flag = flagCol >= 0 ? values[flagCol].toInt() : 0;
            // The before totals are added for every row read, refused rows included, so comparing
            // them with moneyNow after the import shows the money of rows that were left out.
            const bool paid = isOverCol >= 0 && values[isOverCol].toBool();
            if (isBill && paid)
                report.before.received += num(ssjeCol);
            if (isBill && !paid && isTrue(istrueCol))
                report.before.unpaidDue += num(ysjeCol);
            if (isTenancy) {
                report.before.received += num(hjCol);
                if (isTrue(istrueCol))
                    report.before.deposits += num(sbyjCol);
            }
            if (isBase && flag == 4)
                report.before.balances += num(yskyeCol);

            // Only the first cs row is taken; every later row is refused.
            if (isCs && !firstCs) {
                refuse(t, id, QStringLiteral("参数表只能有一行,多余的一行没有导入"));
                continue;
            }
            firstCs = false;
            if (keyed) {
                if (!id.isValid()) {
                    refuse(t, id, QStringLiteral("没有编号"));
                    continue;
                }
                if (ids.contains(id.toInt())) {
                    refuse(t, id, QStringLiteral("编号重复"));
                    continue;
                }
            }
            // Only a non-null fw_id is checked; a row with no house id passes this check.
            if (needsHouse && fwIdCol >= 0 && values[fwIdCol].isValid() && !houseIds.contains(values[fwIdCol].toInt())) {
                refuse(t, id, QStringLiteral("%1的房屋不存在(房屋编号 %2)")
                                  .arg(isBill ? QStringLiteral("账单") : isCheckout ? QStringLiteral("退房记录")
                                                                                   : QStringLiteral("入住记录"),
                                       values[fwIdCol].toString()));
                continue;
            }
            if (isBase) {
                const QString uniqueCol = uniqueColumnOfKind(flag);
                // Picks code or expand4 by the kind's unique column, or -1 when the kind has none
                // or the column is absent.
                const int uc = uniqueCol == QLatin1String("code") ? codeCol : uniqueCol.isEmpty() ? -1 : expand4Col;
                if (uc >= 0) {
                    const QString number = values[uc].toString().trimmed();
                    QSet<QString> &seen = unique[QString::number(flag)];
                    // Empty numbers never count as repeats. A number is recorded before the row is
                    // converted, so a row refused later still holds its number against later rows.
                    if (!number.isEmpty() && seen.contains(number)) {
                        refuse(t, id, QStringLiteral("%1重复: %2").arg(kindCaption(flag), number));
                        continue;
                    }
                    seen.insert(number);
                }
            }
            row.clear();
            row.reserve(columns.size());
            rowChanges.clear();
            QString fault;
            for (size_t i = 0; i < values.size(); ++i) {
                if (target[i] >= 0)
                    row << convert(src[i].name, kinds[i], src[i].kind, yearColumn[i], values[i], &fault);
                else if (values[i].isValid())
                    rowChanges.push_back({src[i].name, leftOut[i], false});
            }
            if (!fault.isEmpty()) {
                refuse(t, id, fault);
                continue;
            }
            for (const PendingChange &c : rowChanges)
                noteChange(name, c.column, c.change, 1, c.notConverted);
            if (isBase) {
                // The old program kept passwords in plain text; ours keeps a hash.
                if (flag == 9 && passwordCol >= 0 && target[passwordCol] >= 0) {
                    const QString plain = values[passwordCol].toString();
                    // An empty password stays an empty string instead of being hashed. This
                    // overwrites the value convert placed in that position.
                    row[target[passwordCol]] = plain.isEmpty() ? QStringLiteral("") : HashPassword(plain);
                }
                // Photos were named relative to the program folder (image\…).
                if (tpCol >= 0 && target[tpCol] >= 0 && !values[tpCol].toString().trimmed().isEmpty()) {
                    // Only the file name is kept, after backslashes are turned into slashes, and
                    // it is placed under the home image folder where copyPhotos puts the files.
                    // For example, image\a.jpg becomes <home>/image/a.jpg.
                    const QString fileName = values[tpCol].toString().replace(u'\\', u'/').section(u'/', -1);
                    row[target[tpCol]] = QDir(ctx.homeDir).filePath(QStringLiteral("image/") + fileName);
                }
                // A house id is recorded only once the row is taken, so the tenancies, bills and
                // checkouts of a refused house are refused too.
                if (flag == 4)
                    houseIds.insert(id.toInt());
            }
            if (keyed)
                ids.insert(id.toInt());
            insert.add(row);
            ++t.written;
        }
        // The remaining rows are sent before the damage check; if the table is damaged, the
        // refusal rolls back every batch of the operation.
        insert.flush();
        // A table read in part is a damaged file, never books in part.
        if (!reader->damage().isEmpty())
            throw Refusal(DamagedAccessTableText(name, reader->damage()));
        // The reader counts replaced characters per column across all rows read, so the note's
        // count is of values, not of characters.
        for (size_t i = 0; i < src.size(); ++i)
            if (reader->replacedCharacters(i) > 0)
                noteChange(name, src[i].name, QStringLiteral("有不能保存的字符(半个代理对换成了 U+FFFD, 空字符 U+0000 去掉了)"),
                           reader->replacedCharacters(i));
        if (progress)
            progress(name, t.read, std::max(total, t.read));
    }

    // The maxvalue table is optional. Names are trimmed and lower-cased, and for a name listed
    // more than once the largest id is kept. Without the two columns no row is used, but damage
    // still refuses the import.
    void readAllocator()
    {
        if (!file.hasTable(QStringLiteral("maxvalue")))
            return;
        QString error;
        std::unique_ptr<AccessFile::Reader> reader = file.read(QStringLiteral("maxvalue"), &error);
        if (!reader)
            throw Refusal(error);
        int nameCol = -1, idCol = -1;
        for (size_t i = 0; i < reader->columns().size(); ++i) {
            if (reader->columns()[i].name == QLatin1String("tablename"))
                nameCol = int(i);
            if (reader->columns()[i].name == QLatin1String("id"))
                idCol = int(i);
        }
        std::vector<QVariant> values;
        while (reader->next(values))
            if (nameCol >= 0 && idCol >= 0) {
                const QString seq = values[nameCol].toString().trimmed().toLower();
                sequenceMax[seq] = std::max(sequenceMax.value(seq), values[idCol].toInt());
            }
        if (!reader->damage().isEmpty())
            throw Refusal(DamagedAccessTableText(QStringLiteral("maxvalue"), reader->damage()));
    }

    // The allocator goes on after the highest id, whichever is higher: the
    // old allocator's record or the rows themselves.
    void continueAllocator()
    {
        // The allocator is rebuilt with one row per sequence. For example, if maxvalue held 120
        // and the imported rows reach 118, the next id follows 120.
        db.exec(QStringLiteral("delete from maxvalue"));
        for (const char *s : kSequences) {
            const QString seq = QString::fromLatin1(s);
            const int top = std::max(sequenceMax.value(seq),
                                     db.firstField(QStringLiteral("select coalesce(max(id),0) from %1").arg(seq)).toInt());
            db.exec(QStringLiteral("insert into maxvalue(tablename, id) values(?, ?)"), {seq, top});
        }
    }

    // The same four sums as the before totals, taken from the imported tables, for the report to
    // compare.
    LegacyMoney moneyNow()
    {
        LegacyMoney m;
        m.received = db.firstField(QStringLiteral("select coalesce(sum(ssje),0) from cb where isover=%1").arg(db.trueLit())).toDouble()
            + db.firstField(QStringLiteral("select coalesce(sum(hj),0) from client_into")).toDouble();
        m.unpaidDue = db.firstField(QStringLiteral("select coalesce(sum(ysje),0) from cb where isover=%1 and istrue=%2")
                                        .arg(db.falseLit(), db.trueLit()))
                          .toDouble();
        m.balances = db.firstField(QStringLiteral("select coalesce(sum(yskye),0) from baseinfo where flag=4")).toDouble();
        m.deposits = db.firstField(QStringLiteral("select coalesce(sum(sbyj),0) from client_into where istrue=%1").arg(db.trueLit())).toDouble();
        return m;
    }

    // A refused scan refuses the import and rolls back the books.
    void runChecks()
    {
        Result<ScanResults> scan = RunFullScan(ctx);
        ThrowIfRefused(scan);
        const ScanResults &r = scan.value();
        report.checks = {{QStringLiteral("租金有效期与最后已交账单不一致的房屋"), r.rentPaidUntil.rowCount()},
                         {QStringLiteral("楼栋号不存在的房屋"), r.noBuilding.rowCount()},
                         {QStringLiteral("交租类型不正确的入住记录"), r.paymentCycle.rowCount()},
                         {QStringLiteral("租金已交过而未交的账单"), r.leftBehind.rowCount()},
                         {QStringLiteral("同一房屋有多条在租记录"), r.doubleTenancies.rowCount()},
                         {QStringLiteral("重复的房号或楼栋号"), r.duplicateNumbers.rowCount()}};
        report.settlementDayChanges = r.settlementDayChanges;
    }
};

// The settings of the old folder: the login.ini keys that describe the
// business and its switches (never the database address), every fee and
// meter name of fields.ini.
int copySettings(const LegacySource &src, const QString &homeDir)
{
    // Only keys present in the old file are copied, and a key is counted only when the file it was
    // written into saves. A missing or damaged ini file copies nothing.
    int copied = 0;
    auto copyKeys = [&](const QString &from, const QString &to, const QString &section, const QStringList &keys) {
        if (from.isEmpty())
            return;
        const IniFile in(from);
        IniFile out(QDir(homeDir).filePath(to));
        if (in.damaged() || out.damaged())
            return;
        int n = 0;
        for (const QString &k : keys)
            if (in.contains(section, k)) {
                out.setValue(section, k, in.value(section, k));
                ++n;
            }
        if (n > 0 && out.save())
            copied += n;
    };
    copyKeys(src.loginIni, QStringLiteral("login.ini"), QStringLiteral("login1"),
             {QStringLiteral("compname"), QStringLiteral("comp"), QStringLiteral("tel"), QStringLiteral("email"),
              QStringLiteral("www"), QStringLiteral("sj"), QStringLiteral("qxcb"), QStringLiteral("fyx_sf"),
              QStringLiteral("dy_tf"), QStringLiteral("is_dy_tz"), QStringLiteral("is_dy_sf")});
    QStringList fieldKeys = {QStringLiteral("field0"), QStringLiteral("field01"), QStringLiteral("ls"), QStringLiteral("db"),
                             QStringLiteral("rs"), QStringLiteral("mq"), QStringLiteral("dx1"), QStringLiteral("dx2")};
    for (int i = 1; i <= 6; ++i)
        fieldKeys << QStringLiteral("field%1").arg(i);
    copyKeys(src.fieldsIni, QStringLiteral("fields.ini"), QStringLiteral("Ffield"), fieldKeys);
    return copied;
}

// Files already in the image folder are never overwritten; only newly copied files are counted.
int copyPhotos(const LegacySource &src, const QString &homeDir)
{
    if (src.imageDir.isEmpty())
        return 0;
    QDir to(QDir(homeDir).filePath(QStringLiteral("image")));
    to.mkpath(QStringLiteral("."));
    int copied = 0;
    const QDir from(src.imageDir);
    for (const QString &f : from.entryList(QDir::Files))
        if (!QFile::exists(to.filePath(f)) && QFile::copy(from.filePath(f), to.filePath(f)))
            ++copied;
    return copied;
}

// The grid layouts of bd_fields.mdb go into bd_fields.db, in a transaction
// of their own (another database file).
// What the reading library printed about a file goes to the error log,
// never to the user.
void logLibraryWords(const QString &homeDir, const QString &file, const QStringList &words)
{
    // One log entry is written per complaint.
    for (const QString &w : words)
        LogFailure(homeDir, QStringLiteral("读取旧版数据文件 %1 时 libmdb 的提示").arg(QDir::toNativeSeparators(file)), w);
}

// Runs as its own operation on the fields database. With no layout file or no fields database it
// returns 0 without refusing.
Result<int> copyGridLayouts(Context &ctx, const QString &fieldsFile)
{
    using R = Result<int>;
    if (fieldsFile.isEmpty() || !ctx.fieldsDb)
        return R(0);
    QString error;
    QStringList words;
    std::unique_ptr<AccessFile> f = AccessFile::open(fieldsFile, &error, &words);
    // Read to the end or not: what the library said is logged.
    const auto logWords = qScopeGuard([&] { logLibraryWords(ctx.homeDir, fieldsFile, f ? f->complaints() : words); });
    if (!f || !f->hasTable(QStringLiteral("cxgrid_fields")))
        return R::refused(error.isEmpty() ? QStringLiteral("bd_fields.mdb 中没有表格布局") : error);
    std::unique_ptr<AccessFile::Reader> reader = f->read(QStringLiteral("cxgrid_fields"), &error);
    if (!reader)
        return R::refused(error);
    const QStringList wanted = {QStringLiteral("formname"), QStringLiteral("cxgridname"), QStringLiteral("czy"),
                                QStringLiteral("fields_name"), QStringLiteral("cd"), QStringLiteral("istrue"),
                                QStringLiteral("xh")};
    std::vector<int> pos;
    QStringList columns;
    for (const AccessFile::Column &c : reader->columns()) {
        // Only the wanted columns are kept, each at its first occurrence.
        pos.push_back(wanted.contains(c.name) && !columns.contains(c.name) ? int(columns.size()) : -1);
        if (pos.back() >= 0)
            columns << c.name;
    }
    Database &fdb = *ctx.fieldsDb;
    return RunOperation<int>(fdb, [&] {
        // The old layouts are deleted inside the same operation, so a damaged read leaves them as
        // they were.
        fdb.exec(QStringLiteral("delete from cxgrid_fields"));
        BatchInsert insert(fdb, QStringLiteral("cxgrid_fields"), columns);
        std::vector<QVariant> values;
        int n = 0;
        while (reader->next(values)) {
            QVariantList row;
            for (size_t i = 0; i < values.size(); ++i)
                if (pos[i] >= 0)
                    row << values[i];
            insert.add(row);
            ++n;
        }
        insert.flush();
        if (!reader->damage().isEmpty())
            throw Refusal(DamagedAccessTableText(QStringLiteral("cxgrid_fields"), reader->damage()));
        return n;
    });
}

} // namespace

QString BooksNotEmptyText()
{
    return QStringLiteral("当前数据中已经有房屋或账单,不能导入旧版数据!请在新的数据文件夹中导入,或先初始化一套新的数据。");
}

bool BooksAreEmpty(Database &db)
{
    // Flag 9 baseinfo rows do not count, so an installation that has only its operators is still
    // empty.
    return !db.hasRows(QStringLiteral("select 1 from baseinfo where flag<>9"))
        && !db.hasRows(QStringLiteral("select 1 from client_into")) && !db.hasRows(QStringLiteral("select 1 from cb"))
        && !db.hasRows(QStringLiteral("select 1 from tf"));
}

Result<LegacyImportReport> ImportLegacyBooks(Context &ctx, const QString &path, const LegacyProgress &progress)
{
    using R = Result<LegacyImportReport>;
    // A read-only database is refused before the source is even looked for.
    if (ctx.database().isReadOnly())
        return R::refused(ReadOnlyBooksText());
    Result<LegacySource> found = FindLegacySource(path);
    if (!found)
        return R::refused(found.message());
    const LegacySource &src = found.value();
    QString error;
    QStringList words;
    std::unique_ptr<AccessFile> file = AccessFile::open(src.mdbFile, &error, &words);
    // The guard logs the library's words on every return path, whether the import succeeds or is
    // refused.
    const auto logWords = qScopeGuard([&] { logLibraryWords(ctx.homeDir, src.mdbFile, file ? file->complaints() : words); });
    if (!file)
        return R::refused(error);
    QStringList missing;
    for (const char *t : kRequired)
        if (!file->hasTable(QString::fromLatin1(t)))
            missing << QString::fromLatin1(t);
    if (!missing.isEmpty())
        return R::refused(QStringLiteral("所选数据库中没有旧版的数据表(缺少 %1),不能导入!").arg(missing.join(QStringLiteral("、"))));

    Database &db = ctx.database();
    LegacyImportReport report;
    report.source = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    R result = RunOperation<LegacyImportReport>(db, [&] {
        // Only a new installation takes the old books: its operators and
        // parameter row are replaced by the old ones, nothing else is there.
        if (!BooksAreEmpty(db))
            throw Refusal(BooksNotEmptyText());
        // These tables are emptied before the copy, so the old operators and parameter row replace
        // the new installation's.
        for (const char *t : {"baseinfo", "cs", "dx", "bfy"})
            db.exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
        Importer im{ctx, db, *file, progress, report, {}, {}, {}, {}};
        for (const char *t : kTables)
            im.copyTable(QString::fromLatin1(t));
        im.readAllocator();
        // If every table was absent or every row refused, nothing was taken over and the import is
        // refused.
        if (report.writtenRows() == 0)
            throw Refusal(QStringLiteral("旧版数据文件中没有数据,没有导入任何内容。"));
        // A parameter row is needed by every screen: the new one stays when
        // the old file had none.
        if (!db.hasRows(QStringLiteral("select 1 from cs")))
            throw Refusal(QStringLiteral("旧版数据中没有参数表(cs)的记录,不能导入!"));
        // The allocator must be continued after all tables are written, since it reads the highest
        // id of their rows.
        im.continueAllocator();
        // The planner has to know the tables just filled before the refresh
        // and the checks join them (a server otherwise scans every bill
        // for every house).
        db.updateStatistics();
        // The parameters are loaded from the cs row just imported, so that the repairs and checks
        // that follow run with it.
        LoadParameters(db, ctx.settings);
        if (Status s = RunDashboardRepairs(ctx, RefreshOverdueUnpaid); !s)
            throw Refusal(s.message());
        im.runChecks();
        report.after = im.moneyNow();
        return report;
    });
    if (!result) {
        // The settings read inside the rolled-back transaction are not the books'.
        try {
            // A database error here is ignored; the import's own refusal is what is returned.
            LoadParameters(db, ctx.settings);
        } catch (const DbError &) {
        }
        return result;
    }
    LegacyImportReport &r = result.value();
    // Layouts, settings and photos are copied after the books have committed; a failure among them
    // only adds a note or a smaller count.
    Result<int> layouts = copyGridLayouts(ctx, src.fieldsFile);
    if (layouts)
        r.gridLayoutRows = layouts.value();
    else
        r.notes << QStringLiteral("表格布局没有导入: %1").arg(layouts.message());
    r.settingsCopied = copySettings(src, ctx.homeDir);
    r.photosCopied = copyPhotos(src, ctx.homeDir);
    // The settings files are reloaded after the ini keys were copied, then the parameters are
    // reloaded on top of them.
    LoadSettingsFiles(ctx.homeDir, ctx.settings);
    LoadParameters(db, ctx.settings);
    return result;
}

} // namespace yx
