#include "app/demo.h"

#include "app/dashboard_refresh.h"
#include "billing/cycles.h"
#include "billing/overdue.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/checks.h"
#include "meters/fee_collection.h"
#include "meters/meter_reading.h"
#include "property/house_batch.h"
#include "records/buildings.h"
#include "records/expenses.h"
#include "records/house_types.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/corrections.h"
#include "tenancy/room_change.h"
#include "tenants/id_number.h"
#include "tenants/tenants.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace yx {

namespace {

// ---- the people and places of the demo -------------------------------------

QStringList words(const QString &spaced) { return spaced.split(u' ', Qt::SkipEmptyParts); }

const QStringList &surnames()
{
    static const QStringList s = words(QStringLiteral(
        "王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 冯 邓 曹 彭 曾 肖 田 董 袁 潘 于 蒋 蔡"
        " 余 杜 叶 程 苏 魏 吕 丁 任 沈 姚 卢 姜 崔 钟 谭 陆 汪 范 金 石 廖 贾 夏 韦 付 方 白 邹 孟 熊 秦 邱 江 尹 薛 闫 段 雷"
        " 侯 龙 史 陶 黎 贺 顾 毛 郝 龚 邵 万 钱 严 武 戴 莫 孔 向 汤 欧阳 司马 上官"));
    return s;
}

const QStringList &menNames()
{
    static const QStringList s = words(QStringLiteral(
        "伟 强 磊 军 洋 勇 杰 涛 明 超 刚 平 辉 鹏 华 飞 鑫 波 斌 宇 浩 凯 健 俊 帆 帅 旭 宁 龙 林 峰 建华 建国 建军 志强 志明"
        " 海涛 海峰 文博 子豪 浩然 俊杰 宇轩 明辉 国强 国庆 晓东 晓峰 振华 永刚 德明 立新 红军 卫东 家豪 天宇 博文 思远 一鸣"));
    return s;
}

const QStringList &womenNames()
{
    static const QStringList s = words(QStringLiteral(
        "芳 娜 敏 静 丽 艳 娟 霞 燕 玲 婷 雪 琳 慧 莹 倩 洁 颖 琴 红 梅 丹 萍 兰 秀英 桂英 秀兰 玉兰 桂兰 丽娟 海燕 晓红"
        " 晓燕 春梅 雅婷 欣怡 梓涵 诗涵 思琪 佳怡 雨欣 可馨 子怡 心怡 静怡 梦琪 淑珍 美玲 丽华 翠花 玉梅 金凤 凤英 秀珍"));
    return s;
}

// County area codes the region table knows: where tenants come from.
const QStringList &areaCodes()
{
    static const QStringList s = words(QStringLiteral(
        "130102 140105 210102 230102 320583 330106 340104 341203 341221 341226 350102 350582 360102 360722 360730 370102"
        " 370203 410105 411302 411321 411523 411526 420102 420116 421121 430102 430721 430722 440106 440304 441302 441900"
        " 442000 445281 460105 500101 500229 510104 511321 511322 511623 512021 520121 530102 610113 621102 640104"));
    return s;
}

const QStringList &phonePrefixes()
{
    static const QStringList s = words(QStringLiteral(
        "130 131 132 133 134 135 136 137 138 139 150 151 152 153 155 156 157 158 159 166 176 177 178 180 181 182 183 184"
        " 185 186 187 188 189 191 198 199"));
    return s;
}

const QStringList &employers()
{
    static const QStringList s = words(QStringLiteral(
        "个体经营 自由职业 顺达物流 华兴电子厂 金穗餐饮 新城建筑公司 安居家政 宏达汽修 明珠超市 蓝天快递 仁爱医院 育才中学"
        " 恒通科技 鑫源服装厂 美佳美发 四季酒店 宏图广告 佳和物业"));
    return s;
}

const QStringList &streets()
{
    static const QStringList s = words(QStringLiteral(
        "幸福路 建设路 人民路 解放路 和平街 光明街 朝阳路 中山路 文化路 新华路 长江路 黄河路 青年路 民主路 友谊路 团结街"));
    return s;
}

// ---- what the demo is made of ----------------------------------------------

struct HouseKind {
    QString name;
    int rent;                   // monthly rent before the building's factor
    int areaFrom, areaTo;       // square metres
    int managementFee;          // 管理费 (field1)
    int weight;                 // share of the floors built this way
};

const std::vector<HouseKind> &houseKinds()
{
    static const std::vector<HouseKind> k = {
        {QStringLiteral("单间"), 700, 16, 25, 20, 25},
        {QStringLiteral("一室一厅"), 1200, 35, 50, 30, 35},
        {QStringLiteral("两室一厅"), 1900, 60, 85, 40, 30},
        {QStringLiteral("三室一厅"), 2800, 90, 125, 60, 10},
    };
    return k;
}

struct ExpenseKind {
    QString type;
    QStringList titles;
    QString payee;
    int from, to;               // amount range in yuan
};

const std::vector<ExpenseKind> &expenseKinds()
{
    static const std::vector<ExpenseKind> k = {
        {QStringLiteral("维修费"), words(QStringLiteral("更换水龙头 疏通下水道 更换门锁 维修热水器 更换灯具 维修空调 粉刷墙面")),
         QStringLiteral("李师傅维修部"), 50, 1500},
        {QStringLiteral("保洁费"), words(QStringLiteral("楼道保洁 退房保洁 外墙清洗")), QStringLiteral("安居家政"), 100, 800},
        {QStringLiteral("公共水电"), words(QStringLiteral("楼道照明电费 公共区域水费 电梯电费")), QStringLiteral("供电所"), 200, 2000},
        {QStringLiteral("物业管理"), words(QStringLiteral("门卫工资 垃圾清运 消防器材检查")), QStringLiteral("佳和物业"), 300, 3000},
        {QStringLiteral("办公用品"), words(QStringLiteral("收据本 打印纸 墨盒 文件夹")), QStringLiteral("明珠超市"), 20, 300},
    };
    return k;
}

// Payment cycles and how many tenancies choose each (per thousand).
const std::vector<std::pair<QString, int>> &cycleShares()
{
    static const std::vector<std::pair<QString, int>> c = {
        {Cycle::Monthly, 900}, {Cycle::Bimonthly, 20}, {Cycle::Quarterly, 50}, {Cycle::HalfYearly, 20}, {Cycle::Yearly, 10},
    };
    return c;
}

constexpr int kFloors = 6;
constexpr int kRoomsPerFloor = 10;
constexpr int kHousesPerBuilding = kFloors * kRoomsPerFloor;

// How a tenant tends to pay: the chance (per hundred) of each way of paying
// and of each delay.
struct PayerHabit {
    int partial, ahead;         // the rest pays in full
    int slow, late;             // the rest pays within three days
};

const PayerHabit kHabits[] = {
    {2, 3, 13, 2},      // reliable
    {8, 4, 35, 10},     // ordinary
    {25, 0, 40, 40},    // poor
};

// ---- random choices ----------------------------------------------------------

class Dice {
public:
    explicit Dice(quint32 seed) : m_gen(seed) {}
    // lo .. hi, both included.
    int between(int lo, int hi) { return lo + int(m_gen.bounded(quint32(hi - lo + 1))); }
    bool percent(int p) { return between(1, 100) <= p; }
    bool perMille(int p) { return between(1, 1000) <= p; }
    template <typename List>
    const auto &pick(const List &list) { return list[between(0, int(list.size()) - 1)]; }

private:
    QRandomGenerator m_gen;
};

// ---- the state of a house as the simulation keeps it --------------------------

struct House {
    int id = 0;
    QString code;
    double rent = 0;
    double cold = 0, elec = 0;      // the meters as last recorded
    int coldPerMonth = 0, elecPerMonth = 0;

    bool let = false;
    QDate letOn;                    // vacant: the day a new tenant moves in (null: none planned)

    // Let: the tenant and the rhythm of his bills.
    int habit = 0;
    QDate paidUntil;                // the house's rent-paid-until date
    double balance = 0;             // the house's carried balance
    QDate contractEnd;
    QDate lastRead;                 // when the meters were last recorded
    QDate readOn;                   // next reading, once no bill is open
    int openBill = 0;               // the unpaid bill
    QDate payOn;
    std::optional<QString> payAmount;   // none: the amount due
    QDate leaveOn, extendOn, decideOn;
};

class DemoRun {
public:
    DemoRun(Context &ctx, const DemoOptions &options)
        : m_ctx(ctx), m_db(ctx.database()), m_options(options), m_dice(options.seed)
    {
    }

    DemoSummary run();

private:
    // Inside the day being simulated: a refused operation stops the run
    // with what it was doing.
    template <typename T>
    T must(Result<T> r, const QString &what)
    {
        if (!r)
            throw Refusal(QStringLiteral("演示数据生成在 %1 %2 时被拒绝: %3").arg(DateText(m_today), what, r.message()));
        return std::move(r.value());
    }
    void must(const Status &s, const QString &what) { must<Done>(s, what); }

    void setUp();
    void createHouses(const QList<int> &typeIds);
    void simulateDay();
    void planDecision(House &h);
    void decide(House &h);
    void checkIn(House &h);
    void readMeters(House &h);
    void pay(House &h);
    void settleOpenBill(House &h);
    void checkOut(House &h);
    void changeRoom(House &from);
    void extend(House &h);
    void bookExpenses();
    int newTenant();
    void scheduleReading(House &h);
    int usage(int perMonth, const QDate &since) const;
    void reportProgress(int monthsDone, const QDate &lastDay);

    Context &m_ctx;
    Database &m_db;
    DemoOptions m_options;
    Dice m_dice;
    QDate m_today;
    QDate m_lastDay;
    std::vector<House> m_houses;
    QList<int> m_expenseTypes;
    DemoCounts m_counts;
    int m_expensesPerMilleDay = 0;      // expected expenses per thousand days
};

// ---- setting up -------------------------------------------------------------

void DemoRun::setUp()
{
    QList<int> typeIds;
    for (const HouseKind &k : houseKinds())
        typeIds << must(SaveHouseType(m_db, 0, k.name), k.name);
    for (const ExpenseKind &k : expenseKinds())
        m_expenseTypes << must(SaveExpenseType(m_db, 0, k.type), k.type);
    createHouses(typeIds);
}

void DemoRun::createHouses(const QList<int> &typeIds)
{
    const int buildings = (m_options.houses + kHousesPerBuilding - 1) / kHousesPerBuilding;
    const int width = std::max(2, int(QString::number(buildings).size()));
    int left = m_options.houses;
    for (int b = 1; b <= buildings; ++b) {
        BuildingInput building;
        building.number = QStringLiteral("%1").arg(b, width, 10, QChar(u'0'));
        building.address = m_dice.pick(streets()) + QStringLiteral("%1号").arg(m_dice.between(1, 300));
        building.houseType = m_dice.percent(80) ? QStringLiteral("住宅") : QStringLiteral("宿舍");
        must(SaveBuilding(m_db, building), QStringLiteral("楼栋 ") + building.number);
        ++m_counts.buildings;

        // What the whole building shares: its standing, deposit rule, fees and prices.
        const double factor = m_dice.between(85, 125) / 100.0;
        const int depositMonths = m_dice.percent(70) ? 1 : 2;
        const int tvFee = m_dice.percent(40) ? 20 : 0;
        const int cleaningFee = m_dice.percent(50) ? 10 : 15;
        const QString coldPrice = AmountText(m_dice.between(7, 10) / 2.0);
        const QString elecPrice = AmountText(m_dice.between(6, 10) / 10.0);
        for (int floor = 1; floor <= kFloors && left > 0; ++floor) {
            int kindIndex = 0;
            for (int roll = m_dice.between(1, 100); roll > houseKinds()[kindIndex].weight; ++kindIndex)
                roll -= houseKinds()[kindIndex].weight;
            const HouseKind &kind = houseKinds()[kindIndex];
            const int rent = int(std::lround(kind.rent * factor * (1 + floor * 0.01) / 50.0)) * 50;
            QStringList rooms;
            for (int r = 1; r <= kRoomsPerFloor && left > 0; ++r, --left)
                rooms << QString::number(floor * 100 + r);

            BatchHouseInput in;
            in.building = building.number;
            in.rooms = rooms.join(u',');
            in.typeId = typeIds[kindIndex];
            in.area = QString::number(m_dice.between(kind.areaFrom, kind.areaTo));
            in.orientation = m_dice.percent(60) ? QStringLiteral("南") : QStringLiteral("北");
            in.rent = QString::number(rent);
            in.referenceRent = in.rent;
            in.deposit = QString::number(rent * depositMonths);
            in.fee1 = QString::number(tvFee);
            in.fields[0] = QString::number(kind.managementFee);
            in.fields[1] = QString::number(cleaningFee);
            in.coldPrice = coldPrice;
            in.elecPrice = elecPrice;
            must(CreateHousesInBatch(m_ctx, in), QStringLiteral("批量增加房屋 ") + building.number);
        }
    }

    // The houses as created, in one read.
    QSqlQuery q = m_db.openSql(QStringLiteral("select id, code, expand5 from baseinfo where flag=? order by id"), {Kind::House});
    while (q.next()) {
        House h;
        h.id = q.value(0).toInt();
        h.code = q.value(1).toString();
        h.rent = q.value(2).toDouble();
        h.coldPerMonth = m_dice.between(3, 10);
        h.elecPerMonth = m_dice.between(60, 320);
        // Most houses are let in the first weeks (the tenants the landlord
        // already has), the others over the first year and later.
        const int roll = m_dice.between(1, 100);
        const int days = int(m_today.daysTo(m_lastDay));
        if (roll <= 85)
            h.letOn = m_today.addDays(m_dice.between(0, std::min(20, days)));
        else if (roll <= 97)
            h.letOn = m_today.addDays(m_dice.between(0, std::min(365, days)));
        else
            h.letOn = m_today.addDays(m_dice.between(0, days));
        m_houses.push_back(h);
    }
    m_counts.houses = int(m_houses.size());
}

// ---- tenants ----------------------------------------------------------------

QString ComposeIdNumberImpl(const QString &areaCode, const QDate &birthDate, int sequence)
{
    const QString first = areaCode + birthDate.toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral("%1").arg(sequence, 3, 10, QChar(u'0')) + u'0';
    return first.left(17) + IdCheckCharacter(first);
}

int DemoRun::newTenant()
{
    const bool man = m_dice.percent(55);
    const QDate birth = m_today.addYears(-m_dice.between(19, 58)).addDays(-m_dice.between(0, 364));
    const int sequence = m_dice.between(0, 499) * 2 + (man ? 1 : 0);
    TenantInput in;
    in.name = m_dice.pick(surnames()) + m_dice.pick(man ? menNames() : womenNames());
    in.idNumber = ComposeIdNumberImpl(m_dice.pick(areaCodes()), birth, sequence);
    if (const std::optional<IdAutofill> a = IdNumberAutofill(in.idNumber)) {
        in.nativePlace = a->nativePlace;
        in.birthDate = a->birthDate;
        in.sex = a->sex;
    }
    in.phone = m_dice.pick(phonePrefixes()) + QStringLiteral("%1").arg(m_dice.between(0, 99999999), 8, 10, QChar(u'0'));
    if (m_dice.percent(70))
        in.employer = m_dice.pick(employers());
    if (m_dice.percent(30))
        in.bankAccount = QStringLiteral("6222%1%2").arg(m_dice.between(0, 99999999), 8, 10, QChar(u'0'))
                             .arg(m_dice.between(0, 9999999), 7, 10, QChar(u'0'));
    const int id = must(SaveTenant(m_ctx, in), QStringLiteral("登记租户 ") + in.name);
    ++m_counts.tenants;
    return id;
}

// ---- the tenancy of a house -------------------------------------------------

void DemoRun::checkIn(House &h)
{
    const int tenantId = newTenant();
    CheckInForm form = must(StartCheckIn(m_ctx, h.id), QStringLiteral("入住 ") + h.code);
    Tenancy &t = form.tenancy;
    must(SetTenancyTenant(m_db, t, tenantId), QStringLiteral("入住 ") + h.code);
    int roll = m_dice.between(1, 1000);
    for (const auto &[cycle, share] : cycleShares()) {
        t.jzlx = cycle;
        if ((roll -= share) <= 0)
            break;
    }
    RecomputeFirstPayment(form, m_ctx.settings.ismoney);
    // A few pay only part of the first payment and owe the rest.
    if (m_dice.percent(4) && t.ysje > 500) {
        t.hj = std::floor(t.ysje * m_dice.between(60, 90) / 100.0 / 100.0) * 100;
        RecomputeBalance(t);
    }
    must(CheckIn(m_ctx, form), QStringLiteral("入住 ") + h.code);
    ++m_counts.checkIns;

    h.let = true;
    h.letOn = {};
    h.habit = m_dice.percent(60) ? 0 : (m_dice.percent(75) ? 1 : 2);
    h.paidUntil = t.zjyxq_zx;
    h.balance = t.yskye;
    h.contractEnd = t.enddate;
    h.lastRead = m_today;
    h.openBill = 0;
    h.leaveOn = h.extendOn = {};
    // Some leave before their contract ends.
    if (m_dice.percent(12))
        h.leaveOn = m_today.addDays(m_dice.between(90, 330));
    planDecision(h);
    scheduleReading(h);
}

void DemoRun::planDecision(House &h)
{
    h.decideOn = h.contractEnd.addDays(-m_dice.between(10, 30));
}

// Near the end of the contract: move out, extend for a year, or stay on
// without a new contract (and decide again later).
void DemoRun::decide(House &h)
{
    h.decideOn = {};
    if (h.leaveOn.isValid())
        return;
    const int roll = m_dice.between(1, 100);
    if (roll <= 40) {
        h.leaveOn = h.contractEnd.addDays(m_dice.between(-10, 10));
        if (h.leaveOn <= m_today)
            h.leaveOn = m_today.addDays(1);
    } else if (roll <= 85) {
        h.extendOn = m_today.addDays(m_dice.between(0, 20));
    } else {
        h.decideOn = m_today.addDays(m_dice.between(60, 180));
    }
}

void DemoRun::extend(House &h)
{
    const QDate end = DefaultContractEnd(h.contractEnd.addDays(1));
    must(ExtendContract(m_ctx, h.id, end), QStringLiteral("续租 ") + h.code);
    ++m_counts.extensions;
    h.contractEnd = end;
    h.extendOn = {};
    planDecision(h);
}

// The next reading: a few days before the paid rent runs out.
void DemoRun::scheduleReading(House &h)
{
    h.readOn = std::max(m_today.addDays(1), h.paidUntil.addDays(-m_dice.between(0, 3)));
}

int DemoRun::usage(int perMonth, const QDate &since) const
{
    const qint64 days = std::max<qint64>(1, since.daysTo(m_today));
    return int(std::lround(perMonth * days / 30.0));
}

void DemoRun::readMeters(House &h)
{
    MeterReadingInput in;
    in.houseCode = h.code;
    in.month = YearMonth(h.paidUntil);
    const int coldUsage = usage(h.coldPerMonth, h.lastRead) + m_dice.between(-1, 1);
    const int elecUsage = usage(h.elecPerMonth, h.lastRead) + m_dice.between(-20, 20);
    in.cold = h.cold + std::max(0, coldUsage);
    in.elec = h.elec + std::max(0, elecUsage);
    // Now and then the electricity meter is replaced: the new one starts at 0.
    if (m_dice.perMille(3)) {
        in.elecChanged = true;
        in.elec = std::max(0, elecUsage);
    }
    const Bill bill = must(ReadMeters(m_ctx, in), QStringLiteral("抄表 ") + h.code);
    ++m_counts.bills;
    h.cold = in.cold;
    h.elec = in.elec;
    h.lastRead = m_today;
    h.openBill = bill.id;

    // When and how the tenant pays this bill.
    const PayerHabit &habit = kHabits[h.habit];
    const int delay = m_dice.between(1, 100);
    if (delay <= habit.late)
        h.payOn = m_today.addDays(m_dice.between(15, 50));
    else if (delay <= habit.late + habit.slow)
        h.payOn = m_today.addDays(m_dice.between(4, 12));
    else
        h.payOn = m_today.addDays(m_dice.between(0, 3));
    const double due = bill.ssje;
    const int way = m_dice.between(1, 100);
    h.payAmount.reset();
    if (way <= habit.partial && due >= 300)
        h.payAmount = AmountText(std::floor(due * m_dice.between(50, 90) / 100.0 / 10.0) * 10);
    else if (way <= habit.partial + habit.ahead && due > 0)
        h.payAmount = AmountText(std::ceil((due + h.rent) / 100.0) * 100);
    else if (due < 0)
        h.payAmount = QStringLiteral("0");     // the credit carried covers it
}

void DemoRun::pay(House &h)
{
    PaymentInput in;
    in.billId = h.openBill;
    in.amount = h.payAmount;
    const Bill paid = must(PayBill(m_ctx, in), QStringLiteral("收费 ") + h.code);
    ++m_counts.payments;
    if (h.lastRead.daysTo(m_today) > 10)
        ++m_counts.latePayments;
    if (paid.yskye > 0.005)
        ++m_counts.partialPayments;
    else if (paid.yskye < -0.005 && paid.ssje > 0)
        ++m_counts.advancePayments;
    h.openBill = 0;
    h.payAmount.reset();
    h.paidUntil = paid.zjyxq;
    h.balance = paid.yskye;
    scheduleReading(h);
}

// A tenant who leaves settles his open bill first.
void DemoRun::settleOpenBill(House &h)
{
    if (h.openBill == 0)
        return;
    h.payAmount.reset();
    pay(h);
}

void DemoRun::checkOut(House &h)
{
    settleOpenBill(h);
    CheckOutForm form = must(StartCheckOut(m_ctx, h.id), QStringLiteral("退房 ") + h.code);
    MeterReadings final = form.previous;
    final.cold += std::max(0, usage(h.coldPerMonth, h.lastRead));
    final.elec += std::max(0, usage(h.elecPerMonth, h.lastRead));
    must(SetFinalReadings(form, form.previous, final, m_ctx.settings.ismoney), QStringLiteral("退房 ") + h.code);
    must(CheckOut(m_ctx, form), QStringLiteral("退房 ") + h.code);
    ++m_counts.checkOuts;
    h.cold = final.cold;
    h.elec = final.elec;
    h.let = false;
    h.openBill = 0;
    h.leaveOn = h.extendOn = h.decideOn = h.readOn = h.payOn = {};
    // Most houses find a new tenant within weeks; some stay empty longer.
    h.letOn = m_today.addDays(m_dice.percent(85) ? m_dice.between(3, 30) : m_dice.between(30, 90));
}

void DemoRun::changeRoom(House &from)
{
    // Any vacant house will do; the first from a random place.
    const int n = int(m_houses.size());
    const int start = m_dice.between(0, n - 1);
    House *to = nullptr;
    for (int i = 0; i < n && !to; ++i) {
        House &c = m_houses[size_t((start + i) % n)];
        if (!c.let && c.id != from.id)
            to = &c;
    }
    if (!to)
        return;
    // Only a tenant whose rent is paid ahead moves: the first bill of the
    // new house is read for the month his paid rent runs out, which must
    // not lie before the month he moved in.
    settleOpenBill(from);
    if (from.paidUntil <= m_today)
        return;
    RoomChangeForm form = must(StartRoomChange(m_ctx, from.id), QStringLiteral("换房 ") + from.code);
    must(ChooseRoomChangeHouse(m_ctx, form, to->id), QStringLiteral("换房 ") + from.code + QStringLiteral(" -> ") + to->code);
    must(ChangeRoom(m_ctx, form), QStringLiteral("换房 ") + from.code + QStringLiteral(" -> ") + to->code);
    ++m_counts.roomChanges;

    // The tenant, his terms and his rhythm move; the meters stay with the houses.
    House &t = *to;
    t.let = true;
    t.letOn = {};
    t.habit = from.habit;
    t.paidUntil = from.paidUntil;
    t.balance = from.balance;
    t.contractEnd = from.contractEnd;
    t.lastRead = m_today;
    t.openBill = 0;
    t.leaveOn = from.leaveOn;
    t.extendOn = from.extendOn;
    t.decideOn = from.decideOn;
    scheduleReading(t);

    from.let = false;
    from.leaveOn = from.extendOn = from.decideOn = from.readOn = from.payOn = {};
    from.letOn = m_today.addDays(m_dice.between(5, 45));
}

// ---- expenses ---------------------------------------------------------------

void DemoRun::bookExpenses()
{
    const int count = m_expensesPerMilleDay / 1000 + (m_dice.perMille(m_expensesPerMilleDay % 1000) ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const int k = m_dice.between(0, int(expenseKinds().size()) - 1);
        const ExpenseKind &kind = expenseKinds()[size_t(k)];
        ExpenseInput in;
        in.title = m_dice.pick(kind.titles);
        if (k == 0)
            in.title = m_houses[size_t(m_dice.between(0, int(m_houses.size()) - 1))].code + u' ' + in.title;
        in.typeId = m_expenseTypes[k];
        in.amount = m_dice.between(kind.from, kind.to);
        in.date = m_today;
        in.payee = kind.payee;
        must(SaveExpense(m_db, in), QStringLiteral("支出 ") + in.title);
        ++m_counts.expenses;
    }
}

// ---- one day ----------------------------------------------------------------

void DemoRun::simulateDay()
{
    // Overdue days of the unpaid bills are brought up to date every morning,
    // before anyone pays (a paid bill keeps them). The whole start-of-day
    // refresh of the login runs once a week and on the last day; it repairs
    // nothing here, the run leaves no drift behind.
    if (m_today.dayOfWeek() == Qt::Monday || m_today == m_lastDay)
        must(RefreshDashboardData(m_ctx), QStringLiteral("首页刷新"));
    else
        must(RunStatusOperation(m_db, [&] { RefreshOverdueUnpaid(m_ctx); }), QStringLiteral("欠费天数"));

    for (House &h : m_houses) {
        if (h.let) {
            if (h.leaveOn.isValid() && h.leaveOn <= m_today) {
                checkOut(h);
                continue;
            }
            if (h.decideOn.isValid() && h.decideOn <= m_today)
                decide(h);
            if (h.extendOn.isValid() && h.extendOn <= m_today)
                extend(h);
            // Rarely a tenant asks for another room.
            if (m_dice.between(1, 20000) == 1) {
                changeRoom(h);
                continue;
            }
            if (h.openBill == 0 && h.readOn <= m_today)
                readMeters(h);
            if (h.openBill != 0 && h.payOn <= m_today)
                pay(h);
        } else if (h.letOn.isValid() && h.letOn <= m_today) {
            checkIn(h);
        }
    }
    bookExpenses();
}

void DemoRun::reportProgress(int monthsDone, const QDate &lastDay)
{
    if (!m_options.progress)
        return;
    DemoProgress p;
    p.monthsDone = monthsDone;
    p.months = m_options.months;
    p.lastDay = lastDay;
    p.counts = m_counts;
    m_options.progress(p);
}

DemoSummary DemoRun::run()
{
    m_lastDay = Clock::today();
    const QDate firstDay = ShiftMonths(m_lastDay, -m_options.months).addDays(1);
    m_today = firstDay;
    // About one expense a month for every 150 houses, and at least three.
    m_expensesPerMilleDay = std::max(100, m_options.houses * 1000 / 4500);
    for (int month = 0; month < m_options.months; ++month) {
        const QDate monthEnd = month + 1 == m_options.months ? m_lastDay : ShiftMonths(firstDay, month + 1).addDays(-1);
        Transaction tx(m_db);
        if (month == 0) {
            Clock::setToday(m_today);
            setUp();
            reportProgress(0, m_today);
        }
        // The tables grow by a month's rows: the planner has to know.
        m_db.updateStatistics();
        for (; m_today <= monthEnd; m_today = m_today.addDays(1)) {
            Clock::setToday(m_today);
            simulateDay();
        }
        tx.commit();
        reportProgress(month + 1, monthEnd);
    }
    return {firstDay, m_lastDay, m_counts};
}

} // namespace

QString ComposeIdNumber(const QString &areaCode, const QDate &birthDate, int sequence)
{
    return ComposeIdNumberImpl(areaCode, birthDate, sequence);
}

Result<DemoSummary> GenerateDemoData(Context &ctx, const DemoOptions &options)
{
    using R = Result<DemoSummary>;
    if (options.houses < 1 || options.houses > kDemoMaxHouses)
        return R::refused(QStringLiteral("房屋数应在1到%1之间!").arg(kDemoMaxHouses));
    if (options.months < 1 || options.months > kDemoMaxMonths)
        return R::refused(QStringLiteral("月数应在1到%1之间!").arg(kDemoMaxMonths));
    Database &db = ctx.database();
    try {
        if (db.hasRows(QStringLiteral("select 1 from baseinfo where flag in (?, ?)"), {Kind::House, Kind::Tenant})
            || db.hasRows(QStringLiteral("select 1 from cb")) || db.hasRows(QStringLiteral("select 1 from client_into")))
            return R::refused(QStringLiteral("当前账套已有房屋、租户或收费数据,演示数据只能生成在新的账套中!"));
    } catch (const DbError &dbError) {
        return R::refused(DbFailureText(dbError));
    }

    // The clock is the simulation's; the run's own date comes back afterwards.
    struct ClockGuard {
        QDate saved = Clock::today();
        ~ClockGuard() { Clock::setToday(saved); }
    } guard;
    try {
        DemoRun run(ctx, options);
        return run.run();
    } catch (const Refusal &r) {
        return R::refused(r.message());
    } catch (const DbError &dbError) {
        return R::refused(DbFailureText(dbError));
    }
}

} // namespace yx
