// building, house-type, expense-type, expense and operator: add, edit,
// delete; operator list and password
#include "app/login.h"
#include "cli/cli.h"
#include "cli/secret.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "records/buildings.h"
#include "records/expenses.h"
#include "records/house_types.h"
#include "records/operators.h"

#include <QRegularExpression>
#include <unistd.h>

namespace yx::cli {
namespace {

// Prints the id of the created record, or the refusal.
int created(Env &env, const Result<int> &r, const QString &what)
{
    // A failed Result goes to Refused, whose return value becomes the command's result. On success
    // the JSON form carries only the new id, while the text form appends it to the caller's
    // caption, as in "已新增楼栋 A栋 (id 7)" for id 7.
    if (!r)
        return Refused(env, r.message());
    env.print(QJsonObject{{QStringLiteral("id"), r.value()}}, what + QStringLiteral(" (id %1)").arg(r.value()));
    return 0;
}

// Prints the record as saved, or the refusal.
int saved(Env &env, const Result<int> &r, const std::function<QVariantMap(int)> &record, const QString &what)
{
    // The record callback runs only after a successful save and receives the id the save returned.
    // Callers pass a lookup that rereads the row, so the printed JSON shows what is stored rather
    // than what was typed.
    if (!r)
        return Refused(env, r.message());
    env.print(ToJson(record(r.value())), what);
    return 0;
}

// The row of a list whose column holds the text; a refusal naming what is missing.
QVariantMap rowWith(const QList<QVariantMap> &rows, const QString &column, const QString &text, const QString &missing)
{
    // Only the searched text is trimmed, not the stored column value, so a stored value with
    // surrounding spaces never matches. Rows are scanned in list order and the first match wins,
    // so duplicate values resolve to the earliest row.
    for (const QVariantMap &r : rows)
        if (r.value(column).toString() == text.trimmed())
            return r;
    // missing is a format string whose %1 receives the text untrimmed, as typed. Because the
    // Refusal is thrown, every caller either gets a row or stops here.
    throw Refusal(missing.arg(text));
}

// Both choice lists are checked before any save, and an invalid value stops with a usage error
// that lists the allowed values joined by '、'. Add and edit both call this after filling in
// defaults, so on edit the values already stored on the row are held to the current lists too.
void checkBuildingChoices(const BuildingInput &in)
{
    if (!BuildingRentalTypes().contains(in.rentalType))
        throw UsageError(QStringLiteral("--rental 只能是: %1").arg(BuildingRentalTypes().join(u'、')));
    if (!BuildingHouseTypes().contains(in.houseType))
        throw UsageError(QStringLiteral("--type 只能是: %1").arg(BuildingHouseTypes().join(u'、')));
}

QVariantMap buildingRow(Database &db, const QString &number)
{
    // Buildings are looked up by their number, which ListBuildings rows keep in the expand4
    // column.
    return rowWith(ListBuildings(db), QStringLiteral("expand4"), number, QStringLiteral("没有该楼栋: %1"));
}

// RegisterCommand runs while this bool is initialized, before main. Its three strings are the
// command words, the usage line and an example, and the lambda receives the remaining words.
const bool buildingRegistered = RegisterCommand(
    QStringLiteral("building add"), QStringLiteral("building add NUMBER ADDRESS [--rental 房屋出租|商铺出租] [--type 住宅|…]"),
    QStringLiteral("building add A栋 幸福路1号"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        // Option names outside this set are rejected by Args, and so is a third positional, before
        // any value is read.
        args.allowOnly({QStringLiteral("rental"), QStringLiteral("type")});
        args.atMostPositionals(2);
        BuildingInput in;
        in.number = args.positional(0, QStringLiteral("NUMBER"));
        in.address = args.positional(1, QStringLiteral("ADDRESS"));
        // The input's own initial values are the fallbacks, so omitting --rental or --type keeps
        // what BuildingInput starts with. Those values still have to pass checkBuildingChoices.
        in.rentalType = args.value(QStringLiteral("rental"), in.rentalType);
        in.houseType = args.value(QStringLiteral("type"), in.houseType);
        checkBuildingChoices(in);
        // in.id is not set here, unlike in the edit command, which takes it from the found row.
        return created(env, SaveBuilding(env.context().database(), in),
                       QStringLiteral("已新增楼栋 ") + in.number.trimmed());
    });

const bool buildingEditRegistered = RegisterCommand(
    QStringLiteral("building edit"),
    QStringLiteral("building edit NUMBER [--address A] [--rental 房屋出租|商铺出租] [--type 住宅|…] [--province P] [--city C] [--district D]"),
    QStringLiteral("building edit A栋 --address 幸福路2号"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        // number is accepted as an option only so it can be refused below when it differs from the
        // positional.
        args.allowOnly({"number", "address", "rental", "type", "province", "city", "district"});
        args.atMostPositionals(1);
        const QString number = args.positional(0, QStringLiteral("NUMBER"));
        Database &db = env.context().database();
        // The building is resolved before any option is used, so an unknown number is refused
        // first.
        const QVariantMap row = buildingRow(db, number);
        // House numbers are made of it: the editor keeps it fixed too.
        if (args.has(QStringLiteral("number")) && args.value(QStringLiteral("number")).trimmed() != number.trimmed())
            return Refused(env, QStringLiteral("楼栋号保存后不能修改(房号由它组成),请新增楼栋!"));
        BuildingInput in;
        in.id = row.value(QStringLiteral("id")).toInt();
        in.number = number;
        // Each field falls back to its stored column when its option is absent: address in code,
        // rental type in expand18, house type in tp1, and province, city and district in expand1
        // to expand3. So "building edit A栋 --city X" changes only the city.
        in.address = args.value(QStringLiteral("address"), row.value(QStringLiteral("code")).toString());
        in.rentalType = args.value(QStringLiteral("rental"), row.value(QStringLiteral("expand18")).toString());
        in.houseType = args.value(QStringLiteral("type"), row.value(QStringLiteral("tp1")).toString());
        in.province = args.value(QStringLiteral("province"), row.value(QStringLiteral("expand1")).toString());
        in.city = args.value(QStringLiteral("city"), row.value(QStringLiteral("expand2")).toString());
        in.district = args.value(QStringLiteral("district"), row.value(QStringLiteral("expand3")).toString());
        checkBuildingChoices(in);
        // The saved building is reread by its number instead of by the returned id, which works
        // because the number cannot change in this command.
        return saved(env, SaveBuilding(db, in), [&](int) { return buildingRow(db, number); },
                     QStringLiteral("楼栋已保存: ") + number.trimmed());
    });

const bool buildingDeleteRegistered = RegisterCommand(
    QStringLiteral("building delete"), QStringLiteral("building delete NUMBER"), QStringLiteral("building delete A栋"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        args.atMostPositionals(1);
        const QString number = args.positional(0, QStringLiteral("NUMBER"));
        Database &db = env.context().database();
        // The row is fetched before deleting, both to refuse an unknown number and to hand Removed
        // what was removed.
        const QVariantMap row = buildingRow(db, number);
        return Removed(env, DeleteBuilding(db, row.value(QStringLiteral("id")).toInt()), row,
                       QStringLiteral("已删除楼栋 ") + number.trimmed());
    });

// ---- house types and expense types: a name each ----------------------------

QVariantMap houseTypeRow(Database &db, const QString &name)
{
    // House types and expense types both keep their name in the code column.
    return rowWith(ListHouseTypes(db), QStringLiteral("code"), name, QStringLiteral("没有该房屋类型: %1"));
}

QVariantMap expenseTypeRow(Database &db, const QString &name)
{
    return rowWith(ListExpenseTypes(db), QStringLiteral("code"), name, QStringLiteral("没有该支出类型: %1"));
}

// "NAME": a new record of that name.
int addNamedRecord(Env &env, const QStringList &words, const std::function<Result<int>(Database &, int, const QString &)> &save,
                   const QString &what)
{
    Args args(words, {});
    args.allowOnly({});
    args.atMostPositionals(1);
    const QString name = args.positional(0, QStringLiteral("NAME"));
    // The id passed is 0 here, whereas renameRecord passes the id of an existing row. That id is
    // how the save function tells a new record from a rename.
    return created(env, save(env.context().database(), 0, name), QStringLiteral("已新增%1 %2").arg(what, name.trimmed()));
}

// "NAME --name NEW": the record found by name, saved under the new name.
int renameRecord(Env &env, const QStringList &words, const std::function<QVariantMap(Database &, const QString &)> &find,
                 const std::function<Result<int>(Database &, int, const QString &)> &save, const QString &what)
{
    Args args(words, {});
    args.allowOnly({QStringLiteral("name")});
    args.atMostPositionals(1);
    const QString name = args.positional(0, QStringLiteral("NAME"));
    // --name is required, and without it the command stops with a usage error before any lookup.
    if (!args.has(QStringLiteral("name")))
        throw UsageError(QStringLiteral("缺少选项 --name"));
    const QString newName = args.value(QStringLiteral("name"));
    Database &db = env.context().database();
    // find throws a Refusal when the old name is absent, so save is reached only for an existing
    // row.
    const QVariantMap row = find(db, name);
    return saved(env, save(db, row.value(QStringLiteral("id")).toInt(), newName),
                 [&](int id) { return QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("code"), newName.trimmed()}}; },
                 what + QStringLiteral("已保存: %1 -> %2").arg(name.trimmed(), newName.trimmed()));
}

// This is the shared delete for name-keyed records. The row is looked up first, so an unknown name
// is refused and the deleted row can be printed.
int removeRecord(Env &env, const QStringList &words, const std::function<QVariantMap(Database &, const QString &)> &find,
                 const std::function<Status(Database &, int)> &remove, const QString &what)
{
    Args args(words, {});
    args.allowOnly({});
    args.atMostPositionals(1);
    const QString name = args.positional(0, QStringLiteral("NAME"));
    Database &db = env.context().database();
    const QVariantMap row = find(db, name);
    return Removed(env, remove(db, row.value(QStringLiteral("id")).toInt()), row, QStringLiteral("已删除%1 %2").arg(what, name.trimmed()));
}

// The house-type and expense-type commands differ only in the lookup, save and delete functions
// and the caption they pass to the shared helpers.
const bool houseTypeRegistered = RegisterCommand(
    QStringLiteral("house-type add"), QStringLiteral("house-type add NAME"), QStringLiteral("house-type add 一室一厅"),
    [](Env &env, const QStringList &words) { return addNamedRecord(env, words, SaveHouseType, QStringLiteral("房屋类型")); });

const bool houseTypeEditRegistered = RegisterCommand(
    QStringLiteral("house-type edit"), QStringLiteral("house-type edit NAME --name NEW"),
    QStringLiteral("house-type edit 一室一厅 --name 一室一厅一卫"), [](Env &env, const QStringList &words) {
        return renameRecord(env, words, houseTypeRow, SaveHouseType, QStringLiteral("房屋类型"));
    });

const bool houseTypeDeleteRegistered = RegisterCommand(
    QStringLiteral("house-type delete"), QStringLiteral("house-type delete NAME"), QStringLiteral("house-type delete 一室一厅"),
    [](Env &env, const QStringList &words) {
        return removeRecord(env, words, houseTypeRow, DeleteHouseType, QStringLiteral("房屋类型"));
    });

const bool expenseTypeAddRegistered = RegisterCommand(
    QStringLiteral("expense-type add"), QStringLiteral("expense-type add NAME"), QStringLiteral("expense-type add 维修费"),
    [](Env &env, const QStringList &words) { return addNamedRecord(env, words, SaveExpenseType, QStringLiteral("支出类型")); });

const bool expenseTypeEditRegistered = RegisterCommand(
    QStringLiteral("expense-type edit"), QStringLiteral("expense-type edit NAME --name NEW"),
    QStringLiteral("expense-type edit 维修费 --name 维修保养费"), [](Env &env, const QStringList &words) {
        return renameRecord(env, words, expenseTypeRow, SaveExpenseType, QStringLiteral("支出类型"));
    });

const bool expenseTypeDeleteRegistered = RegisterCommand(
    QStringLiteral("expense-type delete"), QStringLiteral("expense-type delete NAME"), QStringLiteral("expense-type delete 维修费"),
    [](Env &env, const QStringList &words) {
        return removeRecord(env, words, expenseTypeRow, DeleteExpenseType, QStringLiteral("支出类型"));
    });

// ---- expenses ----------------------------------------------------------------

const QStringList kExpenseColumns = {"id", "name", "main_tree", "expand2", "expand12", "dxze", "expand9", "expand30", "expand20"};

int expenseTypeId(Database &db, const QString &type)
{
    // A blank type is never refused here, whatever FindExpenseType returns for it. A non-blank
    // name for which it returns 0 is refused as unknown.
    const int id = FindExpenseType(db, type);
    if (!type.trimmed().isEmpty() && id == 0)
        throw Refusal(QStringLiteral("没有该支出类型: %1").arg(type));
    return id;
}

const bool expenseRegistered = RegisterCommand(
    QStringLiteral("expense add"),
    QStringLiteral("expense add TITLE --type T --amount N [--date D] [--payee P] [--details TEXT]"),
    QStringLiteral("expense add 修水管 --type 维修费 --amount 80"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("type"), QStringLiteral("amount"), QStringLiteral("date"), QStringLiteral("payee"),
                        QStringLiteral("details")});
        args.atMostPositionals(1);
        // --amount is the only required option. Checking it up front gives a usage error instead
        // of args.number quietly falling back to 0.
        if (!args.has(QStringLiteral("amount")))
            throw UsageError(QStringLiteral("缺少选项 --amount"));
        Context &ctx = env.context();
        ExpenseInput in;
        in.title = args.positional(0, QStringLiteral("TITLE"));
        // The type is resolved before the amount and date are parsed, so an unknown type is
        // refused even when later options are malformed.
        in.typeId = expenseTypeId(ctx.database(), args.value(QStringLiteral("type")));
        in.amount = args.number(QStringLiteral("amount"), 0);
        // Without --date the expense is dated by Clock::today().
        in.date = args.date(QStringLiteral("date"), Clock::today());
        // A new expense is paid by the operator who books it, as on the page.
        in.payee = args.value(QStringLiteral("payee"), ctx.operatorName);
        // Without --details the details are whatever args.value returns for an absent option.
        in.details = args.value(QStringLiteral("details"));
        return created(env, SaveExpense(ctx.database(), in),
                       QStringLiteral("已登记支出 ") + in.title.trimmed() + u' ' + MoneyText(in.amount) + QStringLiteral("元"));
    });

QVariantMap expenseRecord(Database &db, int id)
{
    // An unknown id gives an empty row, which becomes a Refusal. The row is then cut down to
    // kExpenseColumns, where title, type id, amount, date, payee and details sit in name,
    // main_tree, expand12, expand9, expand30 and expand20.
    const QVariantMap row = BaseinfoRecord(db, Kind::Expense, id);
    if (row.isEmpty())
        throw Refusal(QStringLiteral("没有该支出记录: %1").arg(id));
    return Columns(row, kExpenseColumns);
}

const bool expenseEditRegistered = RegisterCommand(
    QStringLiteral("expense edit"),
    QStringLiteral("expense edit ID [--title T] [--type T] [--amount N] [--date D] [--payee P] [--details TEXT]"),
    QStringLiteral("expense edit 1203 --amount 95 --date 2025-01-08"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({"title", "type", "amount", "date", "payee", "details"});
        args.atMostPositionals(1);
        // The single positional is read through args.id as the numeric record id.
        const int id = args.id(0, QStringLiteral("ID"));
        Database &db = env.context().database();
        const QVariantMap row = expenseRecord(db, id);
        ExpenseInput in;
        in.id = id;
        in.title = args.value(QStringLiteral("title"), row.value(QStringLiteral("name")).toString());
        // Only an explicit --type goes through expenseTypeId. Otherwise the stored type id is
        // reused as is, so an edit without --type cannot be refused over the type.
        in.typeId = args.has(QStringLiteral("type")) ? expenseTypeId(db, args.value(QStringLiteral("type")))
                                                     : row.value(QStringLiteral("main_tree")).toInt();
        in.amount = args.number(QStringLiteral("amount"), row.value(QStringLiteral("expand12")).toDouble());
        // ToDate turns the stored expand9 value into the fallback date for --date.
        in.date = args.date(QStringLiteral("date"), ToDate(row.value(QStringLiteral("expand9"))));
        in.payee = args.value(QStringLiteral("payee"), row.value(QStringLiteral("expand30")).toString());
        in.details = args.value(QStringLiteral("details"), row.value(QStringLiteral("expand20")).toString());
        // The saved expense is reread by the id SaveExpense returned, so the printout shows the
        // stored values.
        return saved(env, SaveExpense(db, in), [&](int savedId) { return expenseRecord(db, savedId); },
                     QStringLiteral("支出已保存: ") + in.title.trimmed() + u' ' + MoneyText(in.amount) + QStringLiteral("元"));
    });

const bool expenseDeleteRegistered = RegisterCommand(
    QStringLiteral("expense delete"), QStringLiteral("expense delete ID"), QStringLiteral("expense delete 1203"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        args.atMostPositionals(1);
        const int id = args.id(0, QStringLiteral("ID"));
        Database &db = env.context().database();
        const QVariantMap row = expenseRecord(db, id);
        // The title read before deletion names the removed expense in the message next to its id.
        return Removed(env, DeleteExpense(db, id), row, QStringLiteral("已删除支出 %1 %2").arg(id).arg(row.value(QStringLiteral("name")).toString()));
    });

// ---- operators -----------------------------------------------------------------

// An operator with his rights as their captions; never the password.
QVariantMap operatorRow(Database &db, const QString &code)
{
    // Each OperatorRightColumn is a boolean column of the row. take removes it, so only the list
    // of granted captions is left under rights. For example, a row with two granted columns yields
    // rights holding those two captions.
    QVariantMap row = rowWith(ListOperators(db), QStringLiteral("code"), code, QStringLiteral("没有该操作员: %1"));
    QStringList rights;
    for (const OperatorRightColumn &r : OperatorRightColumns())
        if (row.take(r.column).toBool())
            rights << r.caption;
    row.insert(QStringLiteral("rights"), rights);
    // has_password is stored as an integer and is turned into a boolean here, so any non-zero
    // value means true.
    row.insert(QStringLiteral("has_password"), row.value(QStringLiteral("has_password")).toInt() != 0);
    return row;
}

// "--rights 每月抄表,租户交钱", "all" or "" (none): right column -> granted.
QHash<QString, bool> rightsOption(const QString &text)
{
    QHash<QString, bool> rights;
    // "all" grants every right. Otherwise the text is split on ASCII comma, full-width comma or
    // '、', dropping empty pieces, and an empty text names nothing, so every right maps to false.
    const bool all = text.trimmed() == QLatin1String("all");
    QStringList named = all ? QStringList() : text.split(QRegularExpression(QStringLiteral("[,，、]")), Qt::SkipEmptyParts);
    QStringList captions;
    for (const OperatorRightColumn &r : OperatorRightColumns()) {
        captions << r.caption;
        // Every known right column gets an entry, granted or not, so callers can read any column
        // from the hash.
        const bool on = all || named.contains(r.caption);
        rights.insert(r.column, on);
        // Removing each matched caption leaves only unknown names in named, which the loop below
        // rejects.
        named.removeAll(r.caption);
    }
    // Pieces are matched untrimmed, so " 每月抄表" with a leading space matches no caption and is
    // reported, in trimmed form, as unknown. Pieces made only of spaces are ignored.
    for (QString &n : named)
        if (!n.trimmed().isEmpty())
            throw UsageError(QStringLiteral("没有该权限: %1 (可用: %2, 或 all)").arg(n.trimmed(), captions.join(u',')));
    return rights;
}

QString operatorText(const QVariantMap &row)
{
    // Each operator becomes one tab-separated line: the code, whether it has a password, and the
    // right captions joined by commas, or (没有权限) when there are none.
    const QStringList rights = row.value(QStringLiteral("rights")).toStringList();
    return QStringLiteral("%1\t%2\t%3")
        .arg(row.value(QStringLiteral("code")).toString(),
             row.value(QStringLiteral("has_password")).toBool() ? QStringLiteral("有密码") : QStringLiteral("没有密码"),
             rights.isEmpty() ? QStringLiteral("(没有权限)") : rights.join(u','));
}

const bool operatorRegistered = RegisterCommand(
    QStringLiteral("operator add"), QStringLiteral("operator add CODE [--password PW]"), QStringLiteral("operator add clerk --password 1234"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("password")});
        args.atMostPositionals(1);
        OperatorInput in;
        in.code = args.positional(0, QStringLiteral("CODE"));
        // The password is always set when an operator is created.
        in.setPassword = true;
        // The value comes from SecretValue, given --password and a prompt. The confirmation is
        // copied from it, so the two never differ for a new operator.
        in.password = SecretValue(args.value(QStringLiteral("password")), QStringLiteral("新操作员的密码: "));
        in.confirmation = in.password;
        return created(env, SaveOperator(env.context().database(), in),
                       QStringLiteral("已新增操作员 ") + in.code.trimmed());
    });

const bool operatorListRegistered = RegisterCommand(
    QStringLiteral("operator list"), QStringLiteral("operator list"), QStringLiteral("operator list"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        args.atMostPositionals(0);
        Database &db = env.context().database();
        QList<QVariantMap> rows;
        QStringList lines;
        // Each listed operator is looked up again by code through operatorRow to get captions and
        // a boolean has_password. The list is therefore read once more per operator, and operators
        // sharing a code all show the first such row.
        for (const QVariantMap &r : ListOperators(db)) {
            rows << operatorRow(db, r.value(QStringLiteral("code")).toString());
            lines << operatorText(rows.last());
        }
        // The JSON form gets the converted rows, and the text form gets one line per operator.
        env.print(ToJson(rows), lines.join(u'\n'));
        return 0;
    });

const bool operatorEditRegistered = RegisterCommand(
    QStringLiteral("operator edit"), QStringLiteral("operator edit CODE [--rights 权限,权限,…|all] [--name NEW_CODE]"),
    QStringLiteral("operator edit clerk --rights 每月抄表,租户交钱"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("rights"), QStringLiteral("name")});
        args.atMostPositionals(1);
        const QString code = args.positional(0, QStringLiteral("CODE"));
        // --rights is parsed before any database access, so a bad right name is a usage error even
        // for an unknown operator. Without the option the parsed hash is ignored below.
        const QHash<QString, bool> rights = rightsOption(args.value(QStringLiteral("rights")));
        Database &db = env.context().database();
        // The raw row is used rather than operatorRow, because the stored right columns are needed
        // as booleans below.
        const QVariantMap row = rowWith(ListOperators(db), QStringLiteral("code"), code, QStringLiteral("没有该操作员: %1"));
        OperatorInput in;
        in.id = row.value(QStringLiteral("id")).toInt();
        // --name gives the new code, and without it the code stays. setPassword is not set, so
        // this edit is not marked as a password change.
        in.code = args.value(QStringLiteral("name"), code);
        for (const OperatorRightColumn &r : OperatorRightColumns())
            in.rights.insert(r.column, args.has(QStringLiteral("rights")) ? rights.value(r.column) : row.value(r.column).toBool());
        const Result<int> r = SaveOperator(db, in);
        if (!r)
            return Refused(env, r.message());
        // The operator is reread by its new code, so a renamed operator is found under the new
        // name.
        const QVariantMap after = operatorRow(db, in.code);
        env.print(ToJson(after), QStringLiteral("操作员已保存: ") + operatorText(after));
        return 0;
    });

const bool operatorDeleteRegistered = RegisterCommand(
    QStringLiteral("operator delete"), QStringLiteral("operator delete CODE"), QStringLiteral("operator delete clerk"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        args.atMostPositionals(1);
        const QString code = args.positional(0, QStringLiteral("CODE"));
        Database &db = env.context().database();
        // operatorRow is used so the removed operator is printed with caption rights and without
        // the password.
        const QVariantMap row = operatorRow(db, code);
        return Removed(env, DeleteOperator(db, row.value(QStringLiteral("id")).toInt()), row,
                       QStringLiteral("已删除操作员 ") + code.trimmed());
    });

// The new password: --new-password, else YANXIA_NEW_PASSWORD, else standard
// input (on a terminal typed twice, unseen).
QString newPassword(const Args &args)
{
    // The option wins over the environment variable, which wins over standard input.
    if (args.has(QStringLiteral("new-password")))
        return args.value(QStringLiteral("new-password"));
    if (qEnvironmentVariableIsSet("YANXIA_NEW_PASSWORD"))
        return qEnvironmentVariable("YANXIA_NEW_PASSWORD");
    // ReadSecretLine returning no value means no line could be read, and that is reported as a
    // usage error naming all three sources.
    const std::optional<QString> typed = ReadSecretLine(QStringLiteral("新密码："));
    if (!typed)
        throw UsageError(QStringLiteral("缺少新密码: --new-password、YANXIA_NEW_PASSWORD 或标准输入的一行"));
    // A confirmation is asked only when standard input is a terminal, so piped input supplies a
    // single line. A missing confirmation line counts as an empty string and matches only an empty
    // password.
    if (::isatty(STDIN_FILENO) && ReadSecretLine(QStringLiteral("确认密码：")).value_or(QString()) != *typed)
        throw Refusal(QStringLiteral("新密码和确认密码不一致!"));
    return *typed;
}

const bool operatorPasswordRegistered = RegisterCommand(
    QStringLiteral("operator password"), QStringLiteral("operator password CODE [--new-password PW]"),
    QStringLiteral("operator password system --new-password s3cret"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("new-password")});
        args.atMostPositionals(1);
        // The code is trimmed once here, so both the comparison with the logged-in operator and
        // the saved code use the trimmed form.
        const QString code = args.positional(0, QStringLiteral("CODE")).trimmed();
        Context &ctx = env.context();
        Database &db = ctx.database();
        // The operator is looked up before the password is read, so an unknown code is refused
        // without prompting.
        const QVariantMap row = rowWith(ListOperators(db), QStringLiteral("code"), code, QStringLiteral("没有该操作员: %1"));
        const QString password = newPassword(args);
        // This is an exact comparison with the logged-in operator's code. Only in this branch does
        // the login password serve as the old password.
        if (code == ctx.operatorCode) {
            // His own password, as in "更改密码": the one he logged in with is the old one.
            if (Status s = ChangePassword(db, {code, env.password, password, password}); !s)
                return Refused(env, s.message());
        } else {
            // Another operator's, as on the operators page.
            if (Status s = CheckRightOf(QStringLiteral("operator edit")); !s)
                return Refused(env, s.message());
            // The "operator edit" right is checked just above. The stored row is then saved again
            // with setPassword, and the password and confirmation are set to the same value.
            OperatorInput in;
            in.id = row.value(QStringLiteral("id")).toInt();
            in.code = code;
            in.setPassword = true;
            in.password = in.confirmation = password;
            // The rights are copied from the stored row, so the save carries the operator's
            // current rights unchanged.
            for (const OperatorRightColumn &r : OperatorRightColumns())
                in.rights.insert(r.column, row.value(r.column).toBool());
            if (const Result<int> r = SaveOperator(db, in); !r)
                return Refused(env, r.message());
        }
        // has_password is taken from the new password being non-empty, not reread from the
        // database.
        env.print(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("has_password"), !password.isEmpty()}},
                  QStringLiteral("密码修改成功!"));
        return 0;
    });

} // namespace
} // namespace yx::cli
