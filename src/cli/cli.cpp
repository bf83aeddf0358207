#include "cli/cli.h"

#include "common/dates.h"
#include "data/installation.h"
#include "data/settings.h"

namespace yx::cli {

namespace {
struct Command {
    QString name;
    QString usage;
    Handler handler;
};

QList<Command> &registry()
{
    static QList<Command> r;
    return r;
}

LoginCheck &loginCheck()
{
    static LoginCheck check = [](Context &ctx, const QString &code, const QString &, const QString &) -> Status {
        ctx.operatorCode = code;
        ctx.operatorName = code;
        return done();
    };
    return check;
}
} // namespace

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
                if (i + 1 >= words.size())
                    throw UsageError(QStringLiteral("选项 --%1 缺少取值").arg(name));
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

QString Args::optionalPositional(int i) const { return m_pos.value(i); }

double Args::number(const QString &name, double fallback, NumberKind kind) const
{
    if (!has(name))
        return fallback;
    // An empty box counts as 0 on the screens; an option given empty is a mistake.
    const QString text = value(name);
    const Result<double> v = text.trimmed().isEmpty() ? Result<double>::refused(NumberRefusalText()) : ParseAmount(text, kind);
    if (!v)
        throw Refusal(QStringLiteral("--%1: ").arg(name) + v.message());
    return v.value();
}

QDate Args::date(const QString &name, const QDate &fallback) const
{
    if (!has(name))
        return fallback;
    const Result<QDate> d = ParseDate(value(name));
    if (!d)
        throw Refusal(QStringLiteral("--%1: ").arg(name) + d.message());
    return d.value();
}

void Args::allowOnly(const QStringList &names) const
{
    for (auto it = m_opts.begin(); it != m_opts.end(); ++it)
        if (!names.contains(it.key()))
            throw UsageError(QStringLiteral("未知选项 --%1").arg(it.key()));
}

Context &Env::context()
{
    if (m_ctx)
        return *m_ctx;
    auto r = OpenInstallation(home);
    if (!r)
        throw Refusal(r.message());
    if (Status s = loginCheck()(*r.value(), operatorCode, password, command); !s) {
        // Without --operator the command line acts as "system", which only
        // works while that operator has no password.
        if (!operatorGiven && s.message() == QStringLiteral("密码错误!"))
            throw Refusal(s.message() + QStringLiteral(" 请用 --operator 和 --password (或 YANXIA_OPERATOR、YANXIA_PASSWORD) 登录。"));
        throw Refusal(s.message());
    }
    m_ctx = r.value();
    if (m_ctx->database().isReadOnly()) {
        err << QStringLiteral("注意: %1 (%2)\n").arg(ReadOnlyBooksText(), home);
        err.flush();
    }
    return *m_ctx;
}

void Env::print(const QJsonValue &json, const QString &text)
{
    if (this->json) {
        QJsonDocument doc = json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject());
        out << QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
    } else if (!text.isEmpty()) {
        out << text << (text.endsWith(u'\n') ? "" : "\n");
    }
    out.flush();
}

bool RegisterCommand(const QString &name, const QString &usage, Handler handler)
{
    registry().append({name, usage, std::move(handler)});
    return true;
}

void SetLoginCheck(LoginCheck check) { loginCheck() = std::move(check); }

int Refused(Env &env, const QString &message)
{
    env.err << message << "\n";
    env.err.flush();
    return 1;
}

QJsonObject ToJson(const QVariantMap &row)
{
    QJsonObject o;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QVariant &v = it.value();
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

// Used by main.cpp.
int Dispatch(Env &env, const QStringList &words)
{
    // The longest registered name that the words start with.
    const Command *best = nullptr;
    int bestLen = 0;
    for (const Command &c : registry()) {
        const QStringList parts = c.name.split(u' ');
        if (parts.size() > words.size() || int(parts.size()) <= bestLen)
            continue;
        if (words.mid(0, parts.size()) == parts) {
            best = &c;
            bestLen = int(parts.size());
        }
    }
    if (!best) {
        env.err << QStringLiteral("未知命令: %1\n").arg(words.join(u' '));
        env.err << QStringLiteral("可用命令:\n");
        QList<Command> sorted = registry();
        std::sort(sorted.begin(), sorted.end(), [](const Command &a, const Command &b) { return a.name < b.name; });
        for (const Command &c : sorted)
            env.err << "  " << c.usage << "\n";
        env.err.flush();
        return 2;
    }
    env.command = best->name;
    try {
        return best->handler(env, words.mid(bestLen));
    } catch (const UsageError &e) {
        env.err << e.message << "\n" << QStringLiteral("用法: yanxiactl %1\n").arg(best->usage);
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

QStringList Usages()
{
    QStringList u;
    for (const Command &c : registry())
        u << c.usage;
    u.sort();
    return u;
}

} // namespace yx::cli
