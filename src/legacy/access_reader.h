#pragma once
// Reads the tables of an Access (Jet 3/4) file, read-only, one row at a
// time: the values come converted (numbers, currency and decimals exact,
// single-precision numbers as the shortest decimal that gives them back,
// dates, booleans, texts and memos in Unicode and whole, null kept apart
// from empty text), never through the text a generic export would print.
// A table that does not read whole is reported as damaged, never returned
// in part.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace yx {

class AccessFile {
public:
    enum class Kind { Other, Bool, Integer, Money, Number, Date, Text, Memo, Binary };
    struct Column {
        QString name;   // lower case
        Kind kind = Kind::Other;
    };

    // nullptr and *error (the system's message) when path is not a readable
    // Access file. What the reading library printed on the way (its own
    // words, for the error log) goes to *complaints.
    static std::unique_ptr<AccessFile> open(const QString &path, QString *error, QStringList *complaints = nullptr);
    ~AccessFile();
    AccessFile(const AccessFile &) = delete;
    AccessFile &operator=(const AccessFile &) = delete;

    // The user tables, names in lower case.
    QStringList tables() const;
    bool hasTable(const QString &name) const;

    // What the reading library printed while this file was read (its own
    // words, one entry per call that printed): for the error log, never for
    // the user.
    QStringList complaints() const;

    // A table being read row by row.
    class Reader {
    public:
        ~Reader();
        const std::vector<Column> &columns() const { return m_columns; }
        // Rows the table's definition counts.
        int rowCount() const;
        // Reads the next row into values (one per column); false at the end
        // and when the table cannot be read further (see damage()).
        // A date is a QDateTime; a null value is an invalid QVariant; a
        // picture is an empty QByteArray, a value of a kind not read its
        // stored bytes.
        bool next(std::vector<QVariant> &values);
        // Why the table did not read whole (fewer rows than its definition
        // counts, a page or long text that cannot be read, a row that
        // cannot be decoded, a complaint of the reading library); empty
        // while all is well.
        QString damage() const { return m_damage; }
        // Values of column i, in the rows read, with a character that could
        // not be kept: half of a surrogate pair (replaced by U+FFFD) or a
        // NUL (dropped).
        int replacedCharacters(size_t column) const { return m_replaced.at(column); }

    private:
        friend class AccessFile;
        Reader() = default;
        struct Impl;
        std::unique_ptr<Impl> d;
        std::vector<Column> m_columns;
        std::vector<int> m_replaced;
        QString m_damage;
        int m_read = 0;
    };
    // nullptr and *error when the table cannot be read (a damaged file).
    std::unique_ptr<Reader> read(const QString &table, QString *error);

private:
    AccessFile() = default;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// "所选文件不是旧版的数据文件(Access 数据库),不能导入!"
QString NotAccessFileText();
// "旧版数据文件已损坏,不能导入!"
QString DamagedAccessFileText();
// The damaged-file message naming the table and what is wrong with it.
QString DamagedAccessTableText(const QString &table, const QString &why);

} // namespace yx
