/*
 * Turns the path a user picked into the files of the old program's books: a folder holding fw.mdb,
 * a database file itself, or a RAR backup that is unpacked into a temporary folder.
 * FindLegacySource decides by whether the path is a folder and by the file's first bytes. For a
 * folder, or a file named fw.mdb, it also picks up bd_fields.mdb, login.ini, fields.ini and the
 * image folder beside it, matching names case-insensitively. A QTemporaryDir held through a shared
 * pointer in LegacySource keeps the extracted files on disk while any copy of the source lives.
 * LooksLikeLegacyBackup lets restore code recognise such a file by its header and show
 * LegacyBackupText instead.
 */
#include "legacy/legacy_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

namespace yx {

namespace {

// Compared with the first six bytes of a file to tell a RAR archive from a plain database file.
const QByteArray kRarMagic("Rar!\x1a\x07", 6);

// Returns up to n bytes, or nothing when the file cannot be opened, so such a file matches no
// signature.
QByteArray head(const QString &file, int n)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// The entry of a folder whose name matches, whatever its case (the old
// program ran where names are not case-sensitive).
QString entryIn(const QDir &dir, const QString &name, QDir::Filters filters = QDir::Files)
{
    // Hidden entries are searched too. If two names differ only by case, the first one listed
    // wins, and an empty string means no match.
    for (const QString &e : dir.entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return {};
}

QString noArchiveMdbText()
{
    return QStringLiteral("压缩的备份文件中没有旧版的数据文件 fw.mdb,不能导入!");
}

// Extracts the fw.mdb of a RAR archive (or its one .mdb file: a backup
// packed under the backup's own name) into a temporary folder.
Result<LegacySource> fromArchive(const QString &file)
{
    using R = Result<LegacySource>;
    // Only the RAR formats are enabled, so any other archive fails to open and is refused as
    // damaged.
    struct archive *a = archive_read_new();
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    if (archive_read_open_filename(a, QFile::encodeName(file).constData(), 64 * 1024) != ARCHIVE_OK) {
        archive_read_free(a);
        return R::refused(QStringLiteral("压缩的备份文件已损坏,不能导入!"));
    }
    LegacySource src;
    src.extracted = std::make_shared<QTemporaryDir>();
    QString wanted;
    bool damaged = false;
    struct archive_entry *entry = nullptr;
    int mdbEntries = 0;
    while (true) {
        // A warning still lets the entry be read; any other failure stops the loop and the whole
        // archive is refused.
        const int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
            damaged = true;
            break;
        }
        // Folders inside the archive are dropped and only the file name is compared.
        const QString name = QFileInfo(QString::fromUtf8(archive_entry_pathname_utf8(entry)
                                                         ? archive_entry_pathname_utf8(entry)
                                                         : archive_entry_pathname(entry))).fileName();
        // Entries that are not .mdb files, or are not regular files, are skipped unread.
        if (!name.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive) || archive_entry_filetype(entry) != AE_IFREG) {
            archive_read_data_skip(a);
            continue;
        }
        const bool isFw = name.compare(QStringLiteral("fw.mdb"), Qt::CaseInsensitive) == 0;
        const bool isFields = name.compare(QStringLiteral("bd_fields.mdb"), Qt::CaseInsensitive) == 0;
        // bd_fields.mdb keeps its name; every other .mdb gets a numbered name so same-named
        // entries do not overwrite each other. For a.mdb then fw.mdb, the files are entry0.mdb and
        // entry1.mdb, and mdbFile becomes entry1.mdb.
        const QString target = src.extracted->filePath(isFields ? QStringLiteral("bd_fields.mdb")
                                                                : QStringLiteral("entry%1.mdb").arg(mdbEntries));
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly)) {
            damaged = true;
            break;
        }
        char buf[64 * 1024];
        la_ssize_t n;
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
            out.write(buf, n);
        out.close();
        // A negative count means reading the entry failed partway, so the archive is treated as
        // damaged.
        if (n < 0) {
            damaged = true;
            break;
        }
        // The fields database never counts as a candidate for the books.
        if (isFields) {
            src.fieldsFile = target;
            continue;
        }
        ++mdbEntries;
        if (wanted.isEmpty())
            wanted = target;
        if (isFw)
            src.mdbFile = target;
    }
    archive_read_free(a);
    if (damaged)
        return R::refused(QStringLiteral("压缩的备份文件已损坏,不能导入!"));
    // Without fw.mdb, a lone other .mdb is taken as the books; two or more leave the choice open
    // and are refused.
    if (src.mdbFile.isEmpty() && mdbEntries == 1)
        src.mdbFile = wanted;
    if (src.mdbFile.isEmpty())
        return R::refused(noArchiveMdbText());
    return R(src);
}

} // namespace

QString LegacyBackupText()
{
    return QStringLiteral("所选文件是旧版程序的备份数据,不能直接恢复,请用\"从旧版导入数据\"(yanxiactl import-legacy)导入!");
}

bool LooksLikeLegacyBackup(const QString &file)
{
    // Needs at least 19 bytes for the Access check: a zero first byte and the 15 bytes at offset 4
    // equal to "Standard Jet DB".
    const QByteArray h = head(file, 20);
    return h.startsWith(kRarMagic) || (h.size() >= 19 && h[0] == 0 && h.mid(4, 15) == "Standard Jet DB");
}

Result<LegacySource> FindLegacySource(const QString &path)
{
    using R = Result<LegacySource>;
    const QFileInfo info(path);
    if (!info.exists())
        return R::refused(QStringLiteral("文件或文件夹不存在: %1").arg(path));
    LegacySource src;
    // Defaults to the folder holding the file; it is replaced by the path itself when that is a
    // folder.
    QDir folder = info.absoluteDir();
    if (info.isDir()) {
        folder = QDir(info.absoluteFilePath());
        src.mdbFile = entryIn(folder, QStringLiteral("fw.mdb"));
        if (src.mdbFile.isEmpty())
            return R::refused(QStringLiteral("所选文件夹中没有旧版的数据文件 fw.mdb,不能导入!"));
    } else if (head(path, 6).startsWith(kRarMagic)) {
        R r = fromArchive(info.absoluteFilePath());
        if (!r)
            return r;
        src = r.value();
        // An archive is read alone: the files beside it belong to the
        // folder it was saved in, not to the books it holds.
        return R(src);
    } else {
        // Any file that is not RAR is taken as the database itself, whatever its extension.
        src.mdbFile = info.absoluteFilePath();
    }
    // A backup file (.jbk) was saved somewhere else; only fw.mdb itself sits
    // in the program folder with the rest.
    if (info.isDir() || info.fileName().compare(QStringLiteral("fw.mdb"), Qt::CaseInsensitive) == 0) {
        // Each side file is optional and stays empty when it is not found.
        src.fieldsFile = entryIn(folder, QStringLiteral("bd_fields.mdb"));
        src.loginIni = entryIn(folder, QStringLiteral("login.ini"));
        src.fieldsIni = entryIn(folder, QStringLiteral("fields.ini"));
        src.imageDir = entryIn(folder, QStringLiteral("image"), QDir::Dirs);
    }
    return R(src);
}

} // namespace yx
