// settings show | settings set: what the settings screen edits, by the
// names it is stored under (cs row, fields.ini, login.ini)
#include "cli/cli.h"
#include "data/settings.h"

namespace yx::cli {
namespace {

// One row of the settings table. Each entry in kSettings sets exactly one of the two member
// pointers: text for typed values, or flag for check boxes. valueOf and show decide the kind by
// testing text, so an entry with neither set would dereference a null flag.
struct Setting {
    const char *key;
    const char *caption;
    QString SettingsInput::*text = nullptr;     // a text or a number as typed
    bool SettingsInput::*flag = nullptr;        // a check box: 1 or 0
};

// In the order of the screen's pages.
const Setting kSettings[] = {
    {"comp", "联系人(公司名称)", &SettingsInput::comp},
    {"lxdh", "联系电话", &SettingsInput::lxdh},
    {"mrjz", "默认每月结算时间", &SettingsInput::mrjz},
    {"ismoney", "金额取整", nullptr, &SettingsInput::ismoney},
    {"ls", "表一名称", &SettingsInput::meter1},
    {"db", "表二名称", &SettingsInput::meter2},
    {"field0", "费用一名称", &SettingsInput::fee1},
    {"field01", "费用二名称", &SettingsInput::fee2},
    {"field1", "费用三名称", &SettingsInput::fee3},
    {"field2", "费用四名称", &SettingsInput::fee4},
    {"qxcb", "水电费每月都必需收取", nullptr, &SettingsInput::qxcb},
    {"dy_tf", "退房确定马上打印退房单", nullptr, &SettingsInput::dy_tf},
    {"is_dy_tz", "打印单据弹出通知信息", nullptr, &SettingsInput::is_dy_tz},
    {"is_dy_sf", "收费后马上打印收费单", nullptr, &SettingsInput::is_dy_sf},
    {"fyx_sf", "管理费、卫生费等费用项每月都收", nullptr, &SettingsInput::fyx_sf},
    {"idcard_lib", "身份证阅读器的库", &SettingsInput::idcardLib},
    {"skm", "收款码", &SettingsInput::skm},
    {"rs", "抄表提醒提前多少天", &SettingsInput::rs},
    {"mq", "合同到期提醒提前多少天", &SettingsInput::mq},
    {"iszc", "登录时不再显示此窗体", nullptr, &SettingsInput::iszc},
};

// Gives the value as it is printed and as `settings set` takes it. Text comes back unchanged, and
// a flag becomes "1" or "0". For example, ismoney set to true prints as "1".
QString valueOf(const SettingsInput &in, const Setting &s)
{
    return s.text ? in.*s.text : (in.*s.flag ? QStringLiteral("1") : QStringLiteral("0"));
}

// Walks the table in order and returns the entry whose key matches exactly, with case counting. On
// a miss it throws UsageError naming the unknown key and every valid key, joined by spaces, so the
// user sees the full list.
const Setting &settingNamed(const QString &key)
{
    for (const Setting &s : kSettings)
        if (key == QLatin1String(s.key))
            return s;
    QStringList keys;
    for (const Setting &s : kSettings)
        keys << QString::fromLatin1(s.key);
    throw UsageError(QStringLiteral("没有该设置: %1 (可用: %2)").arg(key, keys.join(u' ')));
}

// Prints every setting: key, value and caption.
void show(Env &env, const SettingsInput &in, const QString &heading = {})
{
    // The JSON output keeps flags as real booleans, while the text lines show them as 1/0 through
    // valueOf. Both are filled from the same loop, so they always list the same keys in table
    // order.
    QJsonObject json;
    QStringList lines;
    // The heading, when given, becomes the first text line only; the JSON object gets no heading.
    if (!heading.isEmpty())
        lines << heading;
    for (const Setting &s : kSettings) {
        const QString key = QString::fromLatin1(s.key);
        json.insert(key, s.text ? QJsonValue(in.*s.text) : QJsonValue(in.*s.flag));
        lines << QStringLiteral("%1\t%2\t%3").arg(key, valueOf(in, s), QString::fromUtf8(s.caption));
    }
    env.print(json, lines.join(u'\n'));
}

const bool showRegistered = RegisterCommand(
    QStringLiteral("settings show"), QStringLiteral("settings show"), QStringLiteral("settings show"),
    [](Env &env, const QStringList &words) {
        // This command takes no options and no positional words. It prints the settings currently
        // stored, read through the database and the home directory.
        Args args(words, {});
        args.allowOnly({});
        args.atMostPositionals(0);
        Context &ctx = env.context();
        show(env, CurrentSettingsInput(ctx.database(), ctx.homeDir));
        return 0;
    });

const bool setRegistered = RegisterCommand(
    QStringLiteral("settings set"), QStringLiteral("settings set KEY VALUE [KEY VALUE …]"),
    QStringLiteral("settings set comp 幸福公寓 lxdh 13800000000 ismoney 1"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        // Words must come in KEY VALUE pairs. Zero words, or an odd count such as "comp X lxdh",
        // is a usage error.
        if (args.positionalCount() == 0 || args.positionalCount() % 2 != 0)
            throw UsageError(QStringLiteral("请给出成对的 KEY VALUE"));
        QList<std::pair<const Setting *, QString>> changes;
        // Every pair is checked before anything is loaded or saved. An unknown key or a bad flag
        // value in any pair throws, and no setting changes.
        for (int i = 0; i < args.positionalCount(); i += 2) {
            const Setting &s = settingNamed(args.positional(i, QStringLiteral("KEY")));
            const QString value = args.positional(i + 1, QStringLiteral("VALUE"));
            // A check-box value must be exactly "1" or "0". Other forms such as "true" or "01" are
            // rejected.
            if (s.flag && value != QLatin1String("1") && value != QLatin1String("0"))
                throw UsageError(QStringLiteral("%1 只能是 1 或 0").arg(QString::fromLatin1(s.key)));
            // The pointer stays valid because it points into the static kSettings table.
            changes.append({&s, value});
        }
        Context &ctx = env.context();
        // The screen's save, with the other fields as they are.
        SettingsInput in = CurrentSettingsInput(ctx.database(), ctx.homeDir);
        // Pairs are applied in the order given. If a key appears twice, as in "comp A comp B", the
        // last value, B, is what gets saved.
        for (const auto &[s, value] : changes) {
            if (s->text)
                in.*s->text = value;
            else
                in.*s->flag = value == QLatin1String("1");
        }
        // Only the keys typed on the command line are passed as `given`. A repeated key appears in
        // this list once per occurrence.
        QStringList given;
        for (const auto &[s, value] : changes)
            given << QString::fromLatin1(s->key);
        if (Status st = SaveSettings(ctx.database(), ctx.homeDir, in, given); !st)
            return Refused(env, st.message());
        // Reads the settings back from storage instead of printing `in`, so the output shows what
        // was actually stored after the save.
        show(env, CurrentSettingsInput(ctx.database(), ctx.homeDir), QStringLiteral("设置已保存 (桌面程序下次启动时生效):"));
        return 0;
    });

} // namespace
} // namespace yx::cli
