#pragma once
// The demo installation bench_operations measures on: made once with the
// demo generator and kept in a cache folder, and its rows copied into a
// PostgreSQL schema of their own.
#include "operation_timing.h"
#include "app/demo.h"
#include "common/ini.h"
#include "data/schema.h"

#include <QDir>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <malloc.h>

namespace yx::bench {

// ---- the demo installation, made once -------------------------------------------

inline QString cacheRoot(const Options &o)
{
    if (!o.cache.isEmpty())
        return o.cache;
    const QByteArray env = qgetenv("YANXIA_BENCH_CACHE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir::home().filePath(QStringLiteral(".cache/yanxia-bench"));
}

// The cached home folder with the demo of these options, made when missing.
inline QString demoHome(const Options &o)
{
    const QString name = QStringLiteral("demo-h%1-m%2-s%3-%4").arg(o.houses).arg(o.months).arg(o.seed).arg(DateText(kToday));
    QDir root(cacheRoot(o));
    const QString home = root.filePath(name);
    if (QFile::exists(QDir(home).filePath(QStringLiteral("demo.json"))))
        return home;

    if (!root.mkpath(QStringLiteral(".")))
        fail(QStringLiteral("cannot create %1").arg(root.path()));
    const QString building = home + QStringLiteral(".part");
    QDir(building).removeRecursively();
    mustOk(InitInstallation(building), "init");
    DemoSummary summary;
    {
        std::shared_ptr<Context> ctx = open(building);
        DemoOptions d;
        d.houses = o.houses;
        d.months = o.months;
        d.seed = o.seed;
        QElapsedTimer t;
        t.start();
        d.progress = [&](const DemoProgress &p) {
            std::fprintf(stderr, "demo %d/%d months, %d bills, %.0f s\n", p.monthsDone, p.months, p.counts.bills,
                         t.elapsed() / 1000.0);
        };
        std::fprintf(stderr, "making the demo installation in %s (once)\n", qPrintable(home));
        summary = must(GenerateDemoData(*ctx, d), "demo");
        ctx->database().exec(QStringLiteral("analyze"));
        ctx->database().exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        const QJsonObject info{{QStringLiteral("houses"), o.houses}, {QStringLiteral("months"), o.months},
                               {QStringLiteral("seed"), int(o.seed)}, {QStringLiteral("bills"), summary.counts.bills},
                               {QStringLiteral("seconds"), t.elapsed() / 1000.0}};
        QFile f(QDir(building).filePath(QStringLiteral("demo.json")));
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(info).toJson()) < 0)
            fail(QStringLiteral("cannot write %1").arg(f.fileName()));
    }
    if (!QDir().rename(building, home))
        fail(QStringLiteral("cannot rename %1").arg(building));
    return home;
}

inline void copyFolder(const QString &from, const QString &to)
{
    const QDir root(QDir(from).absolutePath());
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(root.relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target))
            fail(QStringLiteral("cannot copy %1").arg(file));
    }
}

// ---- a PostgreSQL copy of the demo --------------------------------------------

inline QString psqlProgram()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("psql"));
    return onPath.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin/psql") : onPath;
}

inline QByteArray csvField(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QByteArray::number(v.toLongLong());
    default: {
        QByteArray s = v.toString().toUtf8();
        s.replace('"', "\"\"");
        return '"' + s + '"';
    }
    }
}

// Copies every row of the business tables of the SQLite file into the
// (freshly made, emptied) tables of the server schema.
inline void copyToPostgres(Database &from, Database &to, const QString &address, const QString &schema)
{
    const QStringList tables = {QStringLiteral("baseinfo"), QStringLiteral("client_into"), QStringLiteral("cb"),
                                QStringLiteral("tf"), QStringLiteral("maxvalue"), QStringLiteral("cs"),
                                QStringLiteral("bfy"), QStringLiteral("dx")};
    for (const QString &t : tables)
        to.exec(QStringLiteral("delete from %1").arg(t));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c search_path=%1").arg(schema));
    for (const QString &t : tables) {
        QSqlQuery q = from.openSql(QStringLiteral("select * from %1").arg(t));
        const QSqlRecord rec = q.record();
        QStringList cols;
        for (int i = 0; i < rec.count(); ++i)
            cols << rec.fieldName(i);
        QProcess psql;
        psql.setProcessEnvironment(env);
        psql.setProcessChannelMode(QProcess::ForwardedChannels);
        psql.start(psqlProgram(), {QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), address,
                                   QStringLiteral("-c"),
                                   QStringLiteral("\\copy %1(%2) from stdin with (format csv)").arg(t, cols.join(u','))});
        if (!psql.waitForStarted())
            fail(QStringLiteral("cannot start %1").arg(psqlProgram()));
        QByteArray chunk;
        while (q.next()) {
            for (int i = 0; i < cols.size(); ++i) {
                if (i)
                    chunk += ',';
                chunk += csvField(q.value(i));
            }
            chunk += '\n';
            if (chunk.size() > (1 << 20)) {
                psql.write(chunk);
                psql.waitForBytesWritten(-1);
                chunk.clear();
            }
        }
        psql.write(chunk);
        psql.closeWriteChannel();
        if (!psql.waitForFinished(-1) || psql.exitCode() != 0)
            fail(QStringLiteral("copying %1 to the server failed").arg(t));
    }
    // Settled as books in use are: the rows marked visible and counted, so
    // that the server's own vacuum of the fresh tables does not run into
    // the measurements.
    to.exec(QStringLiteral("vacuum analyze"));
}

// A copy of the cached demo's home folder in work whose login.ini points
// to a schema of its own on the server: made with init and filled from
// the copied SQLite file, unless `copy` is false (a schema kept from an
// earlier run). The cached folder itself is never opened: a program with a
// newer schema would upgrade it in place for every other checkout.
inline void serverCopyOfDemo(const QString &cached, const QString &work, const QString &server, const QString &schema,
                             bool copy)
{
    copyFolder(cached, work);
    std::shared_ptr<Context> from = copy ? open(work) : nullptr;
    {
        IniFile login(QDir(work).filePath(QStringLiteral("login.ini")));
        login.setValue(QStringLiteral("login1"), QStringLiteral("ip"), server + QStringLiteral("?schema=") + schema);
        login.save();
    }
    if (copy) {
        mustOk(InitInstallation(work), "init on the server");
        std::shared_ptr<Context> to = open(work);
        QElapsedTimer t;
        t.start();
        copyToPostgres(from->database(), to->database(), server, schema);
        std::fprintf(stderr, "copied the demo to the server in %.0f s\n", t.elapsed() / 1000.0);
    }
    from.reset();
    QFile::remove(QDir(work).filePath(QStringLiteral("fw.db")));
}

// Runs measure(home) on a server copy of the demo (YANXIA_BENCH_DB, a
// schema named after the program and its process), then drops the schema
// unless the options keep it. False when no server is set.
template <typename F>
bool OnServerCopy(const Options &o, const QString &cached, const char *prefix, F &&measure)
{
    const QString server = QString::fromLocal8Bit(qgetenv("YANXIA_BENCH_DB"));
    if (server.isEmpty())
        return false;
    const QString schema = o.reuse.isEmpty() ? QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(QCoreApplication::applicationPid())
                                             : o.reuse;
    QTemporaryDir work;
    serverCopyOfDemo(cached, work.path(), server, schema, o.reuse.isEmpty());
    // What the copy read is handed back to the system: the memory measured
    // next is the program's, which never makes such a copy.
    malloc_trim(0);
    measure(work.path());
    if (o.keep || !o.reuse.isEmpty())
        std::printf("\nkept: %s?schema=%s\n", qPrintable(server), qPrintable(schema));
    else
        open(work.path())->database().execSql(QStringLiteral("drop schema \"%1\" cascade").arg(schema));
    return true;
}

} // namespace yx::bench
