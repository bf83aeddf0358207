#pragma once
// What bench_operations measures with: its options, the median of a few
// runs of a step, the printed figure lines, and the bare work at the
// database (one prepared statement per table) each figure is set beside.
#include "common/dates.h"
#include "common/result.h"
#include "data/installation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace yx::bench {

// The demo's last day: every run measures the same books on the same day.
inline const QDate kToday(2024, 3, 15);

struct Options {
    QString cache;
    int houses = 10000;
    int months = 36;
    quint32 seed = 1;
    int runs = 7;
    bool keep = false;
    QString reuse;
    QStringList only;
    QString engine;                 // sqlite or postgresql; empty: both
};

inline QStringList g_only;

inline bool wanted(const QString &figure) { return g_only.isEmpty() || g_only.contains(figure); }

[[noreturn]] inline void fail(const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(what));
    std::exit(1);
}

// The options of the command line (args without the program's name); any
// other argument ends the program with the usage text.
inline Options parseOptions(const QStringList &args, const char *usage)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                fail(QStringLiteral("%1 needs a value").arg(args[i]));
            return args[++i];
        };
        const QString a = args[i];
        if (a == QLatin1String("--cache")) o.cache = value();
        else if (a == QLatin1String("--houses")) o.houses = value().toInt();
        else if (a == QLatin1String("--months")) o.months = value().toInt();
        else if (a == QLatin1String("--seed")) o.seed = value().toUInt();
        else if (a == QLatin1String("--runs")) o.runs = std::max(1, value().toInt());
        else if (a == QLatin1String("--keep")) o.keep = true;
        else if (a == QLatin1String("--reuse")) o.reuse = value();
        else if (a == QLatin1String("--only")) o.only = value().split(u',');
        else if (a == QLatin1String("--engine")) o.engine = value();
        else fail(QStringLiteral("usage: %1").arg(QLatin1String(usage)));
    }
    return o;
}

template <typename T>
inline T must(Result<T> r, const char *what)
{
    if (!r)
        fail(QStringLiteral("%1: %2").arg(QString::fromLatin1(what), r.message()));
    return std::move(r.value());
}

inline void mustOk(const Status &s, const char *what) { must<Done>(s, what); }

inline std::shared_ptr<Context> open(const QString &home)
{
    std::shared_ptr<Context> ctx = must(OpenInstallation(home), "open");
    ctx->operatorCode = ctx->operatorName = QStringLiteral("system");
    return ctx;
}

// ---- timing -----------------------------------------------------------------

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median of `runs` calls of f(run), in milliseconds.
template <typename F>
inline double timed(int runs, F &&f)
{
    QList<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        f(r);
        ms << t.nsecsElapsed() / 1e6;
    }
    return median(ms);
}

struct Figure {
    QString what;
    std::optional<double> ms;       // none: not built yet
    std::optional<double> bareMs;
    QString note;
};

inline void printHeader(const QString &title)
{
    std::printf("\n%s\n", qPrintable(title));
    std::printf("%-48s %12s %12s %7s\n", "operation", "median ms", "bare ms", "ratio");
}

inline void print(const Figure &f)
{
    QString line = f.what.leftJustified(48);
    if (!f.ms) {
        line += QStringLiteral(" n/a (not built yet)");
    } else {
        line += QStringLiteral(" %1").arg(*f.ms, 12, 'f', 1);
        if (f.bareMs) {
            line += QStringLiteral(" %1").arg(*f.bareMs, 12, 'f', 2);
            line += QStringLiteral(" %1").arg(*f.ms / std::max(*f.bareMs, 0.001), 7, 'f', 1);
        }
    }
    if (!f.note.isEmpty())
        line += QStringLiteral("   ") + f.note;
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// ---- bare work at the database --------------------------------------------------

// One prepared statement; a query's rows are all read.
class Bare {
public:
    Bare(Database &db, const QString &sql) : m_db(db), m_q(db.handle())
    {
        m_q.setForwardOnly(true);
        if (!m_q.prepare(sql))
            fail(QStringLiteral("bare statement: %1\n%2").arg(m_q.lastError().text(), sql));
    }
    int step(const QVariantList &params = {})
    {
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &p = params[i];
            m_q.bindValue(i, m_db.isSqlite() && p.metaType().id() == QMetaType::QDate ? QVariant(DateText(p.toDate())) : p);
        }
        if (!m_q.exec())
            fail(QStringLiteral("bare statement: %1").arg(m_q.lastError().text()));
        int n = 0;
        if (m_q.isSelect()) {
            const int cols = m_q.record().count();
            QList<QVariantList> rows;
            while (m_q.next()) {
                QVariantList row;
                row.reserve(cols);
                for (int c = 0; c < cols; ++c)
                    row << m_q.value(c);
                rows << row;
            }
            n = int(rows.size());
        } else {
            n = m_q.numRowsAffected();
        }
        m_q.finish();
        return n;
    }

private:
    Database &m_db;
    QSqlQuery m_q;
};

// The median time of `runs` transactions, each running `work(run)`.
template <typename F>
inline double bareTimed(Database &db, int runs, F &&work)
{
    return timed(runs, [&](int r) {
        Transaction tx(db);
        work(r);
        tx.commit();
    });
}

// A copy of an existing row under a new id: the bare insert of an operation
// that makes one row of that table.
struct RowCopy {
    QString sql;
    QVariantList values;
    qsizetype idAt = 0;             // where the id is among the values

    QVariantList withId(int id) const
    {
        QVariantList v = values;
        v[idAt] = id;
        return v;
    }
};
inline RowCopy copyOfRow(Database &db, const QString &table, int id, const QVariantMap &changes)
{
    QVariantMap row = db.row(QStringLiteral("select * from %1 where id = ?").arg(table), {id});
    if (row.isEmpty())
        fail(QStringLiteral("no %1 row %2").arg(table).arg(id));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        row.insert(it.key(), it.value());
    RowCopy c;
    c.sql = QStringLiteral("insert into %1(%2) values(%3)")
                .arg(table, row.keys().join(u','), QStringLiteral("?,").repeated(row.size()).chopped(1));
    c.values = row.values();
    c.idAt = row.keys().indexOf(QStringLiteral("id"));
    return c;
}

inline QList<int> ids(Database &db, const QString &sql, const QVariantList &params = {})
{
    QList<int> out;
    for (const QVariantMap &r : db.rows(sql, params))
        out << r.first().toInt();
    return out;
}

} // namespace yx::bench
