// building add, house-type add, expense add, operator add
#include "cli/cli.h"
#include "common/clock.h"
#include "common/money.h"
#include "records/buildings.h"
#include "records/expenses.h"
#include "records/house_types.h"
#include "records/operators.h"

namespace yx::cli {
namespace {

void exactPositionals(const Args &args, int n)
{
    if (args.positionalCount() > n)
        throw UsageError(QStringLiteral("多余的参数: %1").arg(args.positionals().mid(n).join(u' ')));
}

// Prints the id of the created record, or the refusal.
int created(Env &env, const Result<int> &r, const QString &what)
{
    if (!r)
        return Refused(env, r.message());
    env.print(QJsonObject{{QStringLiteral("id"), r.value()}}, what + QStringLiteral(" (id %1)").arg(r.value()));
    return 0;
}

const bool buildingRegistered = RegisterCommand(
    QStringLiteral("building add"), QStringLiteral("building add NUMBER ADDRESS [--rental 房屋出租|商铺出租] [--type 住宅|…]"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("rental"), QStringLiteral("type")});
        exactPositionals(args, 2);
        BuildingInput in;
        in.number = args.positional(0, QStringLiteral("NUMBER"));
        in.address = args.positional(1, QStringLiteral("ADDRESS"));
        in.rentalType = args.value(QStringLiteral("rental"), in.rentalType);
        in.houseType = args.value(QStringLiteral("type"), in.houseType);
        if (!BuildingRentalTypes().contains(in.rentalType))
            throw UsageError(QStringLiteral("--rental 只能是: %1").arg(BuildingRentalTypes().join(u'、')));
        if (!BuildingHouseTypes().contains(in.houseType))
            throw UsageError(QStringLiteral("--type 只能是: %1").arg(BuildingHouseTypes().join(u'、')));
        return created(env, SaveBuilding(env.context().database(), in),
                       QStringLiteral("已新增楼栋 ") + in.number.trimmed());
    });

const bool houseTypeRegistered = RegisterCommand(
    QStringLiteral("house-type add"), QStringLiteral("house-type add NAME"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        exactPositionals(args, 1);
        const QString name = args.positional(0, QStringLiteral("NAME"));
        return created(env, SaveHouseType(env.context().database(), 0, name),
                       QStringLiteral("已新增房屋类型 ") + name.trimmed());
    });

const bool expenseRegistered = RegisterCommand(
    QStringLiteral("expense add"),
    QStringLiteral("expense add TITLE --type T --amount N [--date D] [--payee P] [--details TEXT]"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("type"), QStringLiteral("amount"), QStringLiteral("date"), QStringLiteral("payee"),
                        QStringLiteral("details")});
        exactPositionals(args, 1);
        if (!args.has(QStringLiteral("amount")))
            throw UsageError(QStringLiteral("缺少选项 --amount"));
        Context &ctx = env.context();
        ExpenseInput in;
        in.title = args.positional(0, QStringLiteral("TITLE"));
        const QString type = args.value(QStringLiteral("type"));
        in.typeId = FindExpenseType(ctx.database(), type);
        if (!type.trimmed().isEmpty() && in.typeId == 0)
            return Refused(env, QStringLiteral("没有该支出类型: %1").arg(type));
        in.amount = args.number(QStringLiteral("amount"), 0);
        in.date = args.date(QStringLiteral("date"), Clock::today());
        in.payee = args.value(QStringLiteral("payee"), ctx.operatorName);
        in.details = args.value(QStringLiteral("details"));
        return created(env, SaveExpense(ctx.database(), in),
                       QStringLiteral("已登记支出 ") + in.title.trimmed() + u' ' + MoneyText(in.amount) + QStringLiteral("元"));
    });

const bool operatorRegistered = RegisterCommand(
    QStringLiteral("operator add"), QStringLiteral("operator add CODE [--password PW]"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("password")});
        exactPositionals(args, 1);
        OperatorInput in;
        in.code = args.positional(0, QStringLiteral("CODE"));
        in.setPassword = true;
        in.password = args.value(QStringLiteral("password"));
        in.confirmation = in.password;
        return created(env, SaveOperator(env.context().database(), in),
                       QStringLiteral("已新增操作员 ") + in.code.trimmed());
    });

} // namespace
} // namespace yx::cli
