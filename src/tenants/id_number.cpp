/*
 * Validates resident ID numbers of 15 or 18 characters and pulls area code, birth date and sex out
 * of them, checking the final character of an 18-character number against a weighted sum of its
 * digits. RegionTable holds the code,name lines of a GBK text file sorted by code, searches them
 * by halves, and turns an area code into a place name. IdNumberAutofill ties both together for the
 * tenant forms. It parses a trimmed number against the table that RegionCodes loads once, and
 * yields the native place, the birth date and the sex text.
 */
#include "tenants/id_number.h"

#include "common/gbk.h"

#include <QFile>
#include <algorithm>

namespace yx {

namespace {

bool allDigits(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// toInt gives 0 for text it cannot read, so callers pass only runs of digits; a zero month or day
// then fails the date check in ParseIdNumber.
int digitsValue(QStringView s) { return s.toString().toInt(); }

} // namespace

QChar IdCheckCharacter(const QString &number)
{
    if (number.size() != 18 || !allDigits(QStringView(number).left(17)))
        return u' ';
    // Each of the first 17 digits is multiplied by its weight, and the remainder of the sum modulo
    // 11 picks a character of the string below: remainder 2 gives 'X' and remainder 0 gives '1'.
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (number[i].unicode() - u'0') * weights[i];
    return QStringLiteral("10X98765432").at(sum % 11);
}

bool ParseIdNumber(const QString &number, IdNumberInfo *info, const RegionTable *regions)
{
    // Works on a local copy so that *info is written only after every check has passed; on false,
    // *info keeps whatever it held.
    IdNumberInfo r;
    const qsizetype n = number.size();
    if (n != 15 && n != 18)
        return false;
    const QStringView v(number);
    if (n == 15 && !allDigits(v))
        return false;
    if (n == 18) {
        const QChar last = number[17];
        if (!allDigits(v.left(17)) || !((last >= u'0' && last <= u'9') || last == u'X' || last == u'x'))
            return false;
    }
    r.kind = n == 18 ? 1 : 0;
    r.areaCode = number.left(6);
    // A 15-character number has a two-digit year read as 19xx, so a year field of 80 becomes 1980;
    // a month of 13 or a 31st day in a 30-day month makes the date invalid and the number is
    // refused.
    const QDate birth = n == 15 ? QDate(1900 + digitsValue(v.mid(6, 2)), digitsValue(v.mid(8, 2)), digitsValue(v.mid(10, 2)))
                                : QDate(digitsValue(v.mid(6, 4)), digitsValue(v.mid(10, 2)), digitsValue(v.mid(12, 2)));
    if (!birth.isValid())
        return false;
    r.birthDate = birth;
    // An odd digit gives 1 (male) and an even one 2 (female), so sex is always set on success.
    const int sexDigit = number[n == 15 ? 14 : 16].unicode() - u'0';
    r.sex = sexDigit % 2 == 1 ? 1 : 2;
    if (n == 18) {
        // The uppercased last character is compared, so a lowercase 'x' passes as 'X'; checkStatus
        // stays 0 for 15-character numbers, which have no check character.
        if (IdCheckCharacter(number) != number[17].toUpper())
            return false;
        r.checkStatus = 2;
    }
    if (regions)
        r.regionName = regions->regionName(r.areaCode);
    if (info)
        *info = r;
    return true;
}

RegionTable RegionTable::fromBytes(const QByteArray &gbkText)
{
    RegionTable t;
    const QString text = FromGbk(gbkText);
    // Lines are split on \n and a trailing \r is chopped, so CRLF files read the same as LF files.
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        // A name that contains a comma gives more than two parts and its line is dropped; the code
        // is not trimmed, so " 110000" fails the six-digit test.
        const QList<QStringView> parts = line.split(u',');
        if (parts.size() != 2)
            continue;
        const QStringView code = parts[0];
        const QString name = parts[1].trimmed().toString();
        if (code.size() != 6 || !allDigits(code) || name.isEmpty())
            continue;
        t.m_entries.append({digitsValue(code), name});
    }
    // The file is meant to be sorted already; a stable sort keeps the
    // lookups right for one that is not, without reordering equal codes.
    std::stable_sort(t.m_entries.begin(), t.m_entries.end(), [](const Entry &a, const Entry &b) { return a.code < b.code; });
    return t;
}

RegionTable RegionTable::fromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return fromBytes(f.readAll());
}

const QString *RegionTable::find(int code) const
{
    // With an empty table hi starts at -1 and the loop never runs; with duplicate codes any one of
    // them may be returned.
    qsizetype lo = 0, hi = m_entries.size() - 1;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        const int c = m_entries[mid].code;
        if (c == code)
            return &m_entries[mid].name;
        if (c < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

QString RegionTable::regionName(const QString &areaCode) const
{
    if (isEmpty() || areaCode.size() != 6 || !allDigits(areaCode))
        return {};
    // Province prefixes of 10 and below are refused before any lookup. For "110105" the lookups
    // are 110000, then 110100, then 110105; a prefecture named "city" adds nothing but its county
    // is still looked up, while a missing prefecture stops the lookup after the province.
    const int province = areaCode.left(2).toInt();
    if (province <= 10)
        return {};
    const QString *p = find(province * 10000);
    if (!p)
        return {};
    auto named = [](const QString *name) {
        return *name != QLatin1String("city") && *name != QLatin1String("county");
    };
    // A code of a higher level itself (810000 of the Hong Kong residence
    // permits) names that level once, not once per level.
    QString result = *p;
    const int prefectureCode = areaCode.left(4).toInt() * 100;
    const int code = areaCode.toInt();
    if (prefectureCode == province * 10000)
        return result;
    if (const QString *prefecture = find(prefectureCode)) {
        if (named(prefecture))
            result += *prefecture;
        // A code ending in 00 is the prefecture itself, so its name is not appended a second time.
        if (code != prefectureCode)
            if (const QString *county = find(code); county && named(county))
                result += *county;
    }
    return result;
}

const RegionTable &RegionCodes()
{
    // A function-local static, built on the first call from the Qt resource; a missing resource
    // leaves it empty, and every regionName call then returns an empty string.
    static const RegionTable table = RegionTable::fromFile(QStringLiteral(":/yanxia/regioncode.dat"));
    return table;
}

std::optional<IdAutofill> IdNumberAutofill(const QString &text, const RegionTable &regions)
{
    // Surrounding spaces are dropped before parsing; an empty or invalid number gives nullopt, so
    // the form leaves its fields alone.
    const QString number = text.trimmed();
    if (number.isEmpty())
        return std::nullopt;
    IdNumberInfo info;
    if (!ParseIdNumber(number, &info, &regions))
        return std::nullopt;
    IdAutofill out;
    out.nativePlace = info.regionName;
    out.birthDate = info.birthDate;
    // ParseIdNumber sets sex to 1 or 2 on success, so the other branch always means 2.
    out.sex = info.sex == 1 ? QStringLiteral("男") : QStringLiteral("女");
    return out;
}

} // namespace yx
