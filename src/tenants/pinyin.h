#pragma once
// The pinyin initial search of the name boxes: typing "ZS" lists the names
// whose first two characters start with Z and S in pinyin, "?" stands for
// any character. Initials come from the GB 2312 code ranges of the
// character's GBK bytes, so only the level-one characters have one.
#include <QString>
#include <QStringList>

namespace yx {

// The initial letter of the double-byte GBK code c (first byte * 256 +
// second byte), or 0 when c lies outside the ranges.
char PinyinInitialOfCode(int c);

// Whether a name matches the typed text position by position.
bool MatchesPinyinInitials(const QString &name, const QString &typed);

// The matching names, in the order of the source list.
QStringList PinyinMatches(const QStringList &names, const QString &typed);

} // namespace yx
