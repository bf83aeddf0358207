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

private:
    QString m_path;
    // Sections and keys keep their order of appearance.
    QList<QPair<QString, QList<QPair<QString, QString>>>> m_sections;
};

} // namespace yx
