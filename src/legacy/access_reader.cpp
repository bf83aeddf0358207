#include "legacy/access_reader.h"

#include <QDateTime>
#include <QFile>
#include <cmath>
#include <cstring>

// libmdb's header pulls in glib; it stays inside this file.
#include <mdbtools.h>

namespace yx {

namespace {

// Texts are converted into a buffer of the handle's bind size; memo values
// may be far longer than a text column (the old program's remarks).
constexpr size_t kTextBindSize = 16 * 1024;
constexpr size_t kMemoBindSize = 1024 * 1024;

AccessFile::Kind kindOf(int type)
{
    switch (type) {
    case MDB_BOOL: return AccessFile::Kind::Bool;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: return AccessFile::Kind::Integer;
    case MDB_MONEY: return AccessFile::Kind::Money;
    case MDB_FLOAT:
    case MDB_DOUBLE: return AccessFile::Kind::Number;
    case MDB_DATETIME: return AccessFile::Kind::Date;
    case MDB_TEXT: return AccessFile::Kind::Text;
    case MDB_MEMO: return AccessFile::Kind::Memo;
    case MDB_OLE: return AccessFile::Kind::Binary;
    default: return AccessFile::Kind::Other;
    }
}

template <typename T>
T readLe(const void *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;   // the Access file is little-endian, as is every machine we run on
}

// Access keeps a date as days since 1899-12-30, the time as the fraction
// of a day (for dates before that day the fraction counts forward too).
QDateTime accessDate(double td)
{
    const double day = std::trunc(td);
    const qint64 seconds = qint64(std::llround(std::fabs(td - day) * 86400.0));
    const QDate d = QDate(1899, 12, 30).addDays(qint64(day));
    return QDateTime(d, QTime(0, 0).addSecs(int(seconds % 86400)));
}

QString takeText(char *text)
{
    QString s = QString::fromUtf8(text ? text : "");
    g_free(text);
    return s;
}

} // namespace

QString NotAccessFileText()
{
    return QStringLiteral("所选文件不是旧版的数据文件(Access 数据库),不能导入!");
}

QString DamagedAccessFileText()
{
    return QStringLiteral("旧版数据文件已损坏,不能导入!");
}

struct AccessFile::Impl {
    MdbHandle *mdb = nullptr;
    ~Impl()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

struct AccessFile::Reader::Impl {
    MdbHandle *mdb = nullptr;
    MdbTableDef *table = nullptr;
    ~Impl()
    {
        if (table)
            mdb_free_tabledef(table);
    }
};

AccessFile::~AccessFile() = default;
AccessFile::Reader::~Reader() = default;

std::unique_ptr<AccessFile> AccessFile::open(const QString &path, QString *error)
{
    // The database page starts with 00 01 00 00 and "Standard Jet DB";
    // anything else is not a file of the old program.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("不能读取文件: %1").arg(path);
        return nullptr;
    }
    const QByteArray head = f.read(4096);
    f.close();
    if (head.size() < 4096 || head[0] != 0 || !head.mid(4, 15).startsWith("Standard Jet DB")) {
        *error = NotAccessFileText();
        return nullptr;
    }
    std::unique_ptr<AccessFile> file(new AccessFile);
    file->d = std::make_unique<Impl>();
    file->d->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!file->d->mdb || !mdb_read_catalog(file->d->mdb, MDB_TABLE)) {
        *error = DamagedAccessFileText();
        return nullptr;
    }
    mdb_set_bind_size(file->d->mdb, kTextBindSize);
    return file;
}

QStringList AccessFile::tables() const
{
    QStringList names;
    for (guint i = 0; i < d->mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(d->mdb->catalog, i));
        if (mdb_is_user_table(entry))
            names << QString::fromUtf8(entry->object_name).toLower();
    }
    return names;
}

bool AccessFile::hasTable(const QString &name) const
{
    return tables().contains(name.toLower());
}

std::unique_ptr<AccessFile::Reader> AccessFile::read(const QString &tableName, QString *error)
{
    MdbCatalogEntry *found = nullptr;
    for (guint i = 0; i < d->mdb->num_catalog && !found; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(d->mdb->catalog, i));
        if (mdb_is_user_table(entry) && QString::fromUtf8(entry->object_name).compare(tableName, Qt::CaseInsensitive) == 0)
            found = entry;
    }
    std::unique_ptr<Reader> r(new Reader);
    r->d = std::make_unique<Reader::Impl>();
    r->d->mdb = d->mdb;
    r->d->table = found ? mdb_read_table(found) : nullptr;
    if (!r->d->table || !mdb_read_columns(r->d->table) || r->d->table->num_cols > 255) {
        *error = DamagedAccessFileText();
        return nullptr;
    }
    for (guint i = 0; i < r->d->table->num_cols; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(r->d->table->columns, i));
        r->m_columns.push_back({QString::fromUtf8(col->name).toLower(), kindOf(col->col_type)});
    }
    mdb_rewind_table(r->d->table);
    return r;
}

int AccessFile::Reader::rowCount() const
{
    return int(d->table->num_rows);
}

bool AccessFile::Reader::next(std::vector<QVariant> &values)
{
    MdbTableDef *table = d->table;
    MdbHandle *mdb = d->mdb;
    if (!mdb_fetch_row(table))
        return false;
    // The row just fetched is cracked again for its null flags, which the
    // bound texts cannot tell from empty text, and for the raw bytes of
    // numbers, currency and dates.
    int start = 0;
    size_t size = 0;
    mdb_find_row(mdb, int(table->cur_row) - 1, &start, &size);
    start &= 0x1fff;
    MdbField fields[256];
    mdb_crack_row(table, start, size, fields);
    values.assign(table->num_cols, QVariant());
    for (guint i = 0; i < table->num_cols; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        const MdbField &f = fields[i];
        if (col->col_type == MDB_BOOL) {
            values[i] = !f.is_null;
            continue;
        }
        if (f.is_null)
            continue;
        const unsigned char *p = mdb->pg_buf + f.start;
        switch (col->col_type) {
        case MDB_BYTE: values[i] = int(p[0]); break;
        case MDB_INT: values[i] = int(readLe<qint16>(p)); break;
        case MDB_LONGINT: values[i] = int(readLe<qint32>(p)); break;
        // Currency is a count of ten-thousandths: exact to the cent.
        case MDB_MONEY: values[i] = double(readLe<qint64>(p)) / 10000.0; break;
        case MDB_FLOAT: values[i] = double(readLe<float>(p)); break;
        case MDB_DOUBLE: values[i] = readLe<double>(p); break;
        case MDB_DATETIME: values[i] = accessDate(readLe<double>(p)); break;
        case MDB_TEXT:
            values[i] = f.siz > 0 ? takeText(mdb_col_to_string(mdb, mdb->pg_buf, f.start, MDB_TEXT, f.siz)) : QStringLiteral("");
            break;
        case MDB_MEMO:
            mdb_set_bind_size(mdb, kMemoBindSize);
            values[i] = takeText(mdb_col_to_string(mdb, mdb->pg_buf, f.start, MDB_MEMO, f.siz));
            mdb_set_bind_size(mdb, kTextBindSize);
            break;
        default: break;   // pictures and other kinds are not read
        }
    }
    return true;
}

} // namespace yx
