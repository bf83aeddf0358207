// house add | house batch | house list | house order
#include "cli/cli.h"
#include "common/clock.h"
#include "common/money.h"
#include "property/house_batch.h"
#include "property/houses.h"

namespace yx::cli {
namespace {

// A house type by name (or by id when no type has that name).
int typeIdOf(Database &db, const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    if (const int id = HouseTypeIdByName(db, text))
        return id;
    bool isNumber = false;
    const int id = text.toInt(&isNumber);
    if (isNumber && db.hasRows(QStringLiteral("select 1 from baseinfo where flag=13 and id=?"), {id}))
        return id;
    throw Refusal(QStringLiteral("没有该房屋类型: %1").arg(text));
}

int houseIdOf(Database &db, const QString &code)
{
    const int id = HouseIdByCode(db, code);
    if (!id)
        throw Refusal(QStringLiteral("没有该房号: %1").arg(code));
    return id;
}

const bool addRegistered = RegisterCommand(
    QStringLiteral("house add"),
    QStringLiteral("house add NUMBER --type T --rent N [--building B] [--fee1 N] [--fee2 N] [--field1 N] [--field2 N]"
                   " [--cold-price N] [--elec-price N] [--area A] [--code INTERNAL] [--details TEXT]"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({"type", "rent", "building", "fee1", "fee2", "field1", "field2", "cold-price", "elec-price", "area", "code", "details"});
        const QString number = args.positional(0, QStringLiteral("NUMBER"));
        if (!args.has(QStringLiteral("type")) || !args.has(QStringLiteral("rent")))
            throw UsageError(QStringLiteral("需要 --type 和 --rent"));
        Context &ctx = env.context();
        HouseInput in;
        in.number = number;
        in.building = args.value(QStringLiteral("building"), number.contains(u'#') ? number.section(u'#', 0, 0) : QString());
        in.typeId = typeIdOf(ctx.database(), args.value(QStringLiteral("type")));
        in.rent = args.value(QStringLiteral("rent"));
        in.fee1 = args.value(QStringLiteral("fee1"));
        in.fee2 = args.value(QStringLiteral("fee2"));
        in.field1 = args.value(QStringLiteral("field1"));
        in.field2 = args.value(QStringLiteral("field2"));
        in.coldPrice = args.value(QStringLiteral("cold-price"));
        in.elecPrice = args.value(QStringLiteral("elec-price"));
        in.area = args.value(QStringLiteral("area"), QStringLiteral("0"));
        in.internalCode = args.value(QStringLiteral("code"));
        in.details = args.value(QStringLiteral("details"));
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
    [](Env &env, const QStringList &words) {
        Args args(words, {QStringLiteral("share-cold")});
        args.allowOnly({"type", "rent", "deposit", "area", "orientation", "fee1", "fee2", "field1", "field2", "field3", "field4", "field5",
                        "field6", "hot-price", "cold-price", "elec-price", "gas-price", "share-cold", "shared-amount", "reference-rent"});
        if (!args.has(QStringLiteral("type")) || !args.has(QStringLiteral("rent")))
            throw UsageError(QStringLiteral("需要 --type 和 --rent"));
        Context &ctx = env.context();
        BatchHouseInput in;
        in.building = args.positional(0, QStringLiteral("BUILDING"));
        in.rooms = args.positional(1, QStringLiteral("ROOMS"));
        in.typeId = typeIdOf(ctx.database(), args.value(QStringLiteral("type")));
        in.rent = args.value(QStringLiteral("rent"));
        in.deposit = args.value(QStringLiteral("deposit"));
        in.area = args.value(QStringLiteral("area"), QStringLiteral("0"));
        in.orientation = args.value(QStringLiteral("orientation"));
        in.fee1 = args.value(QStringLiteral("fee1"));
        in.fee2 = args.value(QStringLiteral("fee2"));
        for (int i = 0; i < 6; ++i)
            in.fields[i] = args.value(QStringLiteral("field%1").arg(i + 1));
        in.hotPrice = args.value(QStringLiteral("hot-price"));
        in.coldPrice = args.value(QStringLiteral("cold-price"));
        in.elecPrice = args.value(QStringLiteral("elec-price"));
        in.gasPrice = args.value(QStringLiteral("gas-price"));
        in.shareColdWater = args.has(QStringLiteral("share-cold"));
        in.sharedAmount = args.value(QStringLiteral("shared-amount"));
        in.referenceRent = args.value(QStringLiteral("reference-rent"));
        auto r = CreateHousesInBatch(ctx, in);
        if (!r)
            return Refused(env, r.message());
        env.print(QJsonObject{{QStringLiteral("created"), QJsonArray::fromStringList(r->created)},
                              {QStringLiteral("existing"), QJsonArray::fromStringList(r->existing)},
                              {QStringLiteral("empty_pieces"), r->emptyPieces}},
                  BatchClosingMessage(r.value()) + QStringLiteral("\n增加: ") + r->created.join(QStringLiteral(", ")));
        return 0;
    });

const bool listRegistered = RegisterCommand(
    QStringLiteral("house list"), QStringLiteral("house list [--vacant|--due|--building B|--search TEXT]"),
    [](Env &env, const QStringList &words) {
        Args args(words, {QStringLiteral("vacant"), QStringLiteral("due")});
        args.allowOnly({"vacant", "due", "building", "search"});
        HouseQuery q;
        int chosen = 0;
        if (args.has(QStringLiteral("vacant"))) { q.filter = HouseFilter::Vacant; ++chosen; }
        if (args.has(QStringLiteral("due"))) { q.filter = HouseFilter::Due; ++chosen; }
        if (args.has(QStringLiteral("building"))) { q = {HouseFilter::Building, args.value(QStringLiteral("building"))}; ++chosen; }
        if (args.has(QStringLiteral("search"))) { q = {HouseFilter::Search, args.value(QStringLiteral("search"))}; ++chosen; }
        if (chosen > 1)
            throw UsageError(QStringLiteral("--vacant, --due, --building 和 --search 只能选一个"));
        Context &ctx = env.context();
        QList<QVariantMap> rows = ListHouses(ctx.database(), q, Clock::today());
        QStringList lines;
        for (QVariantMap &r : rows) {
            r.insert(QStringLiteral("expand10"), r.value(QStringLiteral("expand10")).toBool());
            lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                         .arg(r.value(QStringLiteral("code")).toString(),
                              r.value(QStringLiteral("expand10")).toBool() ? QStringLiteral("已入住") : QStringLiteral("闲置"),
                              r.value(QStringLiteral("zkhname")).toString(), r.value(QStringLiteral("expand5")).toString(),
                              r.value(QStringLiteral("zjyxq")).toString(), MoneyText(r.value(QStringLiteral("yskye")).toDouble()));
        }
        lines << QStringLiteral("记录数：%1").arg(rows.size());
        env.print(ToJson(rows), lines.join(u'\n'));
        return 0;
    });

const bool orderRegistered = RegisterCommand(
    QStringLiteral("house order"), QStringLiteral("house order HOUSE N"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        const QString code = args.positional(0, QStringLiteral("HOUSE"));
        bool ok = false;
        const int order = args.positional(1, QStringLiteral("N")).toInt(&ok);
        if (!ok)
            throw Refusal(QStringLiteral("N: 输入不正确,请输入数值型!"));
        Context &ctx = env.context();
        if (Status s = SetHouseOrder(ctx.database(), houseIdOf(ctx.database(), code), order); !s)
            return Refused(env, s.message());
        env.print(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("bm_id"), order}}, QStringLiteral("新序号保存成功！"));
        return 0;
    });

} // namespace
} // namespace yx::cli
