#pragma once
#include <QMap>
#include <QString>

namespace yx {

// A small INI file: [section] and key=value lines. Read as GBK or UTF-8,
// written as GBK, as the files of this program have always been.
class IniFile {
public:
    explicit IniFile(QString path);
    // Missing file or key reads as empty text.
    QString value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    bool contains(const QString &section, const QString &key) const;
    // Writes the whole file; false when it cannot be written.
    bool save() const;
    const QString &path() const { return m_path; }
    // The file exists but could not be read, is empty or is not text: its
    // values are unknown, and it must not be written back.
    bool damaged() const { return m_damaged; }
    bool hasSection(const QString &section) const;

private:
    QString m_path;
    bool m_damaged = false;
    // Sections and keys keep their order of appearance.
    QList<QPair<QString, QList<QPair<QString, QString>>>> m_sections;
};

} // namespace yx
