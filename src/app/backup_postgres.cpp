// Backup and restore of books on a PostgreSQL server: a backup is a pg_dump
// archive of the installation's schema, and a restore loads an archive into
// a schema beside the books in use before it takes their place.
#include "app/backup_engine.h"

#include "data/installation.h"
#include "data/paid_month_sums.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <csignal>
#include <sys/prctl.h>

namespace yx::backup_internal {

namespace {

QString findTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        const QDir versions(QStringLiteral("/usr/lib/postgresql"));
        QStringList dirs;
        for (const QString &v : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
            dirs << versions.filePath(v + QStringLiteral("/bin"));
        path = QStandardPaths::findExecutable(name, dirs);
    }
    return path;
}

QString quoteIdent(const QString &name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// Sets up a PostgreSQL client tool for the server of address; empty when
// the tool is missing.
QString preparePgTool(QProcess &p, const DbAddress &address, const QString &tool)
{
    const QString program = findTool(tool);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!address.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), address.password);
    p.setProcessEnvironment(env);
    // The tool dies with the program: a restore killed midway must not go
    // on writing behind the next start's back.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.setProgram(program);
    return program;
}

Status missingTool(const QString &tool)
{
    return Status::refused(QStringLiteral("找不到 %1 程序,请安装 PostgreSQL 客户端工具!").arg(tool));
}

QString connectionOption(const DbAddress &address)
{
    return QStringLiteral("--dbname=host=%1 port=%2 user=%3 dbname=%4")
        .arg(address.host).arg(address.port).arg(address.user, address.dbname);
}

// Runs pg_dump / pg_restore against the server of address.
Status runPgTool(const DbAddress &address, const QString &tool, QStringList args, QByteArray *output = nullptr)
{
    QProcess p;
    if (preparePgTool(p, address, tool).isEmpty())
        return missingTool(tool);
    args.prepend(connectionOption(address));
    args.prepend(QStringLiteral("--no-password"));
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted(-1) || !p.waitForFinished(-1))
        return Status::refused(QStringLiteral("%1 不能运行: %2").arg(tool, p.errorString()));
    if (output)
        *output = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return Status::refused(QStringLiteral("%1 失败: %2").arg(tool, QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
    return done();
}

Status dumpPostgres(const DbAddress &address, const QString &schema, const QString &target)
{
    return runPgTool(address, QStringLiteral("pg_dump"),
                     {QStringLiteral("--format=custom"), QStringLiteral("--schema=") + quoteIdent(schema),
                      QStringLiteral("--file=") + target});
}

QString currentSchema(Database &db) { return db.firstField(QStringLiteral("select current_schema()")).toString(); }

// The table of contents of an archive made by dumpPostgres: its schema and
// the list with the schema's own entry left out (the restore makes the
// schema itself, so that one archive fits any schema name).
struct PgArchive {
    QString schema;
    QByteArray listWithoutSchema;
};

Status readPgArchive(const DbAddress &address, const QString &file, PgArchive *out)
{
    QByteArray list;
    if (!runPgTool(address, QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, &list)) {
        QFile f(file);
        const bool archive = f.open(QIODevice::ReadOnly) && f.read(5) == "PGDMP";
        return Status::refused(archive ? kDamaged : kNotOurs);
    }
    QSet<QString> tables;       // schema.name
    QString schemaEntry;
    for (const QByteArray &raw : list.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
        if (line.startsWith(u';') || w.size() < 6) {
            out->listWithoutSchema += raw + '\n';
            continue;
        }
        // "<id>; <oid> <oid> TYPE schema name owner"
        if (w[3] == QLatin1String("SCHEMA")) {
            schemaEntry = w[5];
            continue;
        }
        // Exactly our schema: nothing that runs by itself (triggers,
        // functions, rules, views) and no table we never make.
        static const QStringList kForeign = {QStringLiteral("TRIGGER"), QStringLiteral("FUNCTION"), QStringLiteral("PROCEDURE"),
                                             QStringLiteral("RULE"), QStringLiteral("VIEW"), QStringLiteral("MATERIALIZED"),
                                             QStringLiteral("EVENT"), QStringLiteral("POLICY"), QStringLiteral("EXTENSION"),
                                             QStringLiteral("AGGREGATE"), QStringLiteral("OPERATOR"), QStringLiteral("TYPE")};
        // Our own triggers on the bills and their function are left out:
        // the restore makes them anew.
        const bool ours = (w[3] == QLatin1String("TRIGGER") && w.size() > 6 && w[5] == QLatin1String("cb")
                           && PaidMonthTriggerNames().contains(w[6]))
            || (w[3] == QLatin1String("FUNCTION") && w[5] == PaidMonthFunctionName() + QStringLiteral("()"));
        if (ours)
            continue;
        if (kForeign.contains(w[3]))
            return Status::refused(kNotOurs);
        if (w[3] == QLatin1String("TABLE") && w[4] != QLatin1String("DATA")) {
            if (!OurTables().contains(w[5]))
                return Status::refused(kNotOurs);
            tables.insert(w[4] + u'.' + w[5]);
            if (w[5] == QLatin1String("schema_version"))
                out->schema = w[4];
        }
        out->listWithoutSchema += raw + '\n';
    }
    if (!schemaEntry.isEmpty() && schemaEntry != out->schema)
        return Status::refused(kNotOurs);
    for (const char *t : {"schema_version", "baseinfo", "cs"})
        if (out->schema.isEmpty() || !tables.contains(out->schema + u'.' + QLatin1String(t)))
            return Status::refused(kNotOurs);
    return done();
}

// Copies the archive into a schema of its own, staging, in one transaction
// of psql that runs the statements pg_restore writes. The archive names its
// objects after the schema it was made from, usually the one in use: inside
// the transaction that schema is renamed aside for a moment, so that the
// archive's objects are made under their own names, and everything has its
// final name before the commit. Killed at any moment before the commit,
// the server rolls it all back; the commit is only sent once pg_restore
// has written the whole archive.
Status restoreIntoStaging(const DbAddress &address, const QString &file, const QString &listFile, const QString &archiveSchema,
                          const QString &live, const QString &aside, const QString &staging)
{
    QProcess script, sql;
    if (preparePgTool(script, address, QStringLiteral("pg_restore")).isEmpty())
        return missingTool(QStringLiteral("pg_restore"));
    if (preparePgTool(sql, address, QStringLiteral("psql")).isEmpty())
        return missingTool(QStringLiteral("psql"));
    script.setArguments({QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                         QStringLiteral("--use-list=") + listFile, QStringLiteral("--file=-"), file});
    sql.setArguments({QStringLiteral("--no-password"), QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"),
                      QStringLiteral("--set=ON_ERROR_STOP=1"), connectionOption(address)});
    sql.setStandardOutputFile(QProcess::nullDevice());
    sql.start();
    script.start();
    for (QProcess *p : {&sql, &script})
        if (!p->waitForStarted(-1))
            return Status::refused(QStringLiteral("%1 不能运行: %2").arg(QFileInfo(p->program()).fileName(), p->errorString()));

    // False once psql has stopped reading: it met an error and quit.
    auto send = [&](const QByteArray &bytes) {
        sql.write(bytes);
        while (sql.bytesToWrite() > 0)
            if (!sql.waitForBytesWritten(-1))
                return false;
        return true;
    };
    auto statement = [](const QString &text) { return (text + QStringLiteral(";\n")).toUtf8(); };
    const bool sameName = archiveSchema == live;
    QByteArray prologue = statement(QStringLiteral("begin"));
    if (sameName)
        prologue += statement(QStringLiteral("alter schema %1 rename to %2").arg(quoteIdent(live), quoteIdent(aside)));
    prologue += statement(QStringLiteral("create schema %1").arg(quoteIdent(archiveSchema)));
    bool flowing = send(prologue);
    bool first = true;
    while (flowing) {
        const QByteArray chunk = script.readAllStandardOutput();
        if (!chunk.isEmpty()) {
            flowing = send(chunk);
            if (first && restoreFaultHook)
                restoreFaultHook();
            first = false;
        } else if (script.state() == QProcess::NotRunning) {
            break;
        } else {
            script.waitForReadyRead(-1);
        }
    }
    auto psqlError = [&] {
        // No commit ever reaches the server: the transaction dies with psql.
        sql.kill();
        sql.waitForFinished(-1);
        return Status::refused(kDamaged + u'\n' + QString::fromLocal8Bit(sql.readAllStandardError()).trimmed());
    };
    if (!flowing) {
        script.kill();
        script.waitForFinished(-1);
        return psqlError();
    }
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        sql.kill();
        sql.waitForFinished(-1);
        return Status::refused(kDamaged + u'\n' + QString::fromLocal8Bit(script.readAllStandardError()).trimmed());
    }
    QByteArray epilogue;
    if (archiveSchema != staging)
        epilogue += statement(QStringLiteral("alter schema %1 rename to %2").arg(quoteIdent(archiveSchema), quoteIdent(staging)));
    if (sameName)
        epilogue += statement(QStringLiteral("alter schema %1 rename to %2").arg(quoteIdent(aside), quoteIdent(live)));
    epilogue += statement(QStringLiteral("commit"));
    if (!send(epilogue))
        return psqlError();
    sql.closeWriteChannel();
    if (!sql.waitForFinished(-1) || sql.exitStatus() != QProcess::NormalExit || sql.exitCode() != 0)
        return psqlError();
    return done();
}

// The archive is restored into a schema of its own beside the books in use,
// checked there, and put in their place in one transaction: at every
// instant the schema in use holds the old books or the new ones.
Status restorePostgres(Context &ctx, const QString &file, const ProgressFn &progress, const WorkRunner &run, QString *keptAs)
{
    const DbAddress address = ctx.database().address();
    const QString schema = currentSchema(ctx.database());
    // The server would give the schemas below one name, or the name of the books.
    if (!SchemaNameFits(schema))
        return Status::refused(SchemaNameTooLongText(schema));
    const QString kept = KeptAsName(ctx.homeDir, QStringLiteral(".jbk"));
    const QString aside = RestoreAsideSchema(schema);
    const QString staging = RestoreStagingSchema(schema);
    Status s = run([&]() -> Status {
        if (progress)
            progress(0, 0);
        PgArchive archive;
        if (Status r = readPgArchive(address, file, &archive); !r)
            return r;
        QString error;
        std::unique_ptr<Database> db = Database::open(address, QString(), &error);
        if (!db)
            return Status::refused(QStringLiteral("连接不上数据库!") + u'\n' + error);
        // A part file of BackUp/: one a killed restore leaves is removed at the next start.
        QTemporaryFile listFile(QDir(BackupFolder(ctx)).filePath(QStringLiteral("restore-list.part-XXXXXX")));
        if (!listFile.open() || listFile.write(archive.listWithoutSchema) != archive.listWithoutSchema.size() || !listFile.flush())
            return Failed(listFile.errorString());
        const FileClaim claim(listFile.fileName());
        try {
            auto schemaExists = [&](const QString &name) {
                return db->hasRows(QStringLiteral("select 1 from information_schema.schemata where schema_name=?"), {name});
            };
            const QString dropStaging = QStringLiteral("drop schema if exists %1 cascade").arg(quoteIdent(staging));
            // Left by a restore of an earlier version of the program that was
            // killed: it may hold the only copy of the books, so it is never
            // dropped here.
            if (schemaExists(aside))
                return Status::refused(UnfinishedRestoreText(aside));
            // A copy that a killed restore never put in place holds nothing
            // the books in use do not.
            db->exec(dropStaging);
            if (archive.schema != schema && schemaExists(archive.schema))
                return Status::refused(QStringLiteral("服务器上已有名为 %1 的另一套数据,不能恢复到这里!").arg(archive.schema));
            // From here until the new books are in place the other desks'
            // transactions are refused; those under way end first, so the copy
            // kept below holds every write another desk was told was saved.
            if (!db->holdBooksAlone(30000))
                return Status::refused(kInUse);
            // The database being replaced is kept as an ordinary backup first.
            if (Status d = dumpPostgres(address, schema, kept); !d)
                return d;
            if (Status r = restoreIntoStaging(address, file, listFile.fileName(), archive.schema, schema, aside, staging); !r)
                return r;
            db->exec(QStringLiteral("set search_path to %1").arg(quoteIdent(staging)));
            const int version = StoredSchemaVersion(*db);
            Status fits = CheckBackupVersion(version);
            if (fits)
                fits = CheckBackupShape(*db, version);
            if (fits) {
                Transaction sums(*db);
                RebuildPaidMonthSums(*db);
                sums.commit();
            }
            db->exec(QStringLiteral("set search_path to %1").arg(quoteIdent(schema)));
            if (!fits) {
                db->exec(dropStaging);
                return fits;
            }
            if (restoreFaultHook)
                restoreFaultHook();
            Transaction swap(*db);
            db->exec(QStringLiteral("alter schema %1 rename to %2").arg(quoteIdent(schema), quoteIdent(aside)));
            db->exec(QStringLiteral("alter schema %1 rename to %2").arg(quoteIdent(staging), quoteIdent(schema)));
            db->exec(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(aside)));
            swap.commit();
        } catch (const DbError &e) {
            return Failed(e.driverText());
        }
        return done();
    });
    if (!s) {
        QFile::remove(kept);
        return s;
    }
    ctx.db.reset();
    if (keptAs)
        *keptAs = kept;
    return done();
}

class PostgresBackup : public Engine {
public:
    BackupWork prepareBackup(Database &db) const override
    {
        return [address = db.address(), schema = currentSchema(db)](QTemporaryFile &part, const ProgressFn &progress) {
            if (progress)
                progress(0, 0);
            part.close();
            return dumpPostgres(address, schema, part.fileName());
        };
    }

    Status restore(Context &ctx, const QString &file, const ProgressFn &progress, const WorkRunner &run,
                   QString *keptAs) const override
    {
        return restorePostgres(ctx, file, progress, run, keptAs);
    }

    // The copy a killed restore never put in place; a restore at work holds
    // the books alone, so this is never one still being checked.
    void removeLeftovers(Database &db) const override
    {
        try {
            const QString staging = db.firstField(QStringLiteral("select schema_name from information_schema.schemata"
                                                                 " where schema_name = current_schema() || '_restore_staging'")).toString();
            if (!staging.isEmpty() && db.holdBooksAlone(0)) {
                db.execSql(QStringLiteral("drop schema if exists %1 cascade").arg(quoteIdent(staging)));
                db.releaseBooks();
            }
        } catch (const DbError &) {
            // Tidying up is no reason to refuse the start.
        }
    }
};

} // namespace

const Engine &PostgresEngine()
{
    static const PostgresBackup engine;
    return engine;
}

} // namespace yx::backup_internal
