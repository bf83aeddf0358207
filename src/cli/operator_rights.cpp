// The operator check of --operator/--password: the login rule of the desktop
// program, and the rights of its buttons applied to the commands behind them.
#include "app/login.h"
#include "cli/cli.h"

namespace yx::cli {
namespace {

struct CommandRight {
    const char *command;
    bool OperatorRights::*right;
    const char *caption;
};

// Each command needs the right of the button through which the desktop
// program reaches the same work. Lists, the home page counters and prints
// need none, as the home page and the query screen need none.
const CommandRight kRights[] = {
    {"operator add", &OperatorRights::jcsz, "基础设置"},
    {"house-type add", &OperatorRights::jcsz, "基础设置"},
    {"backup", &OperatorRights::jcsz, "基础设置"},
    {"restore", &OperatorRights::jcsz, "基础设置"},
    {"import-legacy", &OperatorRights::jcsz, "基础设置"},
    {"check", &OperatorRights::jcsz, "基础设置"},
    {"demo", &OperatorRights::jcsz, "基础设置"},
    {"building add", &OperatorRights::fwld, "房屋楼栋"},
    {"house batch", &OperatorRights::fwld, "房屋楼栋"},
    {"house add", &OperatorRights::fwxx, "房屋信息"},
    {"house order", &OperatorRights::fwxx, "房屋信息"},
    {"house meter", &OperatorRights::fwxx, "房屋信息"},
    {"checkin", &OperatorRights::fwxx, "房屋信息"},
    {"checkout", &OperatorRights::fwxx, "房屋信息"},
    {"room-change", &OperatorRights::fwxx, "房屋信息"},
    {"extend", &OperatorRights::fwxx, "房屋信息"},
    {"tenant add", &OperatorRights::khzl, "客户资料"},
    {"tenant import", &OperatorRights::khzl, "客户资料"},
    {"tenant read-card", &OperatorRights::khzl, "客户资料"},
    {"tenant photo", &OperatorRights::khzl, "客户资料"},
    {"read", &OperatorRights::mycb, "每月抄表"},
    {"readings import", &OperatorRights::mycb, "每月抄表"},
    {"readings poll", &OperatorRights::mycb, "每月抄表"},
    {"pay", &OperatorRights::zhjq, "租户交钱"},
    {"pay-batch", &OperatorRights::zhjq, "租户交钱"},
    {"ledger", &OperatorRights::cwlsz, "财务流水帐"},
    {"overview", &OperatorRights::cwlsz, "财务流水帐"},
    {"bill edit", &OperatorRights::sfjz, "收费纠正"},
    {"bill delete", &OperatorRights::sfjz, "收费纠正"},
    {"force", &OperatorRights::sfjz, "收费纠正"},
    {"sms notices", &OperatorRights::dxpt, "短信平台"},
    {"sms greetings", &OperatorRights::dxpt, "短信平台"},
    {"expense add", &OperatorRights::qtzc, "其他支出"},
    {"building edit", &OperatorRights::fwld, "房屋楼栋"},
    {"building delete", &OperatorRights::fwld, "房屋楼栋"},
    {"house-type edit", &OperatorRights::jcsz, "基础设置"},
    {"house-type delete", &OperatorRights::jcsz, "基础设置"},
    {"expense-type add", &OperatorRights::jcsz, "基础设置"},
    {"expense-type edit", &OperatorRights::jcsz, "基础设置"},
    {"expense-type delete", &OperatorRights::jcsz, "基础设置"},
    {"expense edit", &OperatorRights::qtzc, "其他支出"},
    {"expense delete", &OperatorRights::qtzc, "其他支出"},
    {"operator edit", &OperatorRights::jcsz, "基础设置"},
    {"operator delete", &OperatorRights::jcsz, "基础设置"},
    {"settings set", &OperatorRights::jcsz, "基础设置"},
    {"house edit", &OperatorRights::fwxx, "房屋信息"},
    {"house delete", &OperatorRights::fwxx, "房屋信息"},
    {"tenant change", &OperatorRights::fwxx, "房屋信息"},
    {"tenant edit", &OperatorRights::khzl, "客户资料"},
    {"tenant delete", &OperatorRights::khzl, "客户资料"},
    {"tenant history delete", &OperatorRights::khzl, "客户资料"},
    {"checkin-correction edit", &OperatorRights::sfjz, "收费纠正"},
    {"checkin-correction delete", &OperatorRights::sfjz, "收费纠正"},
    {"checkout-correction edit", &OperatorRights::sfjz, "收费纠正"},
    {"checkout-correction delete", &OperatorRights::sfjz, "收费纠正"},
    {"checkout-correction readings", &OperatorRights::sfjz, "收费纠正"},
    {"sms history clear", &OperatorRights::dxpt, "短信平台"},
};

// The rights of the operator who logged in for this run; all of them when
// the books hold no operator record.
OperatorRights &loggedInRights()
{
    static OperatorRights rights;
    return rights;
}

} // namespace

QString RightOfCommand(const QString &command)
{
    for (const CommandRight &r : kRights)
        if (command == QLatin1String(r.command))
            return QString::fromUtf8(r.caption);
    return {};
}

namespace {

Status checkRight(const OperatorRights &rights, const QString &command)
{
    for (const CommandRight &r : kRights)
        if (command == QLatin1String(r.command) && !(rights.*r.right))
            return Status::refused(QStringLiteral("当前操作员没有[%1]的权限!").arg(QString::fromUtf8(r.caption)));
    return done();
}

const bool loginCheckInstalled = [] {
    SetLoginCheck([](Context &ctx, const QString &code, const QString &password, const QString &command) -> Status {
        auto r = LoginOperator(ctx, code, password, true);
        if (!r)
            return Status::refused(r.message());
        // Books without any operator record let anyone in with every right.
        loggedInRights() = r->checked ? r->rights : OperatorRights{};
        return checkRight(loggedInRights(), command);
    });
    return true;
}();

} // namespace

Status CheckRightOf(const QString &command) { return checkRight(loggedInRights(), command); }

} // namespace yx::cli
