#include "legacy/access_reader.h"

#include "common/quiet_stderr.h"

#include <QDateTime>
#include <QFile>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

// libmdb's header pulls in glib; it stays inside this file.
#include <mdbtools.h>

namespace yx {

namespace {

// Jet 3 texts go through libmdb's code page conversion into a buffer of the
// handle's bind size; Jet 4 texts and every memo are decoded here.
constexpr size_t kTextBindSize = 16 * 1024;
// A long value's header: its length with the kind of storage in the top
// bits, then where it is stored.
constexpr int kMemoHeader = 12;

AccessFile::Kind kindOf(int type)
{
    switch (type) {
    case MDB_BOOL: return AccessFile::Kind::Bool;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: return AccessFile::Kind::Integer;
    case MDB_MONEY:
    case MDB_NUMERIC: return AccessFile::Kind::Money;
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

// A Single holds about seven digits: 8407.8 is kept as 8407.7998046875. The
// shortest decimal that gives back the same Single is what was typed.
double singleValue(float f)
{
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, f);
    return QByteArray(text, int(r.ptr - text)).toDouble();
}

// A Decimal is read through the decimal text libmdb makes of it with the
// column's scale, so that 12.3456 is the double nearest 12.3456 as the
// currency columns are. (libmdb keeps a Decimal column's precision and
// scale in each other's fields and its own export passes them crossed; the
// call is made as that export makes it.)
QVariant decimalValue(MdbHandle *mdb, int start, const MdbColumn *col)
{
    char *text = mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec);
    bool ok = false;
    const double v = QByteArray(text ? text : "").trimmed().toDouble(&ok);
    g_free(text);
    return ok ? QVariant(v) : QVariant();
}

// Jet 4 keeps a text as UTF-16 units, or, where that is shorter,
// "compressed": after FF FE one byte a character, a zero byte switching
// to two bytes a character and back. Decoded here as the units stand, so
// that a character outside the basic plane (a surrogate pair) arrives
// whole; half a pair on its own is replaced by U+FFFD, a NUL dropped, and
// both counted.
QString jet4Text(const unsigned char *p, size_t n, int *replaced)
{
    QString s(qsizetype(n), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    qsizetype len = 0;
    if (n >= 2 && p[0] == 0xff && p[1] == 0xfe) {
        bool compressed = true;
        for (size_t i = 2; i < n;) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out[len++] = char16_t(p[i]);
                ++i;
            } else if (i + 1 < n) {
                out[len++] = char16_t(p[i] | p[i + 1] << 8);
                i += 2;
            } else {
                break;
            }
        }
    } else {
        for (size_t i = 0; i + 1 < n; i += 2)
            out[len++] = char16_t(p[i] | p[i + 1] << 8);
    }
    // A NUL is kept by no text column of a server: it is dropped.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < len; ++i) {
        const char16_t c = out[i];
        if (c == 0) {
            ++*replaced;
        } else if (QChar::isHighSurrogate(c) && i + 1 < len && QChar::isLowSurrogate(out[i + 1])) {
            out[kept++] = c;
            out[kept++] = out[++i];
        } else if (QChar::isSurrogate(c)) {
            out[kept++] = QChar::ReplacementCharacter;
            ++*replaced;
        } else {
            out[kept++] = c;
        }
    }
    s.truncate(kept);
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

QString DamagedAccessTableText(const QString &table, const QString &why)
{
    return QStringLiteral("旧版数据文件已损坏(表 %1: %2),不能导入!").arg(table, why);
}

struct AccessFile::Impl {
    MdbHandle *mdb = nullptr;
    QStringList complaints;
    ~Impl()
    {
        if (mdb)
            quietly([this] { mdb_close(mdb); });
    }
    // Runs libmdb's work; true when the library kept quiet. libmdb tells
    // what it cannot read with fprintf on stderr: those words are for the
    // error log, not for the user, and they are the surest sign of a
    // damaged file. stderr belongs to the whole process (the desktop reads
    // on a worker thread), so it is taken for one call or one row at a
    // time, and little that another thread prints meanwhile is taken too.
    bool quietly(const std::function<void()> &call)
    {
        QString said;
        {
            QuietStderr quiet;
            call();
            said = quiet.text().trimmed();
        }
        if (said.isEmpty())
            return true;
        complaints << said;
        return false;
    }
};

struct AccessFile::Reader::Impl {
    AccessFile::Impl *file = nullptr;
    MdbTableDef *table = nullptr;
    ~Impl()
    {
        if (table)
            file->quietly([this] { mdb_free_tabledef(table); });
    }
    bool rowOk(std::vector<QVariant> &values, std::vector<int> &replaced, QString *why);
};

AccessFile::~AccessFile() = default;
AccessFile::Reader::~Reader() = default;

std::unique_ptr<AccessFile> AccessFile::open(const QString &path, QString *error, QStringList *complaints)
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
    Impl &d = *file->d;
    bool opened = false;
    const bool quiet = d.quietly([&] {
        d.mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        opened = d.mdb && mdb_read_catalog(d.mdb, MDB_TABLE);
    });
    if (complaints)
        *complaints = d.complaints;
    // A catalog read with complaints is a catalog read in part; one without
    // even the system's own tables was not read at all.
    if (!opened || !quiet || d.mdb->num_catalog == 0) {
        *error = opened ? QStringLiteral("旧版数据文件已损坏(数据表的目录不能完整读取),不能导入!") : DamagedAccessFileText();
        return nullptr;
    }
    mdb_set_bind_size(d.mdb, kTextBindSize);
    return file;
}

QStringList AccessFile::complaints() const
{
    return d->complaints;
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
    r->d->file = d.get();
    bool columnsRead = false;
    const bool quiet = d->quietly([&] {
        r->d->table = found ? mdb_read_table(found) : nullptr;
        columnsRead = r->d->table && mdb_read_columns(r->d->table) && r->d->table->num_cols <= 255;
    });
    if (!columnsRead || !quiet) {
        *error = DamagedAccessTableText(tableName, QStringLiteral("表的定义不能读取"));
        return nullptr;
    }
    for (guint i = 0; i < r->d->table->num_cols; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(r->d->table->columns, i));
        r->m_columns.push_back({QString::fromUtf8(col->name).toLower(), kindOf(col->col_type)});
    }
    r->m_replaced.assign(r->m_columns.size(), 0);
    mdb_rewind_table(r->d->table);
    return r;
}

int AccessFile::Reader::rowCount() const
{
    return int(d->table->num_rows);
}

namespace {

// The stored bytes of a memo: inline in the row, in one row of a long-value
// page, or in a chain of such rows, each led by the address of the next.
// False when the chain cannot be followed to the length the header gives.
bool memoBytes(MdbHandle *mdb, int start, int size, QByteArray *out)
{
    out->clear();
    if (size < kMemoHeader)
        return size == 0;
    const quint32 header = readLe<quint32>(mdb->pg_buf + start);
    const quint32 length = header & 0x3fffffff;
    const qint32 first = readLe<qint32>(mdb->pg_buf + start + 4);
    void *buf = nullptr;
    int offset = 0;
    size_t len = 0;
    if (header & 0x80000000) {
        out->append(reinterpret_cast<const char *>(mdb->pg_buf + start + kMemoHeader), size - kMemoHeader);
        return true;
    }
    if (header & 0x40000000) {
        if (mdb_find_pg_row(mdb, first, &buf, &offset, &len) != 0 || len < length)
            return false;
        out->append(static_cast<const char *>(buf) + (offset & 0x1fff), qsizetype(length));
        return true;
    }
    if (header & 0xff000000)
        return false;
    qint32 next = first;
    // Every link carries at least one byte, so a chain longer than the
    // length is a loop.
    for (quint32 links = 0; next != 0 && links <= length; ++links) {
        if (mdb_find_pg_row(mdb, next, &buf, &offset, &len) != 0 || len < 4)
            return false;
        const char *row = static_cast<const char *>(buf) + (offset & 0x1fff);
        if (quint32(out->size()) + quint32(len - 4) > length)
            return false;
        out->append(row + 4, qsizetype(len - 4));
        next = readLe<qint32>(row);
    }
    return quint32(out->size()) == length && next == 0;
}

QString textOf(MdbHandle *mdb, const QByteArray &bytes, int *replaced)
{
    if (!IS_JET3(mdb))
        return jet4Text(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()), replaced);
    // Jet 3 keeps texts in the file's code page, which libmdb converts.
    QByteArray utf8(bytes.size() * 4 + 16, '\0');
    mdb_unicode2ascii(mdb, bytes.constData(), size_t(bytes.size()), utf8.data(), size_t(utf8.size()));
    return QString::fromUtf8(utf8.constData());
}

} // namespace

// Reads the row libmdb has just fetched: it is cracked again for its null
// flags, which the bound texts cannot tell from empty text, and for the
// raw bytes of every value.
bool AccessFile::Reader::Impl::rowOk(std::vector<QVariant> &values, std::vector<int> &replaced, QString *why)
{
    MdbHandle *mdb = file->mdb;
    int start = 0;
    size_t size = 0;
    if (mdb_find_row(mdb, int(table->cur_row) - 1, &start, &size) != 0) {
        *why = QStringLiteral("行的位置不正确");
        return false;
    }
    start &= 0x1fff;
    const unsigned rowColumns = IS_JET3(mdb) ? mdb->pg_buf[start] : readLe<quint16>(mdb->pg_buf + start);
    MdbField fields[256];
    if (rowColumns == 0 || rowColumns > table->num_cols || mdb_crack_row(table, start, size, fields) < 0) {
        *why = QStringLiteral("行的内容不能解读");
        return false;
    }
    values.assign(table->num_cols, QVariant());
    QByteArray bytes;
    for (guint i = 0; i < table->num_cols; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        const MdbField &f = fields[i];
        if (col->col_type == MDB_BOOL) {
            values[i] = !f.is_null;
            continue;
        }
        if (f.is_null)
            continue;
        // A garbled row can crack into values that lie outside it (libmdb
        // lets a negative length through).
        if (f.siz < 0 || f.start < start || size_t(f.start) + size_t(f.siz) > size_t(start) + size) {
            *why = QStringLiteral("行的内容不能解读");
            return false;
        }
        const unsigned char *p = mdb->pg_buf + f.start;
        auto fits = [&](int n) {
            if (f.siz >= n)
                return true;
            *why = QStringLiteral("列 %1 的值不完整").arg(QString::fromUtf8(col->name));
            return false;
        };
        switch (col->col_type) {
        case MDB_BYTE:
            if (!fits(1))
                return false;
            values[i] = int(p[0]);
            break;
        case MDB_INT:
            if (!fits(2))
                return false;
            values[i] = int(readLe<qint16>(p));
            break;
        case MDB_LONGINT:
            if (!fits(4))
                return false;
            values[i] = int(readLe<qint32>(p));
            break;
        // Currency is a count of ten-thousandths: exact to the cent.
        case MDB_MONEY:
            if (!fits(8))
                return false;
            values[i] = double(readLe<qint64>(p)) / 10000.0;
            break;
        case MDB_NUMERIC:
            if (!fits(17))
                return false;
            values[i] = decimalValue(mdb, f.start, col);
            break;
        case MDB_FLOAT:
            if (!fits(4))
                return false;
            values[i] = singleValue(readLe<float>(p));
            break;
        case MDB_DOUBLE:
            if (!fits(8))
                return false;
            values[i] = readLe<double>(p);
            break;
        case MDB_DATETIME:
            if (!fits(8))
                return false;
            values[i] = accessDate(readLe<double>(p));
            break;
        case MDB_TEXT:
        case MDB_MEMO: {
            if (col->col_type == MDB_TEXT)
                bytes = QByteArray(reinterpret_cast<const char *>(p), std::max(0, f.siz));
            else if (!memoBytes(mdb, f.start, f.siz, &bytes)) {
                *why = QStringLiteral("列 %1 的长文字不能完整读取").arg(QString::fromUtf8(col->name));
                return false;
            }
            int bad = 0;
            values[i] = textOf(mdb, bytes, &bad);
            if (bad > 0)
                ++replaced[i];
            break;
        }
        case MDB_OLE:
            values[i] = QByteArray();   // pictures are not read, only seen
            break;
        default:
            // A kind we do not read: its bytes, so that the value is seen.
            values[i] = QByteArray(reinterpret_cast<const char *>(p), std::max(0, f.siz));
            break;
        }
    }
    return true;
}

bool AccessFile::Reader::next(std::vector<QVariant> &values)
{
    if (!m_damage.isEmpty())
        return false;
    bool fetched = false, ok = true;
    QString why;
    const bool quiet = d->file->quietly([&] {
        fetched = mdb_fetch_row(d->table);
        if (fetched)
            ok = d->rowOk(values, m_replaced, &why);
    });
    if (fetched)
        ++m_read;
    if (!quiet)
        m_damage = QStringLiteral("读取第 %1 行时出错").arg(m_read + (fetched ? 0 : 1));
    else if (!ok)
        m_damage = QStringLiteral("第 %1 行: %2").arg(m_read).arg(why);
    else if (!fetched && m_read != rowCount())
        m_damage = QStringLiteral("登记有 %1 行,只读到 %2 行").arg(rowCount()).arg(m_read);
    return fetched && m_damage.isEmpty();
}

} // namespace yx
