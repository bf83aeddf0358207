/*
 * Provides the shared command-line machinery: a registry of commands filled by RegisterCommand
 * from static initialisers, argument parsing into positionals and options, and value checks that
 * throw UsageError. Dispatch answers help requests, picks the longest registered name that matches
 * the leading words, and runs that command's handler with the remaining words. Handlers call
 * Env::context, which opens the installation on first use and logs in through the replaceable
 * login check. Dispatch turns each exception kind into an exit code: 2 for usage errors and
 * unknown commands, and 1 for refusals through Refused.
 */
#include "cli/cli.h"

#include "app/backup.h"
#include "audit/oplog.h"
#include "common/dates.h"
#include "data/installation.h"
#include "data/settings.h"

#include <QRegularExpression>

namespace yx::cli {

namespace {
// One registered command. The name may hold several space-separated words ("building add"), and
// findCommand matches it word by word against the command line.
struct Command {
    QString name;
    QString usage;
    QString example;
    Handler handler;
};

// A function-local static, so the list is constructed before the first RegisterCommand call, even
// when that call comes from another file's static initialiser.
QList<Command> &registry()
{
    static QList<Command> r;
    return r;
}

LoginCheck &loginCheck()
{
    // The default ignores the password and the command and always succeeds, using the code as both
    // operator code and name; SetLoginCheck replaces it.
    static LoginCheck check = [](Context &ctx, const QString &code, const QString &, const QString &) -> Status {
        ctx.operatorCode = code;
        ctx.operatorName = code;
        return done();
    };
    return check;
}
} // namespace

// "--name=value" splits at the first '=', a declared flag gets "1", and any other option consumes
// the next word. Example: words ["5", "--from", "2025-01-01", "--tidy"] with flags {"tidy"} give
// positional "5", from=2025-01-01 and tidy=1. A repeated option keeps its last value, because
// QMap::insert replaces. A bare "--" stays a positional.
Args::Args(const QStringList &words, const QStringList &flags)
{
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        if (w.startsWith(QStringLiteral("--")) && w.size() > 2) {
            QString name = w.mid(2);
            if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
                m_opts.insert(name.left(eq), name.mid(eq + 1));
            } else if (flags.contains(name)) {
                m_opts.insert(name, QStringLiteral("1"));
            } else {
                // A value option as the last word has nothing left to take.
                if (i + 1 >= words.size())
                    throw UsageError(QStringLiteral("选项 --%1 缺少取值").arg(name));
                // ++i skips the value so it is not also read as a positional. The value is taken
                // even when it starts with "--".
                m_opts.insert(name, words[++i]);
            }
        } else {
            m_pos << w;
        }
    }
}

QString Args::positional(int i, const QString &what) const
{
    if (i >= m_pos.size())
        throw UsageError(QStringLiteral("缺少参数: %1").arg(what));
    return m_pos[i];
}

// QStringList::value returns an empty string for an index out of range.
QString Args::optionalPositional(int i) const { return m_pos.value(i); }

double AmountValue(const QString &what, const QString &text, NumberKind kind)
{
    const QString t = text.trimmed();
    // An empty box counts as 0 on the screens and a third decimal is
    // rounded away there; on the command line both are mistakes that would
    // otherwise be stored as something else than was typed.
    const qsizetype point = t.indexOf(u'.');
    Result<double> v = ParseAmount(t, kind);
    if (t.isEmpty())
        v = Result<double>::refused(NumberRefusalText());
    else if (v && point >= 0 && t.size() - point - 1 > 2)
        v = Result<double>::refused(QStringLiteral("最多只能输入两位小数!"));
    if (!v)
        throw UsageError(what + QStringLiteral(": ") + v.message());
    return v.value();
}

QDate DateValue(const QString &what, const QString &text)
{
    const Result<QDate> d = ParseDate(text);
    if (!d)
        throw UsageError(what + QStringLiteral(": ") + d.message());
    return d.value();
}

int WholeValue(const QString &what, const QString &text, int min, int max)
{
    // At most 10 digits keeps toLongLong from overflowing, and the range check then runs on the
    // 64-bit value before narrowing to int. For example, an 11-digit value gets the "integer"
    // message, not the range message.
    static const QRegularExpression digits(QStringLiteral("^[+-]?\\d{1,10}$"));
    const QString t = text.trimmed();
    bool ok = digits.match(t).hasMatch();
    const qlonglong n = ok ? t.toLongLong(&ok) : 0;
    if (!ok)
        throw UsageError(what + QStringLiteral(": 输入不正确,请输入整数!"));
    if (n < min || n > max)
        throw UsageError(what + QStringLiteral(": 应在 %1 至 %2 之间").arg(min).arg(max));
    return int(n);
}

int MonthValue(const QString &what, const QString &text)
{
    const QString t = text.trimmed();
    // The text must be exactly six characters; then 190001..209912 with a month part of 1..12. For
    // example, 202413 fails on m % 100 = 13, and "+20240" parses to 20240, which is below range.
    bool ok = t.size() == 6;
    const int m = ok ? t.toInt(&ok) : 0;
    if (!ok || m < 190001 || m > 209912 || m % 100 < 1 || m % 100 > 12)
        throw UsageError(QStringLiteral("%1 应为六位年月 YYYYMM: %2").arg(what, text));
    return m;
}

void CheckColumnValue(const QString &column, const QString &text, const ColumnKinds &kinds)
{
    const QString what = QStringLiteral("--") + column;
    // The lists are tried in this order (others, dates, readings, usages, then amounts), so a
    // column in two lists gets the first kind. Results are discarded: only the throw matters.
    if (kinds.others.contains(column))
        return;
    if (kinds.dates.contains(column))
        DateValue(what, text);
    else if (kinds.readings.contains(column))
        AmountValue(what, text, NumberKind::Reading);
    else if (kinds.usages.contains(column))
        AmountValue(what, text, NumberKind::Usage);
    else
        AmountValue(what, text);
}

double Args::number(const QString &name, double fallback, NumberKind kind) const
{
    // Only a given option is validated; an absent one returns the fallback unchecked.
    return has(name) ? AmountValue(QStringLiteral("--") + name, value(name), kind) : fallback;
}

QString Args::amountText(const QString &name, NumberKind kind) const
{
    if (!has(name))
        return {};
    // Validates through number, discarding the value, then hands the service the typed text
    // without surrounding spaces.
    number(name, 0, kind);
    return value(name).trimmed();
}

QDate Args::date(const QString &name, const QDate &fallback) const
{
    return has(name) ? DateValue(QStringLiteral("--") + name, value(name)) : fallback;
}

int Args::whole(const QString &name, int fallback, int min, int max) const
{
    return has(name) ? WholeValue(QStringLiteral("--") + name, value(name), min, max) : fallback;
}

void Args::allowOnly(const QStringList &names) const
{
    // QMap iterates in key order, so the unknown option reported is the alphabetically first.
    // Declared flags must be listed here too.
    for (auto it = m_opts.begin(); it != m_opts.end(); ++it)
        if (!names.contains(it.key()))
            throw UsageError(QStringLiteral("未知选项 --%1").arg(it.key()));
}

void Args::atMostPositionals(int n) const
{
    if (m_pos.size() > n)
        throw UsageError(QStringLiteral("多余的参数: %1").arg(m_pos.mid(n).join(u' ')));
}

int Args::id(int i, const QString &what) const
{
    // The range 1..INT_MAX refuses 0 and negatives as ids.
    return WholeValue(what, positional(i, what), 1, std::numeric_limits<int>::max());
}

Context &Env::context()
{
    // Cached after the first success. A failed open or login caches nothing, so a later call tries
    // again.
    if (m_ctx)
        return *m_ctx;
    auto r = OpenInstallation(home);
    if (!r)
        throw Refusal(r.message());
    // Uses env.command, which Dispatch sets before the handler runs, so the desk and the login
    // check see the registered command name.
    r.value()->desk = MachineDesk(command);
    if (Status s = loginCheck()(*r.value(), operatorCode, password, command); !s) {
        // Without --operator the command line acts as "system", which only
        // works while that operator has no password.
        if (!operatorGiven && s.message() == QStringLiteral("密码错误!"))
            throw Refusal(s.message() + QStringLiteral(" 请用 --operator 和 --password (或 YANXIA_OPERATOR、YANXIA_PASSWORD) 登录。"));
        throw Refusal(s.message());
    }
    // Stored only after the login succeeds, so a refused login never leaves an open context
    // behind.
    m_ctx = r.value();
    if (m_ctx->database().isReadOnly()) {
        err << QStringLiteral("注意: %1 (%2)\n").arg(ReadOnlyBooksText(), home);
        err.flush();
    }
    // Runs once per opened context, after login, before any handler uses it.
    RemoveLeftovers(*m_ctx);
    return *m_ctx;
}

void Env::print(const QJsonValue &json, const QString &text)
{
    if (this->json) {
        QJsonDocument doc = json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject());
        out << QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
    } else if (!text.isEmpty()) {
        // Empty text prints nothing. Otherwise a newline is added unless the text already ends
        // with one.
        out << text << (text.endsWith(u'\n') ? "" : "\n");
    }
    out.flush();
}

bool RegisterCommand(const QString &name, const QString &usage, const QString &example, Handler handler)
{
    // Duplicates are not checked. With two equal names, findCommand keeps the earlier registered
    // one.
    registry().append({name, usage, example, std::move(handler)});
    return true;
}

bool RegisterCommand(const QString &name, const QString &usage, Handler handler)
{
    return RegisterCommand(name, usage, {}, std::move(handler));
}

void SetLoginCheck(LoginCheck check) { loginCheck() = std::move(check); }

int Refused(Env &env, const QString &message)
{
    env.err << message << "\n";
    env.err.flush();
    // Every refusal exits with code 1.
    return 1;
}

int Removed(Env &env, const Status &status, const QVariantMap &row, const QString &text)
{
    if (!status)
        return Refused(env, status.message());
    env.print(QJsonObject{{QStringLiteral("deleted"), ToJson(row)}}, text);
    return 0;
}

QVariantMap Columns(const QVariantMap &row, const QStringList &keys)
{
    QVariantMap out;
    for (const QString &k : keys)
        out.insert(k, row.value(k));
    return out;
}

QJsonObject ToJson(const QVariantMap &row)
{
    QJsonObject o;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QVariant &v = it.value();
        // Dates go through DateText, so JSON dates match the text output. Everything else uses
        // QJsonValue::fromVariant.
        if (v.metaType().id() == QMetaType::QDate)
            o.insert(it.key(), DateText(v.toDate()));
        else
            o.insert(it.key(), QJsonValue::fromVariant(v));
    }
    return o;
}

QJsonArray ToJson(const QList<QVariantMap> &rows)
{
    QJsonArray a;
    for (const QVariantMap &r : rows)
        a.append(ToJson(r));
    return a;
}

QStringList Usages()
{
    QStringList u;
    for (const Command &c : registry())
        u << c.usage;
    // Sorted by usage line, not by registration order.
    u.sort();
    return u;
}

// The usage and every command, one a line (the manual page is made from it).
void PrintUsage(QTextStream &to)
{
    to << QStringLiteral("用法: yanxiactl [--home DIR] [--today D] [--operator CODE [--password PW|-]] [--json] COMMAND ...\n"
                         "      yanxiactl help COMMAND | COMMAND --help   (一个命令的用法和例子)\n"
                         "      yanxiactl --version | --help\n"
                         "密码: --password - 从标准输入读一行 (终端上输入时不显示); 也可放在环境变量 YANXIA_PASSWORD 中,\n"
                         "      不写在命令行上,其他用户用 ps 就看不到。\n命令:\n");
    for (const QString &u : Usages())
        to << "  " << u << "\n";
    to.flush();
}

namespace {

// The longest registered name that the words start with; its word count in *length.
const Command *findCommand(const QStringList &words, int *length)
{
    // Example: with "bill" and "bill edit" registered, words ["bill", "edit", "5"] give "bill
    // edit" with length 2, and ["bill", "5"] give "bill" with length 1. No match gives nullptr and
    // length 0.
    const Command *best = nullptr;
    int bestLen = 0;
    for (const Command &c : registry()) {
        const QStringList parts = c.name.split(u' ');
        // Skips names longer than the words, and names no longer than the best match so far, so an
        // equal-length later name never replaces it.
        if (parts.size() > words.size() || int(parts.size()) <= bestLen)
            continue;
        if (words.mid(0, parts.size()) == parts) {
            best = &c;
            bestLen = int(parts.size());
        }
    }
    *length = bestLen;
    return best;
}

void printHelp(QTextStream &to, const Command &c)
{
    to << QStringLiteral("用法: yanxiactl %1\n").arg(c.usage);
    if (!c.example.isEmpty())
        to << QStringLiteral("例:   yanxiactl %1\n").arg(c.example);
    const QString right = RightOfCommand(c.name);
    // A command needing no right shows "不需要".
    to << QStringLiteral("权限: %1\n").arg(right.isEmpty() ? QStringLiteral("不需要") : right);
}

QJsonObject helpJson(const Command &c)
{
    return {{QStringLiteral("name"), c.name}, {QStringLiteral("usage"), c.usage}, {QStringLiteral("example"), c.example},
            {QStringLiteral("right"), RightOfCommand(c.name)}};
}

// "help WORDS" and "WORDS --help": the command's usage and example, or
// those of every command of a family ("help house"), or of all commands;
// with --json one object, or a list. Exit 0, or 2 when no command has that
// name.
int help(Env &env, const QStringList &words)
{
    // With --json and no words, findCommand finds nothing. Every name then matches the empty
    // prefix, so all commands are listed as JSON.
    if (words.isEmpty() && !env.json) {
        PrintUsage(env.out);
        return 0;
    }
    int length = 0;
    QList<Command> shown;
    // A full name match is shown alone; otherwise every command whose first words equal the given
    // words is shown as a family.
    if (const Command *c = findCommand(words, &length); c && !words.isEmpty())
        shown << *c;
    else
        for (const Command &c : registry())
            if (c.name.split(u' ').mid(0, words.size()) == words)
                shown << c;
    if (shown.isEmpty()) {
        env.err << QStringLiteral("未知命令: %1\n").arg(words.join(u' '));
        PrintUsage(env.err);
        return 2;
    }
    std::sort(shown.begin(), shown.end(), [](const Command &a, const Command &b) { return a.name < b.name; });
    if (env.json) {
        QJsonArray all;
        for (const Command &c : shown)
            all.append(helpJson(c));
        // One match prints a single object; several print an array.
        env.print(all.size() == 1 ? QJsonValue(all.first()) : QJsonValue(all), {});
        return 0;
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i)
            env.out << "\n";
        printHelp(env.out, shown[i]);
    }
    env.out.flush();
    return 0;
}

} // namespace

// Used by main.cpp.
int Dispatch(Env &env, const QStringList &words)
{
    // Help is handled before any lookup, so no installation is opened for it.
    if (!words.isEmpty() && words.first() == QLatin1String("help"))
        return help(env, words.mid(1));
    // Words before "--help" name the command. An option value spelled "--help" also triggers help.
    if (const qsizetype h = words.indexOf(QStringLiteral("--help")); h >= 0)
        return help(env, words.mid(0, h));
    int bestLen = 0;
    const Command *best = findCommand(words, &bestLen);
    if (!best) {
        env.err << QStringLiteral("未知命令: %1\n").arg(words.join(u' '));
        PrintUsage(env.err);
        return 2;
    }
    env.command = best->name;
    try {
        // The handler receives only the words after the matched name.
        return best->handler(env, words.mid(bestLen));
    } catch (const UsageError &e) {
        env.err << e.message << "\n" << QStringLiteral("用法: yanxiactl %1\n").arg(best->usage);
        if (!best->example.isEmpty())
            env.err << QStringLiteral("例:   yanxiactl %1\n").arg(best->example);
        env.err.flush();
        return 2;
    } catch (const Refusal &r) {
        return Refused(env, r.message());
    } catch (const DbError &dbError) {
        return Refused(env, DbFailureText(dbError));
    } catch (const std::exception &e) {
        // Nothing may reach terminate: an unexpected failure is a refusal too.
        return Refused(env, QStringLiteral("操作失败: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace yx::cli
