/*
 * Reads the tenant import sheet and saves its rows as tenant records. ReadTenantSheet checks the
 * heading row against TenantSheetCaptions and keeps every non-empty row below it.
 * SaveImportedTenants then checks the rows in turn within one database operation. It creates a
 * record through CreateTenantRecord for each accepted row and collects a numbered message for each
 * refused one. ID numbers are compared trimmed and uppercased, against a set seeded from the
 * current tenants and grown as rows are saved.
 */
#include "tenants/tenant_import.h"

#include "sheets/sheet_reader.h"
#include "sheets/sheet_values.h"
#include "tenants/id_number.h"
#include "tenants/tenants.h"

#include <QSet>

namespace yx {

QStringList TenantSheetCaptions()
{
    return {QStringLiteral("客户名称"), QStringLiteral("联系电话"), QStringLiteral("身份证号")};
}

Result<QList<TenantImportRow>> ReadTenantSheet(const QString &path)
{
    using R = Result<QList<TenantImportRow>>;
    const Result<SheetRows> sheet = ReadFirstSheet(path);
    if (!sheet)
        return R::refused(sheet.message());
    const SheetRows &s = sheet.value();
    const QStringList captions = TenantSheetCaptions();
    // Cells are 1-based: row 1 holds the headings, and only the first three columns are compared,
    // so further columns are ignored.
    for (int c = 1; c <= captions.size(); ++c)
        if (s.cell(1, c) != captions[c - 1])
            return R::refused(HeadingMismatchText(c, captions[c - 1], s.cell(1, c)));
    QList<TenantImportRow> rows;
    // A row without a name is kept (and refused by the checks): only an
    // empty row is passed over.
    for (int r = 2; r <= s.rows.size(); ++r)
        if (!s.cell(r, 1).isEmpty() || !s.cell(r, 2).isEmpty() || !s.cell(r, 3).isEmpty())
            rows << TenantImportRow{s.cell(r, 1), s.cell(r, 2), s.cell(r, 3)};
    return rows;
}

Result<TenantImportRun> SaveImportedTenants(Context &ctx, const QList<TenantImportRow> &rows,
                                            const std::function<void(int, int)> &progress)
{
    return RunOperation<TenantImportRun>(ctx.database(), [&] {
        Database &db = ctx.database();
        // Two desks importing at once take turns here, so that the second
        // reads the ID numbers the first has just registered. Held to the
        // commit; the key names the schema, as NewId's do.
        if (!db.isSqlite())
            db.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext(current_schema() || ':tenant import'))"));
        // The set holds every current tenant's ID number, trimmed and uppercased, so numbers
        // ending in "x" and "X" count as the same.
        QSet<QString> known;
        db.query(QStringLiteral("select expand2 from baseinfo where flag = 2 and istrue = %1 and expand2 is not null").arg(db.trueLit()),
                 {}, [&](QSqlQuery &q) {
                 while (q.next())
                     known.insert(q.value(0).toString().trimmed().toUpper());
             });
        TenantImportRun run;
        const int total = int(rows.size());
        for (int i = 0; i < total; ++i) {
            const TenantImportRow &r = rows[i];
            // Messages count rows from 1 in the order of the work list, not by sheet row, because
            // ReadTenantSheet dropped the empty rows.
            const int n = i + 1;
            const QString idKey = r.idNumber.trimmed().toUpper();
            QString refused;
            // Only the first failing check is reported for a row: a missing name, then a missing
            // phone, then a known ID number. A row with an empty ID number is never refused as a
            // duplicate.
            if (r.name.trimmed().isEmpty())
                refused = QStringLiteral("第%1条数据，客户名称不能为空！").arg(n);
            else if (r.phone.trimmed().isEmpty())
                refused = QStringLiteral("第%1条数据，联系电话不能为空！").arg(n);
            else if (!idKey.isEmpty() && known.contains(idKey))
                refused = QStringLiteral("第%1条数据，身份证号已存在，不再导入").arg(n);
            if (refused.isEmpty()) {
                TenantInput in;
                in.name = r.name.trimmed();
                in.phone = r.phone.trimmed();
                in.idNumber = r.idNumber.trimmed();
                // An ID number that does not parse is still saved; only sex, birth date and native
                // place stay empty.
                if (const std::optional<IdAutofill> a = IdNumberAutofill(in.idNumber)) {
                    in.sex = a->sex;
                    in.birthDate = a->birthDate;
                    in.nativePlace = a->nativePlace;
                }
                CreateTenantRecord(ctx, in);
                // Adding the key once the record is made also refuses a later row of the same
                // sheet with the same number.
                if (!idKey.isEmpty())
                    known.insert(idKey);
                ++run.created;
            } else {
                run.lines << refused;
                ++run.refused;
            }
            // Called for refused rows as well, so n always reaches total.
            if (progress)
                progress(n, total);
        }
        return run;
    });
}

} // namespace yx
