// house add | house edit | house delete | house batch | house list | house order | house meter
#include "cli/cli.h"
#include "cli/lookups.h"
#include "cli/list_out.h"
#include "common/clock.h"
#include "common/money.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "property/house_batch.h"
#include "property/house_meters.h"
#include "property/houses.h"

namespace yx::cli {
namespace {

// A house type by name (or by id when no type has that name).
int typeIdOf(Database &db, const QString &text)
{
    // Blank text gives type id 0 without any lookup, and that 0 is passed on as is.
    if (text.trimmed().isEmpty())
        return 0;
    // A name match wins over a numeric reading. A type whose name is "3" is found by name before
    // id 3 is tried.
    if (const int id = HouseTypeIdByName(db, text))
        return id;
    bool isNumber = false;
    const int id = text.toInt(&isNumber);
    // Numeric text is used as an id only if a HouseType record with that id exists. Any other text
    // throws Refusal naming it.
    if (isNumber && BaseinfoRecordExists(db, Kind::HouseType, id))
        return id;
    throw Refusal(QStringLiteral("没有该房屋类型: %1").arg(text));
}

const bool addRegistered = RegisterCommand(
    QStringLiteral("house add"),
    QStringLiteral("house add NUMBER --type T --rent N [--building B] [--fee1 N] [--fee2 N] [--field1 N] [--field2 N]"
                   " [--cold-price N] [--elec-price N] [--area A] [--code INTERNAL] [--details TEXT]"),
    QStringLiteral("house add A栋#104 --type 一室一厅 --rent 1000 --cold-price 5 --elec-price 1"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({"type", "rent", "building", "fee1", "fee2", "field1", "field2", "cold-price", "elec-price", "area", "code", "details"});
        const QString number = args.positional(0, QStringLiteral("NUMBER"));
        // Both options are checked before any database lookup, so a missing one fails without
        // touching the data.
        if (!args.has(QStringLiteral("type")) || !args.has(QStringLiteral("rent")))
            throw UsageError(QStringLiteral("需要 --type 和 --rent"));
        Context &ctx = env.context();
        HouseInput in;
        in.number = number;
        // Without --building, the building is the text before the first '#' of the number. For
        // example, A栋#104 gives A栋. A number without '#' gives an empty building.
        in.building = args.value(QStringLiteral("building"), number.contains(u'#') ? number.section(u'#', 0, 0) : QString());
        in.typeId = typeIdOf(ctx.database(), args.value(QStringLiteral("type")));
        // Amounts are kept as text read through amountText. Converting and checking them is left
        // to SaveHouse.
        in.rent = args.amountText(QStringLiteral("rent"));
        in.fee1 = args.amountText(QStringLiteral("fee1"));
        in.fee2 = args.amountText(QStringLiteral("fee2"));
        in.field1 = args.amountText(QStringLiteral("field1"));
        in.field2 = args.amountText(QStringLiteral("field2"));
        in.coldPrice = args.amountText(QStringLiteral("cold-price"));
        in.elecPrice = args.amountText(QStringLiteral("elec-price"));
        // Area alone defaults to "0". Internal code and details take whatever args.value returns
        // for an absent option.
        in.area = args.value(QStringLiteral("area"), QStringLiteral("0"));
        in.internalCode = args.value(QStringLiteral("code"));
        in.details = args.value(QStringLiteral("details"));
        // SaveHouse returns the record id. The printed code is read back from the stored record,
        // so it shows what was saved rather than NUMBER as typed.
        auto r = SaveHouse(ctx, in);
        if (!r)
            return Refused(env, r.message());
        const QString code = HouseRecord(ctx.database(), r.value()).value(QStringLiteral("code")).toString();
        env.print(QJsonObject{{QStringLiteral("id"), r.value()}, {QStringLiteral("code"), code}},
                  QStringLiteral("房屋已保存: %1 (id %2)").arg(code).arg(r.value()));
        return 0;
    });

const bool batchRegistered = RegisterCommand(
    QStringLiteral("house batch"),
    QStringLiteral("house batch BUILDING ROOMS --type T --rent N [--deposit N] [--area A] [--orientation O] [--fee1 N] [--fee2 N]"
                   " [--field1..6 N] [--hot-price N] [--cold-price N] [--elec-price N] [--gas-price N] [--share-cold]"
                   " [--shared-amount N] [--reference-rent N]"),
    QStringLiteral("house batch A栋 101,102,103 --type 一室一厅 --rent 1000"), [](Env &env, const QStringList &words) {
        // share-cold is this command's only valueless option.
        Args args(words, {QStringLiteral("share-cold")});
        args.allowOnly({"type", "rent", "deposit", "area", "orientation", "fee1", "fee2", "field1", "field2", "field3", "field4", "field5",
                        "field6", "hot-price", "cold-price", "elec-price", "gas-price", "share-cold", "shared-amount", "reference-rent"});
        if (!args.has(QStringLiteral("type")) || !args.has(QStringLiteral("rent")))
            throw UsageError(QStringLiteral("需要 --type 和 --rent"));
        Context &ctx = env.context();
        BatchHouseInput in;
        // BUILDING and ROOMS are the two positionals. ROOMS is passed on as one text, such as
        // 101,102,103, and CreateHousesInBatch does any splitting.
        in.building = args.positional(0, QStringLiteral("BUILDING"));
        in.rooms = args.positional(1, QStringLiteral("ROOMS"));
        in.typeId = typeIdOf(ctx.database(), args.value(QStringLiteral("type")));
        in.rent = args.amountText(QStringLiteral("rent"));
        in.deposit = args.amountText(QStringLiteral("deposit"));
        in.area = args.value(QStringLiteral("area"), QStringLiteral("0"));
        in.orientation = args.value(QStringLiteral("orientation"));
        in.fee1 = args.amountText(QStringLiteral("fee1"));
        in.fee2 = args.amountText(QStringLiteral("fee2"));
        // Options field1 to field6 fill in.fields[0] to in.fields[5].
        for (int i = 0; i < 6; ++i)
            in.fields[i] = args.amountText(QStringLiteral("field%1").arg(i + 1));
        in.hotPrice = args.amountText(QStringLiteral("hot-price"));
        in.coldPrice = args.amountText(QStringLiteral("cold-price"));
        in.elecPrice = args.amountText(QStringLiteral("elec-price"));
        in.gasPrice = args.amountText(QStringLiteral("gas-price"));
        // This option only sets a boolean, which is false when the option is absent.
        in.shareColdWater = args.has(QStringLiteral("share-cold"));
        in.sharedAmount = args.amountText(QStringLiteral("shared-amount"));
        in.referenceRent = args.amountText(QStringLiteral("reference-rent"));
        auto r = CreateHousesInBatch(ctx, in);
        if (!r)
            return Refused(env, r.message());
        // The JSON lists the created and already-existing codes plus the empty-piece figure. The
        // text shows BatchClosingMessage followed by the created codes only.
        env.print(QJsonObject{{QStringLiteral("created"), QJsonArray::fromStringList(r->created)},
                              {QStringLiteral("existing"), QJsonArray::fromStringList(r->existing)},
                              {QStringLiteral("empty_pieces"), r->emptyPieces}},
                  BatchClosingMessage(r.value()) + QStringLiteral("\n增加: ") + r->created.join(QStringLiteral(", ")));
        return 0;
    });

const bool listRegistered = RegisterCommand(
    QStringLiteral("house list"), QStringLiteral("house list [--vacant|--due|--building B|--search TEXT] [--out FILE]"),
    QStringLiteral("house list --vacant --out 闲置房.xlsx"), [](Env &env, const QStringList &words) {
        // vacant and due are flags, while building and search carry a value.
        Args args(words, {QStringLiteral("vacant"), QStringLiteral("due")});
        args.allowOnly({"vacant", "due", "building", "search", "out"});
        CheckOutName(args);
        HouseQuery q;
        // Every given filter is counted so that more than one can be rejected. building and search
        // replace the whole query with filter and text, while vacant and due set only the filter.
        int chosen = 0;
        if (args.has(QStringLiteral("vacant"))) { q.filter = HouseFilter::Vacant; ++chosen; }
        if (args.has(QStringLiteral("due"))) { q.filter = HouseFilter::Due; ++chosen; }
        if (args.has(QStringLiteral("building"))) { q = {HouseFilter::Building, args.value(QStringLiteral("building"))}; ++chosen; }
        if (args.has(QStringLiteral("search"))) { q = {HouseFilter::Search, args.value(QStringLiteral("search"))}; ++chosen; }
        if (chosen > 1)
            throw UsageError(QStringLiteral("--vacant, --due, --building 和 --search 只能选一个"));
        Context &ctx = env.context();
        // The listing is evaluated against Clock::today(), and all rows are read into maps before
        // formatting.
        QList<QVariantMap> rows = ListHouses(ctx.database(), q, Clock::today()).readAll().toMaps();
        QStringList lines;
        for (QVariantMap &r : rows) {
            // expand10 is rewritten as a real bool in each row. This way the JSON, the text status
            // and the spreadsheet's Bool column all see true or false rather than the raw stored
            // value.
            r.insert(QStringLiteral("expand10"), r.value(QStringLiteral("expand10")).toBool());
            // Each house gives one tab-separated line: code, a status chosen from expand10, then
            // zkhname, expand5 and zjyxq as text, and yskye formatted by MoneyText.
            lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                         .arg(r.value(QStringLiteral("code")).toString(),
                              r.value(QStringLiteral("expand10")).toBool() ? QStringLiteral("已入住") : QStringLiteral("闲置"),
                              r.value(QStringLiteral("zkhname")).toString(), r.value(QStringLiteral("expand5")).toString(),
                              r.value(QStringLiteral("zjyxq")).toString(), MoneyText(r.value(QStringLiteral("yskye")).toDouble()));
        }
        // The record count is appended as the last text line, after all house lines.
        lines << QStringLiteral("记录数：%1").arg(rows.size());
        if (args.has(QStringLiteral("out"))) {
            using K = SheetCellKind;
            const Settings &s = ctx.settings;
            ListOut file(args.value(QStringLiteral("out")));
            // Several captions come from the settings rather than fixed text. Each pair names a
            // row key and its column heading, and the optional third entry gives the cell kind.
            file.add(QStringLiteral("房屋资料"),
                     {{QStringLiteral("expand7"), QStringLiteral("楼栋号")}, {QStringLiteral("code"), QStringLiteral("房号")},
                      {QStringLiteral("zkhname"), QStringLiteral("客户名称")}, {QStringLiteral("jzlx"), QStringLiteral("收费类型")},
                      {QStringLiteral("jfdate"), QStringLiteral("结算时间"), K::Int}, {QStringLiteral("expand4"), QStringLiteral("房屋押金"), K::Money},
                      {QStringLiteral("expand5"), QStringLiteral("每月租金"), K::Money}, {QStringLiteral("zjyxq"), QStringLiteral("租金有效期"), K::Date},
                      {QStringLiteral("yskye"), QStringLiteral("结余"), K::Money}, {QStringLiteral("fwlx"), QStringLiteral("房屋类型")},
                      {QStringLiteral("expand10"), QStringLiteral("已入住"), K::Bool}, {QStringLiteral("expand13"), s.field0, K::Money},
                      {QStringLiteral("expand14"), s.field01, K::Money}, {QStringLiteral("field1"), s.fieldNames[1], K::Money},
                      {QStringLiteral("field2"), s.fieldNames[2], K::Money}, {QStringLiteral("z2"), s.ls + QStringLiteral("单价"), K::Number},
                      {QStringLiteral("z3"), s.db + QStringLiteral("单价"), K::Number},
                      {QStringLiteral("expand20"), QStringLiteral("设备及其他详细说明")}},
                     rows);
            // A failed finish refuses the command before anything is printed.
            if (Status st = file.finish(); !st)
                return Refused(env, st.message());
        }
        env.print(ToJson(rows), lines.join(u'\n'));
        return 0;
    });

const bool orderRegistered = RegisterCommand(
    QStringLiteral("house order"), QStringLiteral("house order (HOUSE N | --clear)"), QStringLiteral("house order A栋#103 1"),
    [](Env &env, const QStringList &words) {
        // --clear is the only option. Without it, the command takes exactly a house and a number.
        Args args(words, {QStringLiteral("clear")});
        args.allowOnly({QStringLiteral("clear")});
        if (args.has(QStringLiteral("clear"))) {
            // "清除全部顺序序号": every house falls back to the database's order.
            args.atMostPositionals(0);
            if (Status s = ClearHouseOrder(env.context().database()); !s)
                return Refused(env, s.message());
            env.print(QJsonObject{{QStringLiteral("bm_id"), 9999}}, QStringLiteral("序号清除成功！"));
            return 0;
        }
        // Extra positionals beyond HOUSE and N are rejected.
        args.atMostPositionals(2);
        const QString code = args.positional(0, QStringLiteral("HOUSE"));
        // N may be any int, negatives included. Only non-integer or out-of-range text fails
        // WholeValue.
        const int order = WholeValue(QStringLiteral("N"), args.positional(1, QStringLiteral("N")), std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max());
        Context &ctx = env.context();
        if (Status s = SetHouseOrder(ctx.database(), HouseIdOf(ctx.database(), code), order); !s)
            return Refused(env, s.message());
        env.print(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("bm_id"), order}}, QStringLiteral("新序号保存成功！"));
        return 0;
    });

// What edit and delete print of a house.
QVariantMap houseColumns(Database &db, int id)
{
    // Columns selects these keys from the house record, and both edit and delete print them.
    return Columns(HouseRecord(db, id), {"id", "code", "expand7", "expand23", "fwlx", "expand5", "expand13", "expand14", "field1",
                                         "field2", "z2", "z3", "expand1", "dxze", "expand20", "expand10", "bm_id"});
}

const bool editRegistered = RegisterCommand(
    QStringLiteral("house edit"),
    QStringLiteral("house edit HOUSE [--number NEW] [--building B] [--type T] [--rent N] [--fee1 N] [--fee2 N] [--field1 N] [--field2 N]"
                   " [--cold-price N] [--elec-price N] [--area A] [--code INTERNAL] [--details TEXT]"),
    QStringLiteral("house edit A栋#101 --number A栋#201 --rent 1100"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({"number", "building", "type", "rent", "fee1", "fee2", "field1", "field2", "cold-price", "elec-price", "area",
                        "code", "details"});
        // Only the current house code is positional. The new code is passed through --number.
        args.atMostPositionals(1);
        const QString code = args.positional(0, QStringLiteral("HOUSE"));
        Context &ctx = env.context();
        Database &db = ctx.database();
        const int id = HouseIdOf(db, code);
        // The input as the houses screen fills it from the record; the
        // options are the fields changed.
        HouseInput in = HouseInputFromRecord(HouseRecord(db, id));
        // The old code is kept before any option changes the input. It is printed as old_code and
        // used to choose the message.
        const QString oldCode = in.number;
        // A new building alone resets the number to RoomNumber(oldCode), so the house keeps its
        // room number under the new building.
        if (args.has(QStringLiteral("building"))) {
            in.building = args.value(QStringLiteral("building"));
            // A house moved to another building keeps its room number.
            in.number = RoomNumber(oldCode);
        }
        // --number is applied after the building step, so it wins. With both --building B and
        // --number X, the number is X.
        in.number = args.value(QStringLiteral("number"), in.number);
        if (args.has(QStringLiteral("type")))
            in.typeId = typeIdOf(db, args.value(QStringLiteral("type")));
        // Amount options change their field only when given, because amountText takes no default.
        // A field whose option is absent keeps the record's value.
        const std::pair<const char *, QString *> amounts[] = {
            {"rent", &in.rent},     {"fee1", &in.fee1},         {"fee2", &in.fee2},           {"field1", &in.field1},
            {"field2", &in.field2}, {"cold-price", &in.coldPrice}, {"elec-price", &in.elecPrice}};
        for (const auto &[option, field] : amounts)
            if (args.has(QString::fromLatin1(option)))
                *field = args.amountText(QString::fromLatin1(option));
        // Text options use the current field as the default of args.value, so absent options keep
        // the record's value.
        const std::pair<const char *, QString *> texts[] = {{"area", &in.area}, {"code", &in.internalCode}, {"details", &in.details}};
        for (const auto &[option, field] : texts)
            *field = args.value(QString::fromLatin1(option), *field);
        auto r = SaveHouse(ctx, in);
        if (!r)
            return Refused(env, r.message());
        // The printed row is read back after saving, keyed by the id SaveHouse returned, with the
        // pre-edit code added as old_code.
        QVariantMap row = houseColumns(db, r.value());
        const QString newCode = row.value(QStringLiteral("code")).toString();
        row.insert(QStringLiteral("old_code"), oldCode);
        // A changed code gets a longer message that also notes the linked records are renumbered;
        // otherwise only the code is shown.
        env.print(ToJson(row), newCode == oldCode ? QStringLiteral("房屋已保存: %1").arg(newCode)
                                                  : QStringLiteral("房屋已保存: %1 -> %2 (账单、入住、退房记录随之改号)").arg(oldCode, newCode));
        return 0;
    });

const bool deleteRegistered = RegisterCommand(
    QStringLiteral("house delete"), QStringLiteral("house delete HOUSE"), QStringLiteral("house delete A栋#104"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        args.atMostPositionals(1);
        const QString code = args.positional(0, QStringLiteral("HOUSE"));
        Database &db = env.context().database();
        const int id = HouseIdOf(db, code);
        // The row is captured before DeleteHouse runs, so its columns can still be printed after
        // the record is gone. Removed receives the delete's status, that row and the message.
        const QVariantMap row = houseColumns(db, id);
        return Removed(env, DeleteHouse(db, id), row, QStringLiteral("已删除房屋 ") + code.trimmed());
    });


// The meter addresses of a house: the options given are set (an empty value
// removes that meter), the others stay; without options they are shown.
const bool meterRegistered = RegisterCommand(
    QStringLiteral("house meter"), QStringLiteral("house meter HOUSE [--elec ADDRESS] [--cold ADDRESS] [--hot ADDRESS] [--gas ADDRESS]"),
    QStringLiteral("house meter A栋#101 --elec 000012345678"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        // These options are matched by index with AllMeterKinds(), so their order must follow that
        // list's order.
        const QStringList options = {QStringLiteral("cold"), QStringLiteral("elec"), QStringLiteral("hot"), QStringLiteral("gas")};
        args.allowOnly(options);
        const QString code = args.positional(0, QStringLiteral("HOUSE"));
        Context &ctx = env.context();
        const int id = HouseIdOf(ctx.database(), code);
        HouseMeterAddresses meters = HouseMeters(ctx.database(), id);
        const QList<MeterKind> kinds = AllMeterKinds();
        bool changed = false;
        // Each given option overwrites only its own meter address. Meters without an option keep
        // the stored value.
        for (int i = 0; i < options.size(); ++i)
            if (args.has(options[i])) {
                meters.of(kinds[i]) = args.value(options[i]).trimmed();
                changed = true;
            }
        // A save happens only when some option was given. The addresses are then read back, so the
        // display shows what was stored.
        if (changed) {
            if (Status s = SaveHouseMeters(ctx, id, meters); !s)
                return Refused(env, s.message());
            meters = HouseMeters(ctx.database(), id);
        }
        QJsonObject json{{QStringLiteral("code"), code}};
        QStringList lines{code};
        for (int i = 0; i < options.size(); ++i) {
            const QString a = meters.of(kinds[i]);
            // An empty address is shown as JSON null and as "-" in the text.
            json.insert(options[i], a.isEmpty() ? QJsonValue() : QJsonValue(a));
            lines << QStringLiteral("  %1: %2").arg(options[i], a.isEmpty() ? QStringLiteral("-") : a);
        }
        env.print(json, lines.join(u'\n'));
        return 0;
    });

} // namespace
} // namespace yx::cli
