/*
 * Reads an INI file once into an ordered list of sections and key/value pairs, answers lookups
 * from that list, and save() rewrites the whole file from it. Section and key names match
 * regardless of case. Blank, comment and malformed lines are dropped at load, so a saved file
 * holds only sections and keys, with CRLF line ends.
 */
#include "common/ini.h"

#include "common/gbk.h"

#include <QFile>
#include <QSaveFile>

namespace yx {

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        // A missing file is not damaged: it reads as empty, and save() may create it.
        m_damaged = f.exists();
        return;
    }
    const QByteArray bytes = f.readAll();
    // Text files never hold NUL bytes; an empty file was cut short.
    if (f.error() != QFileDevice::NoError || bytes.isEmpty() || bytes.contains('\0')) {
        m_damaged = true;
        return;
    }
    const QString text = DecodeGbkOrUtf8(bytes);
    int current = -1;
    // Splitting on LF alone also works for CRLF files, since trimmed() removes the trailing CR.
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            m_sections.append({line.mid(1, line.size() - 2).trimmed(), {}});
            current = int(m_sections.size()) - 1;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // A key line before any section header, or a line without '=', is ignored; the split is at
        // the first '=', so a value may itself hold '='.
        if (eq < 0 || current < 0)
            continue;
        m_sections[current].second.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
}

bool IniFile::hasSection(const QString &section) const
{
    for (const auto &s : m_sections)
        if (s.first.compare(section, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString IniFile::value(const QString &section, const QString &key) const
{
    // A section name repeated in the file gives several entries; they are searched in order and
    // the first matching key wins.
    for (const auto &s : m_sections)
        if (s.first.compare(section, Qt::CaseInsensitive) == 0)
            for (const auto &kv : s.second)
                if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
                    return kv.second;
    return {};
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    for (const auto &s : m_sections)
        if (s.first.compare(section, Qt::CaseInsensitive) == 0)
            for (const auto &kv : s.second)
                if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
                    return true;
    return false;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    // Only the first section of that name changes: an existing key keeps its place and its
    // original spelling, and a new key is appended to that section.
    for (auto &s : m_sections) {
        if (s.first.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (auto &kv : s.second)
            if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
                kv.second = value;
                return;
            }
        s.second.append({key, value});
        return;
    }
    m_sections.append({section, {{key, value}}});
}

bool IniFile::save() const
{
    QString text;
    for (const auto &s : m_sections) {
        text += u'[' + s.first + QStringLiteral("]\r\n");
        for (const auto &kv : s.second)
            text += kv.first + u'=' + kv.second + QStringLiteral("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // GBK as the other programs of a desk expect; a value GBK cannot hold
    // (a rare character of a name, an emoji) is kept by writing UTF-8 with
    // its byte order mark instead of turning into "?".
    f.write(IsGbkText(text) ? ToGbk(text) : QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    return f.commit();
}

} // namespace yx
