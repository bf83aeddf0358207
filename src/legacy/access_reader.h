#pragma once
// Reads the tables of an Access (Jet 3/4) file, read-only, one row at a
// time: the values come converted (numbers, currency to the cent, dates,
// booleans, texts and memos in Unicode, null kept apart from empty text),
// never through the text a generic export would print.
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
    // Access file.
    static std::unique_ptr<AccessFile> open(const QString &path, QString *error);
    ~AccessFile();
    AccessFile(const AccessFile &) = delete;
    AccessFile &operator=(const AccessFile &) = delete;

    // The user tables, names in lower case.
    QStringList tables() const;
    bool hasTable(const QString &name) const;

    // A table being read row by row.
    class Reader {
    public:
        ~Reader();
        const std::vector<Column> &columns() const { return m_columns; }
        // Rows the table's definition counts (for progress).
        int rowCount() const;
        // Reads the next row into values (one per column); false at the end.
        // A date is a QDateTime; a null value is an invalid QVariant.
        bool next(std::vector<QVariant> &values);

    private:
        friend class AccessFile;
        Reader() = default;
        struct Impl;
        std::unique_ptr<Impl> d;
        std::vector<Column> m_columns;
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

} // namespace yx
