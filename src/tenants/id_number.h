#pragma once
// Resident ID numbers: parsing into area code, birth date and sex with the
// check character of 18-character numbers, and the region code table that
// turns an area code into a place name (the tenant's native place).
#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace yx {

struct IdNumberInfo {
    int kind = 0;               // 0 = 15 characters, 1 = 18 characters
    QString areaCode;           // the first six characters
    QString regionName;         // composed from the region table; empty if none
    QDate birthDate;
    int sex = 0;                // 1 male, 2 female, 0 not set
    int checkStatus = 0;        // 2 when the 18th character matched
};

// The check character of an 18-character number (its first 17 digits);
// a blank for any other length or when one of them is not a digit.
QChar IdCheckCharacter(const QString &number);

class RegionTable;

// Parses an ID number. Returns false (and leaves nothing useful in *info)
// for a number of the wrong length, with a non-digit, an impossible birth
// date or a wrong check character. The region name is looked up in the
// table when one is given.
bool ParseIdNumber(const QString &number, IdNumberInfo *info, const RegionTable *regions = nullptr);

// "code,name" entries of regioncode.dat, sorted by code.
class RegionTable {
public:
    struct Entry {
        int code;
        QString name;
    };

    // Reads the file format: GBK text, "code,name" lines; empty lines, "#"
    // lines and malformed lines are skipped. The entries are kept in code
    // order, because lookups search them by halves.
    static RegionTable fromBytes(const QByteArray &gbkText);
    // A missing or unreadable file gives an empty table.
    static RegionTable fromFile(const QString &path);

    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return int(m_entries.size()); }
    // The name stored for a six-digit code, or nullptr.
    const QString *find(int code) const;
    // Province name, then prefecture and county names; levels named
    // "city" or "county" add nothing. Empty when the province is unknown.
    QString regionName(const QString &areaCode) const;

private:
    QVector<Entry> m_entries;
};

// The region table shipped with the program (loaded once, on first use).
const RegionTable &RegionCodes();

// What leaving an ID number field fills in: nothing for an invalid number;
// the native place only when the region table knows the area.
struct IdAutofill {
    QString nativePlace;        // empty: leave the field as it is
    QDate birthDate;
    QString sex;                // "男" or "女"
};
std::optional<IdAutofill> IdNumberAutofill(const QString &text, const RegionTable &regions = RegionCodes());

} // namespace yx
