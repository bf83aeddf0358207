// What the demo is made of: names, places, kinds of houses and expenses,
// payment cycles and the habits of payers.
#include "app/demo_run.h"

#include "billing/cycles.h"

namespace yx::demo {

// Splits on single spaces and drops empty pieces, so a word may have several characters and double
// spaces add no empty entries.
QStringList words(const QString &spaced) { return spaced.split(u' ', Qt::SkipEmptyParts); }

const QStringList &surnames()
{
    // Built on the first call only. The returned reference stays valid for the whole program, so
    // callers can hold it across the run.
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
    // Every entry is six digits, the form ComposeIdNumber takes for its area code.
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

const std::vector<HouseKind> &houseKinds()
{
    // The fields follow HouseKind: name, monthly rent, area range, management fee and weight. The
    // weights 25, 35, 30 and 10 add up to 100.
    static const std::vector<HouseKind> k = {
        {QStringLiteral("单间"), 700, 16, 25, 20, 25},
        {QStringLiteral("一室一厅"), 1200, 35, 50, 30, 35},
        {QStringLiteral("两室一厅"), 1900, 60, 85, 40, 30},
        {QStringLiteral("三室一厅"), 2800, 90, 125, 60, 10},
    };
    return k;
}

const std::vector<ExpenseKind> &expenseKinds()
{
    // Amounts lie in from..to yuan. Every titles list is non-empty, which Dice::pick relies on,
    // since it indexes 0..size-1.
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
    // The shares add up to 1000. DemoRun::checkIn rolls 1..1000 and subtracts the shares in this
    // order until the roll reaches 0 or below. A roll of 930 leaves 30 after Monthly, 10 after
    // Bimonthly and -40 after Quarterly, so that tenancy pays quarterly.
    static const std::vector<std::pair<QString, int>> c = {
        {Cycle::Monthly, 900}, {Cycle::Bimonthly, 20}, {Cycle::Quarterly, 50}, {Cycle::HalfYearly, 20}, {Cycle::Yearly, 10},
    };
    return c;
}

// Indexed by House::habit, which checkIn sets to 0 with 60% chance, to 1 with 40%×75% = 30% and to
// 2 with 10%. In readMeters, a reliable payer pays late (15..50 days) 2% of the time, slowly
// (4..12 days) 13%, and otherwise within 0..3 days.
const PayerHabit kHabits[3] = {
    {2, 3, 13, 2},      // reliable
    {8, 4, 35, 10},     // ordinary
    {25, 0, 40, 40},    // poor
};

} // namespace yx::demo
