#include "common/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace yx {

QByteArray ToGbk(const QString &text)
{
    QStringEncoder enc("GBK");
    return enc.encode(text);
}

QString FromGbk(const QByteArray &bytes)
{
    QStringDecoder dec("GBK");
    return dec.decode(bytes);
}

int GbkLength(const QString &text) { return int(ToGbk(text).size()); }

namespace {

// Two GBK bytes of a Chinese character are often also one valid two-byte
// UTF-8 sequence ("一" is D2 BB, which UTF-8 reads as "һ"); such sequences
// stand for Latin, Greek, Cyrillic, Hebrew or Arabic letters, which our
// files do not hold. A few symbols of that range do occur in Chinese text.
bool unlikelyInOurText(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || u >= 0x800)
        return false;
    static constexpr char16_t kSymbols[] = {0xA5, 0xB0, 0xB1, 0xB2, 0xB3, 0xB7, 0xD7, 0xF7};
    for (const char16_t s : kSymbols)
        if (u == s)
            return false;
    return true;
}

// The share of the non-ASCII characters of text that are everyday ones: the
// symbols and the first level (the 3,755 most used characters) of the basic
// national character set, GB2312.
double commonShare(const QString &text)
{
    int others = 0, common = 0;
    QStringEncoder gb2312("GB2312", QStringConverter::Flag::Stateless);
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            continue;
        ++others;
        gb2312.resetState();
        const QByteArray b = gb2312.encode(QString(c));
        const uchar lead = b.size() == 2 ? uchar(b[0]) : 0;
        if (!gb2312.hasError() && ((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xD7)))
            ++common;
    }
    return others == 0 ? 1.0 : double(common) / others;
}

} // namespace

bool IsGbkText(const QString &text) { return FromGbk(ToGbk(text)) == text; }

QString DecodeGbkOrUtf8(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    if (utf8.hasError())
        return FromGbk(bytes);
    QStringDecoder gbk("GBK", QStringConverter::Flag::Stateless);
    const QString g = gbk.decode(bytes);
    if (gbk.hasError() || g.contains(QChar::ReplacementCharacter))
        return s;
    // Valid UTF-8 of unlikely letters: the GBK reading.
    if (std::any_of(s.cbegin(), s.cend(), unlikelyInOurText))
        return g;
    // Both readings are text ("楗淢" in GBK is also "饜M" in UTF-8): the one
    // with more of the common characters wins, GBK (what we write) on a tie.
    return commonShare(s) > commonShare(g) ? s : g;
}

} // namespace yx
