#include "tenants/pinyin.h"

#include "common/gbk.h"

namespace yx {

char PinyinInitialOfCode(int c)
{
    // First code of each letter's range; the last range ends at 0xD7F9.
    // I, U and V start no syllable, so they have no range.
    static const struct {
        int from;
        char letter;
    } ranges[] = {
        {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
        {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
        {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
        {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
    };
    if (c < 0xB0A1 || c > 0xD7F9)
        return 0;
    char letter = 0;
    for (const auto &r : ranges) {
        if (c < r.from)
            break;
        letter = r.letter;
    }
    return letter;
}

bool MatchesPinyinInitials(const QString &name, const QString &typed)
{
    if (typed.isEmpty())
        return true;
    // Positions are counted in bytes of the GBK text: the j-th pair of bytes
    // is the j-th double-byte character.
    const QByteArray bytes = ToGbk(name);
    if (bytes.size() < 2 * typed.size())
        return false;
    for (qsizetype j = 0; j < typed.size(); ++j) {
        const QChar t = typed[j];
        if (t == u'?')
            continue;
        const int code = (uchar(bytes[2 * j]) << 8) | uchar(bytes[2 * j + 1]);
        const char initial = PinyinInitialOfCode(code);
        if (initial == 0 || t.toUpper() != QLatin1Char(initial))
            return false;
    }
    return true;
}

QStringList PinyinMatches(const QStringList &names, const QString &typed)
{
    QStringList out;
    for (const QString &n : names)
        if (MatchesPinyinInitials(n, typed))
            out << n;
    return out;
}

} // namespace yx
