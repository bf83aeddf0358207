#include "data/installation.h"

#include "data/books_lock.h"
#include "data/newid.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace yx {

namespace {

const char *const kFolders[] = {"BackUp", "image", "image_dj", "log", "report"};

// The rows a new database needs: the cs row and the operator system. The
// operator is created first so that no house ever gets id 1 (a tenant's
// expand8 = 1 means "no house yet").
void seedDatabase(Database &db)
{
    Transaction tx(db);
    if (!db.hasRows(QStringLiteral("select 1 from cs")))
        db.exec(QStringLiteral("insert into cs(comp, lxdh, mrjz, ismoney, iscb, rs, mq, ls, df, md3, md1, md2, iszc, clientflag)"
                               " values('', '', 0, ?, ?, 5, 60, 0, 0, ?, 0, 0, ?, '6666666666')"),
                {false, false, false, false});
    if (!db.hasRows(QStringLiteral("select 1 from baseinfo where flag=9 and code='system'"))) {
        const int id = NewId(db, QStringLiteral("baseinfo"));
        db.exec(QStringLiteral("insert into baseinfo(id, flag, code, name, expand1, istrue, expand10, expand17, expand21,"
                               " expand22, expand25, is_field1, is_field2, is_field3, is_field5, isby3, expand11,"
                               " is_field4, is_field6, isby8, isby26, clientflag)"
                               " values(?, 9, 'system', '系统管理员', '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '6666666666')"),
                {id, true, true, true, true, true, true, true, true, true, true, true, false, false, false, false, false});
    }
    tx.commit();
}

// What the user reads when the books cannot be opened or made: our own
// sentence; the database's or the file system's words go to the error log.
// A refusal already in our words (a database of a newer program, one that
// is not ours) is passed on as it is.
QString openFailureText(const QString &homeDir, const DbAddress &address, const QString &detail)
{
    if (detail == NotOurDatabaseText() || detail == BooksBusyText() || detail.startsWith(QStringLiteral("该数据库由更新版本的程序创建")))
        return detail;
    LogFailure(homeDir, QStringLiteral("open ") + address.displayText(), detail);
    struct Known {
        const char *said;
        const char *meant;
    };
    static const Known known[] = {
        {"file is not a database", "数据库文件不是本系统能打开的格式,可能已经损坏"},
        {"malformed", "数据库文件已经损坏,请从最近的正常备份恢复"},
        {"disk I/O error", "读写数据库文件时磁盘出错"},
        {"database or disk is full", "磁盘已满"},
        {"unable to open database file", "打不开数据库文件"},
        {"readonly database", "数据库文件不能写入"},
        {"database is locked", "数据库文件正被其他程序占用"},
        {"password authentication failed", "数据库服务器不接受该用户名或密码"},
        {"no password supplied", "数据库服务器要求输入密码"},
        {"does not exist", "数据库服务器上没有所填的数据库或用户"},
        {"permission denied", "数据库服务器不允许该用户使用这些数据"},
        {"Connection refused", "连接不上数据库服务器"},
        {"could not connect", "连接不上数据库服务器"},
        {"timeout expired", "连接数据库服务器超时"},
        {"could not translate host name", "找不到数据库服务器"},
        {"server closed the connection", "数据库服务器断开了连接"},
    };
    QString meant = QStringLiteral("数据库出错");
    for (const Known &k : known)
        if (detail.contains(QLatin1String(k.said), Qt::CaseInsensitive)) {
            meant = QString::fromUtf8(k.meant);
            break;
        }
    return QStringLiteral("连接不上数据库!\n%1 (%2),详细信息已记入错误日志。").arg(meant, address.displayText());
}

bool writable(const QString &dir)
{
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".probe_XXXXXX")));
    return probe.open();
}

} // namespace

QString RestoreAsideSchema(const QString &schema) { return schema + QStringLiteral("_before_restore"); }

QString RestoreStagingSchema(const QString &schema) { return schema + QStringLiteral("_restore_staging"); }

bool SchemaNameFits(const QString &schema)
{
    return schema.toUtf8().size() <= kMaxSchemaNameBytes;
}

QString SchemaNameTooLongText(const QString &schema)
{
    return QStringLiteral("数据库地址中的账本名称 (schema) 太长: %1\n最多%2个字节 (%3个汉字),请在 login.ini 中改短。")
        .arg(schema).arg(kMaxSchemaNameBytes).arg(kMaxSchemaNameBytes / 3);
}

QString UnfinishedRestoreText(const QString &asideSchema)
{
    return QStringLiteral("上次数据恢复没有完成,恢复前的数据保存在服务器的 %1 中,请先处理后再使用!").arg(asideSchema);
}

QString MissingBooksText(const QString &schema) { return QStringLiteral("连接的数据库中没有账本: ") + schema; }

bool IsMissingBooksRefusal(const QString &message) { return message.startsWith(MissingBooksText(QString())); }

QString DefaultHomeDir()
{
    const QByteArray env = qgetenv("YANXIA_HOME");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (xdg.isEmpty())
        return QDir::home().filePath(QStringLiteral(".local/share/yanxia"));
    return QDir(QString::fromLocal8Bit(xdg)).filePath(QStringLiteral("yanxia"));
}

QString ResolveHomeDir(const QString &option)
{
    return QDir(option.isEmpty() ? DefaultHomeDir() : option).absolutePath();
}

Status InstallDefaultReports(const QString &homeDir)
{
    // The print templates travel inside the program as resources; a copy
    // of each goes into report/ when it is not there, and a landlord's
    // edited file is never replaced.
    QDir report(QDir(homeDir).filePath(QStringLiteral("report")));
    if (!report.mkpath(QStringLiteral(".")))
        return Status::refused(QStringLiteral("不能创建文件夹: %1").arg(report.path()));
    const QDir shipped(QStringLiteral(":/yanxia/report"));
    for (const QString &name : shipped.entryList(QDir::Files)) {
        const QString target = report.filePath(name);
        if (QFileInfo::exists(target))
            continue;
        // Another program starting at the same moment may have put it there.
        if (!QFile::copy(shipped.filePath(name), target) && !QFileInfo::exists(target))
            return Status::refused(QStringLiteral("不能写入打印模板: %1").arg(target));
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    }
    return done();
}

Status InitInstallation(const QString &homeDir)
{
    QDir home(homeDir);
    if (!home.mkpath(QStringLiteral("."))) 
        return Status::refused(QStringLiteral("不能创建数据文件夹: %1").arg(homeDir));
    // A second program setting up the same folder waits for the first and
    // then finds everything made. Books others already use are shared with
    // them: making what is missing never gets in their way.
    BooksLock setUp = BooksLock::exclusive(homeDir, 0);
    if (!setUp.held())
        setUp = BooksLock::shared(homeDir, kBooksWaitMs);
    if (!setUp.held())
        return Status::refused(BooksBusyText());
    if (!writable(homeDir))
        return Status::refused(QStringLiteral("数据文件夹不能写入: %1").arg(homeDir));
    for (const char *f : kFolders)
        if (!home.mkpath(QString::fromLatin1(f)))
            return Status::refused(QStringLiteral("不能创建文件夹: %1").arg(home.filePath(QString::fromLatin1(f))));
    if (Status s = InstallDefaultReports(homeDir); !s)
        return s;
    QString error;
    if (!WriteDefaultSettingsFiles(homeDir, &error))
        return Status::refused(error);

    Settings s;
    LoadSettingsFiles(homeDir, s);
    DbAddress address;
    if (!DbAddress::parse(s.ip, homeDir, &address, &error))
        return Status::refused(error);
    if (address.dialect == Dialect::Postgres && !SchemaNameFits(address.schema))
        return Status::refused(SchemaNameTooLongText(address.schema));
    address.createSchema = true;
    const bool newFile = address.dialect == Dialect::Sqlite && !QFile::exists(address.sqliteFile);
    {
        std::unique_ptr<Database> db = Database::open(address, homeDir, &error);
        if (!db)
            return Status::refused(openFailureText(homeDir, address, error));
        bool ok = MigrateSchema(*db, &error);
        if (ok) {
            try {
                seedDatabase(*db);
            } catch (const DbError &e) {
                ok = false;
                error = e.driverText();
            }
        }
        if (!ok) {
            db.reset();
            if (newFile) {
                QFile::remove(address.sqliteFile);
                QFile::remove(address.sqliteFile + QStringLiteral("-wal"));
                QFile::remove(address.sqliteFile + QStringLiteral("-shm"));
            }
            return Status::refused(openFailureText(homeDir, address, error));
        }
    }
    {
        DbAddress fields;
        fields.dialect = Dialect::Sqlite;
        fields.sqliteFile = home.filePath(QStringLiteral("bd_fields.db"));
        std::unique_ptr<Database> fdb = Database::open(fields, homeDir, &error);
        if (!fdb)
            return Status::refused(openFailureText(homeDir, fields, error));
        try {
            CreateFieldsSchema(*fdb);
        } catch (const DbError &e) {
            return Status::refused(openFailureText(homeDir, fields, e.driverText()));
        }
    }
    return done();
}

namespace {
bool IsEmptyFolder(const QString &dir)
{
    return QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
} // namespace

Result<std::shared_ptr<Context>> OpenInstallationAt(const QString &homeDir, const QString &addressText, bool createInEmptyFolder)
{
    using R = Result<std::shared_ptr<Context>>;
    auto ctx = std::make_shared<Context>();
    ctx->homeDir = homeDir;
    QString error;
    DbAddress address;
    if (!DbAddress::parse(addressText, homeDir, &address, &error))
        return R::refused(error);
    // Waits while another program makes the installation or restores its
    // books: what is there is only looked at once they are whole.
    BooksLock looking = BooksLock::shared(homeDir, kBooksWaitMs);
    if (!looking.held())
        return R::refused(BooksBusyText());
    if (address.dialect == Dialect::Sqlite && QFileInfo(address.sqliteFile).size() == 0) {
        // Books are only ever made in an empty folder: a missing or empty
        // fw.db beside the rest of an installation is lost data, and a
        // mistyped folder must not become a new installation.
        if (!IsEmptyFolder(homeDir) && QFileInfo::exists(homeDir))
            return R::refused(QStringLiteral("数据库文件不存在或已损坏: %1").arg(address.sqliteFile));
        if (!createInEmptyFolder)
            return R::refused(QStringLiteral("%1 中没有本系统的数据,请先初始化 (yanxiactl init)。").arg(homeDir));
        // Made with the folder held alone.
        looking.release();
        if (Status s = InitInstallation(homeDir); !s)
            return R::refused(s.message());
        looking = BooksLock::shared(homeDir, kBooksWaitMs);
        if (!looking.held())
            return R::refused(BooksBusyText());
    }
    // Read only now: a new installation has just written its fields.ini and
    // login.ini, and the first run must work with their names and switches.
    LoadSettingsFiles(homeDir, ctx->settings);
    // An installation made before a template was added gets it now; a
    // read-only folder is no reason to refuse opening the books.
    InstallDefaultReports(homeDir);
    if (address.dialect == Dialect::Sqlite) {
        // A folder or file that cannot be written (a read-only medium, a
        // folder of another user) still shows its books.
        QFile probe(address.sqliteFile);
        address.readOnly = !writable(homeDir) || !probe.open(QIODevice::ReadWrite);
    }
    ctx->db = Database::open(address, homeDir, &error);
    if (!ctx->db)
        return R::refused(openFailureText(homeDir, address, error));
    try {
        // A restore killed midway leaves the books it replaced aside; the
        // schema in use may then be empty or half restored.
        if (!ctx->db->isSqlite()) {
            const QString schema = ctx->db->firstField(QStringLiteral("select current_schema()")).toString();
            const QString aside = RestoreAsideSchema(schema);
            // Books whose name leaves no room for it are never restored (and
            // the server would cut the name down to theirs).
            if (SchemaNameFits(schema) && ctx->db->hasRows(QStringLiteral("select 1 from information_schema.schemata where schema_name=?"), {aside}))
                return R::refused(UnfinishedRestoreText(aside));
        }
        const int stored = StoredSchemaVersion(*ctx->db);
        // A server schema without books (missing, or empty) is never filled
        // by opening it: the schema in login.ini may be mistyped.
        if (stored == 0 && !ctx->db->isSqlite())
            return R::refused(MissingBooksText(address.schema.isEmpty() ? QStringLiteral("public") : address.schema));
        if (stored != CurrentSchemaVersion() && ctx->db->isReadOnly())
            return R::refused(QStringLiteral("数据文件夹是只读的,这套数据需要升级后才能使用: %1").arg(homeDir));
        if (stored != CurrentSchemaVersion()) {
            if (!MigrateSchema(*ctx->db, &error))
                return R::refused(openFailureText(homeDir, address, error));
            seedDatabase(*ctx->db);
        }
        LoadParameters(*ctx->db, ctx->settings);
        CreateSessionWorkTables(*ctx->db);
    } catch (const DbError &e) {
        return R::refused(openFailureText(homeDir, address, e.driverText()));
    } catch (const Refusal &r) {
        // Another desk is restoring the books.
        return R::refused(r.message());
    }
    DbAddress fields;
    fields.dialect = Dialect::Sqlite;
    fields.sqliteFile = QDir(homeDir).filePath(QStringLiteral("bd_fields.db"));
    if (QFile::exists(fields.sqliteFile))
        ctx->fieldsDb = Database::open(fields, homeDir, &error);
    return R(ctx);
}

Result<std::shared_ptr<Context>> OpenInstallation(const QString &homeDir, bool createInEmptyFolder)
{
    if (Status s = CheckLoginIni(homeDir); !s)
        return Result<std::shared_ptr<Context>>::refused(s.message());
    Settings s;
    LoadSettingsFiles(homeDir, s);
    return OpenInstallationAt(homeDir, s.ip, createInEmptyFolder);
}

} // namespace yx
