/*
 * Reads the workbook stream out of a compound file and writes a minimal compound file holding one.
 * CompoundReader checks the 512-byte header and loads the FAT from the sector lists in the header
 * and the DIFAT chain. It then follows sector chains with bound and step checks, so that every
 * sector lies inside the file and no chain runs in a loop. ReadWorkbookStream uses the directory
 * to find a "Workbook" or "Book" stream. It reads a regular chain, or, when the stream is below
 * the header's cutoff, the mini stream through the mini FAT. CompoundFileWithWorkbook writes a
 * version 3 header, then the data sectors, one directory sector and the FAT and DIFAT sectors. The
 * data is padded to at least the cutoff so it reads back as a regular stream. In both directions,
 * sector n lives at file offset (n + 1) times the sector size.
 */
#include "sheets/compound_file.h"

#include <QFile>
#include <QtEndian>

#include <vector>

namespace yx {

namespace {

constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kLastRegularSector = 0xFFFFFFFA;
constexpr int kHeaderDifatEntries = 109;
constexpr int kDirectoryEntrySize = 128;
// A stream smaller than this is kept in the mini stream. The writer stores this value in the
// header and pads its data to at least this size.
constexpr quint32 kMiniStreamCutoff = 4096;

quint16 U16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 U32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

struct DirectoryEntry {
    QString name;
    int type = 0;           // 1 storage, 2 stream, 5 root
    quint32 start = kEndOfChain;
    quint64 size = 0;
};

// Reads sectors and chains of a compound file, trusting none of its
// numbers: every sector lies inside the file and no chain runs in a loop.
class CompoundReader {
public:
    explicit CompoundReader(const QString &path) : m_file(path) {}

    bool open()
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        // Sector numbering starts after this header, which is why sector() seeks to (s + 1)
        // sectors.
        m_header = m_file.read(512);
        if (m_header.size() != 512 || !m_header.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") || U16(m_header, 28) != 0xFFFE)
            return false;
        const int major = U16(m_header, 26);
        const int shift = U16(m_header, 30);
        // Only version 3 with 512-byte sectors and version 4 with 4096-byte sectors are accepted.
        // A shift of 9 gives 1 << 9 = 512.
        if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || U16(m_header, 32) != 6)
            return false;
        m_major = major;
        m_sectorSize = 1u << shift;
        // Counts whole sectors after the header. For example, 5632 bytes at 512 per sector gives
        // 11 - 1 = 10. A file shorter than one sector gives 0, not a negative count.
        m_sectorCount = quint32(qMax<qint64>(0, m_file.size() / m_sectorSize - 1));
        return readFat();
    }

    quint32 sectorSize() const { return m_sectorSize; }
    const QByteArray &header() const { return m_header; }

    // The bytes of the chain from start, at most limit of them; nothing
    // when the chain leaves the file, loops, or ends before limit when
    // exact is asked for.
    std::optional<QByteArray> chain(quint32 start, quint64 limit, bool exact) const
    {
        QByteArray out;
        quint32 s = start;
        // Stops at the end-of-chain mark, or as soon as enough bytes are read. Reading can end
        // before the end mark is reached.
        for (quint32 steps = 0; s != kEndOfChain && quint64(out.size()) < limit; ++steps) {
            // Counting steps bounds any loop in the FAT: a chain longer than the number of sectors
            // must revisit one.
            if (s > kLastRegularSector || s >= m_sectorCount || s >= m_fat.size() || steps > m_sectorCount)
                return std::nullopt;
            const std::optional<QByteArray> bytes = sector(s);
            if (!bytes)
                return std::nullopt;
            out += *bytes;
            s = m_fat[s];
        }
        if (exact && quint64(out.size()) < limit)
            return std::nullopt;
        // Whole sectors are read, then cut to the limit. For example, a limit of 700 reads two
        // 512-byte sectors and keeps 700 bytes.
        out.truncate(qsizetype(qMin<quint64>(limit, quint64(out.size()))));
        return out;
    }

    std::optional<QList<DirectoryEntry>> directory() const
    {
        // The limit is the whole file, so the directory chain is read to its end mark. A short
        // chain is not an error here.
        const std::optional<QByteArray> bytes = chain(U32(m_header, 48), quint64(m_sectorCount) * m_sectorSize, false);
        if (!bytes)
            return std::nullopt;
        QList<DirectoryEntry> out;
        for (qsizetype at = 0; at + kDirectoryEntrySize <= bytes->size(); at += kDirectoryEntrySize) {
            DirectoryEntry e;
            // The stored length counts bytes including the terminating null. "Root Entry" gives
            // 22, and 22 / 2 - 1 = 10 characters. Capping at 64 keeps the read inside the 64-byte
            // name field.
            const int nameBytes = qMin<int>(U16(*bytes, at + 64), 64);
            e.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes->constData() + at), qMax(0, nameBytes / 2 - 1));
            e.type = quint8(bytes->at(at + 66));
            e.start = U32(*bytes, at + 116);
            // Version 3 files may leave garbage in the high half of the size.
            e.size = m_major == 3 ? U32(*bytes, at + 120) : qFromLittleEndian<quint64>(bytes->constData() + at + 120);
            out << e;
        }
        return out;
    }

private:
    std::optional<QByteArray> sector(quint32 s) const
    {
        // Seeking and reading change the file position, so the file is used through a non-const
        // reference even in const readers.
        QFile &f = const_cast<QFile &>(m_file);
        if (!f.seek(qint64(s + 1) * m_sectorSize))
            return std::nullopt;
        QByteArray b = f.read(m_sectorSize);
        if (b.size() != qsizetype(m_sectorSize))
            return std::nullopt;
        return b;
    }

    bool readFat()
    {
        const quint32 fatSectors = U32(m_header, 44);
        // A FAT longer than the file has sectors cannot be valid. This check also bounds the list
        // built below.
        if (fatSectors > m_sectorCount)
            return false;
        std::vector<quint32> fatSectorIds;
        // The header holds up to 109 FAT sector ids. Only as many as the header's count are taken.
        for (int i = 0; i < kHeaderDifatEntries && fatSectorIds.size() < fatSectors; ++i)
            fatSectorIds.push_back(U32(m_header, 76 + 4 * i));
        // Further FAT sectors are listed in the DIFAT chain, the last entry
        // of each of its sectors naming the next.
        quint32 difat = U32(m_header, 68);
        // The last 4 bytes of each DIFAT sector hold the next sector, so 512-byte sectors carry
        // 127 ids.
        const quint32 perDifat = m_sectorSize / 4 - 1;
        for (quint32 steps = 0; fatSectorIds.size() < fatSectors; ++steps) {
            // The same step bound as in chain() stops a DIFAT chain that loops.
            if (difat >= m_sectorCount || steps > m_sectorCount)
                return false;
            const std::optional<QByteArray> b = sector(difat);
            if (!b)
                return false;
            for (quint32 i = 0; i < perDifat && fatSectorIds.size() < fatSectors; ++i)
                fatSectorIds.push_back(U32(*b, 4 * i));
            difat = U32(*b, 4 * perDifat);
        }
        for (const quint32 s : fatSectorIds) {
            const std::optional<QByteArray> b = s < m_sectorCount ? sector(s) : std::nullopt;
            if (!b)
                return false;
            // Every FAT sector adds sectorSize / 4 entries, so m_fat may be longer than the file
            // has sectors. chain() checks both limits.
            for (quint32 i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(U32(*b, 4 * i));
        }
        return true;
    }

    QFile m_file;
    QByteArray m_header;
    int m_major = 3;
    quint32 m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    std::vector<quint32> m_fat;
};

void PutU16(QByteArray &b, qsizetype at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void PutU32(QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }

QByteArray DirectoryEntryBytes(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    // Zero-filled. An empty name leaves the name, its length and the color at zero, which is how
    // the padding entries are written.
    QByteArray e(kDirectoryEntrySize, '\0');
    if (!name.isEmpty()) {
        for (int i = 0; i < name.size(); ++i)
            PutU16(e, 2 * i, name[i].unicode());
        PutU16(e, 64, quint16(2 * (name.size() + 1)));
        e[67] = 1;      // black
    }
    e[66] = char(type);
    PutU32(e, 68, kFreeSector);        // left sibling: none
    PutU32(e, 72, kFreeSector);        // right sibling: none
    // The root passes 1 here, the index of the Workbook entry that follows it.
    PutU32(e, 76, child);
    PutU32(e, 116, start);
    PutU32(e, 120, size);
    return e;
}

} // namespace

std::optional<WorkbookStream> ReadWorkbookStream(const QString &path)
{
    CompoundReader cf(path);
    if (!cf.open())
        return std::nullopt;
    const std::optional<QList<DirectoryEntry>> entries = cf.directory();
    if (!entries || entries->isEmpty() || entries->first().type != 5)
        return std::nullopt;
    const DirectoryEntry &root = entries->first();
    const DirectoryEntry *book = nullptr;
    // The outer loop checks the names in order and only the first match is kept, so "Workbook"
    // wins over "Book" when both exist.
    for (const QString &name : {QStringLiteral("Workbook"), QStringLiteral("Book")}) {
        for (const DirectoryEntry &e : *entries)
            if (!book && e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
                book = &e;
    }
    if (!book || book->size == 0)
        return std::nullopt;
    // Streams at or above the header's cutoff are read as an exact regular chain. A chain shorter
    // than the stated size is refused.
    if (book->size >= U32(cf.header(), 56)) {
        std::optional<QByteArray> bytes = cf.chain(book->start, book->size, true);
        if (!bytes)
            return std::nullopt;
        return WorkbookStream{*bytes, false};
    }

    // The mini stream is the root's stream, cut in 64-byte sectors chained
    // by the mini FAT.
    const quint64 miniFatSize = quint64(U32(cf.header(), 64)) * cf.sectorSize();
    const std::optional<QByteArray> miniFat = cf.chain(U32(cf.header(), 60), miniFatSize, false);
    const std::optional<QByteArray> miniStream = cf.chain(root.start, root.size, true);
    if (!miniFat || !miniStream)
        return std::nullopt;
    const qsizetype miniSectors = miniFat->size() / 4;
    QByteArray out;
    quint32 s = book->start;
    // Each mini sector s is the 64 bytes at s * 64 in the mini stream. Its next sector is the
    // 4-byte mini FAT entry at s * 4.
    for (qsizetype steps = 0; quint64(out.size()) < book->size; ++steps) {
        // These checks refuse a sector beyond the mini FAT, a chain with more steps than the mini
        // FAT has entries, and a slice that runs past the mini stream.
        if (s >= quint32(miniSectors) || steps > miniSectors || qsizetype(s + 1) * 64 > miniStream->size())
            return std::nullopt;
        out += miniStream->mid(qsizetype(s) * 64, 64);
        s = U32(*miniFat, qsizetype(s) * 4);
    }
    // The last mini sector is only partly used, so the result is cut to the stated size.
    out.truncate(qsizetype(book->size));
    return WorkbookStream{out, true};
}

QByteArray CompoundFileWithWorkbook(const QByteArray &stream)
{
    constexpr quint32 kSector = 512, kPerSector = kSector / 4;
    QByteArray data = stream;
    // The data is rounded up to whole sectors with a floor of 4096 bytes, so the reader never
    // takes the mini stream path. For example, 1000 bytes become 4096 (8 sectors), and 5000 bytes
    // become 5120 (10 sectors).
    const qsizetype padded = qMax<qsizetype>(kMiniStreamCutoff, (stream.size() + kSector - 1) / kSector * kSector);
    data.append(QByteArray(padded - stream.size(), '\0'));
    const quint32 dataSectors = quint32(data.size() / kSector);
    // The FAT covers the data, the directory sector, its own sectors and
    // those of the DIFAT, which lists the FAT sectors the header has no
    // room for (127 to a sector, the last entry naming the next).
    quint32 fatSectors = 1, difatSectors = 0;
    // The FAT has to cover its own sectors and the DIFAT's, so the counts are recomputed until
    // they stop changing. With 8 data sectors: total 10, one FAT sector and no DIFAT on the first
    // pass.
    for (;;) {
        const quint32 total = dataSectors + 1 + fatSectors + difatSectors;
        const quint32 fat = (total + kPerSector - 1) / kPerSector;
        // DIFAT sectors are needed only past 109 FAT sectors. Each holds 127 more ids, so this is
        // the ceiling of (fat - 109) / 127.
        const quint32 difat = fat > quint32(kHeaderDifatEntries) ? (fat - kHeaderDifatEntries + kPerSector - 2) / (kPerSector - 1) : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    // Sectors are laid out as data from 0, then the single directory sector, then the FAT, then
    // the DIFAT. This matches the order of the bytes returned at the end.
    const quint32 directorySector = dataSectors, firstFat = dataSectors + 1, firstDifat = firstFat + fatSectors;

    QByteArray header(kSector, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    PutU16(header, 24, 0x3E);
    PutU16(header, 26, 3);
    PutU16(header, 28, 0xFFFE);
    PutU16(header, 30, 9);
    PutU16(header, 32, 6);
    PutU32(header, 44, fatSectors);
    PutU32(header, 48, directorySector);
    PutU32(header, 56, kMiniStreamCutoff);
    // No mini FAT is written, because the padded data is never a mini stream.
    PutU32(header, 60, kEndOfChain);
    PutU32(header, 68, difatSectors > 0 ? firstDifat : kEndOfChain);
    PutU32(header, 72, difatSectors);
    // The header lists the first 109 FAT sectors. Unused slots are marked free.
    for (int i = 0; i < kHeaderDifatEntries; ++i)
        PutU32(header, 76 + 4 * i, quint32(i) < fatSectors ? firstFat + quint32(i) : kFreeSector);

    // The root has no mini stream (end of chain, size 0). The Workbook stream starts at sector 0
    // and its size is the padded length.
    QByteArray directory = DirectoryEntryBytes(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0)
                           + DirectoryEntryBytes(QStringLiteral("Workbook"), 2, kFreeSector, 0, quint32(data.size()));
    // The directory sector holds four 128-byte entries, so two empty ones fill it.
    while (directory.size() < qsizetype(kSector))
        directory += DirectoryEntryBytes(QString(), 0, kFreeSector, 0, 0);

    // Filling with 0xFF bytes makes every unset entry read as kFreeSector.
    QByteArray fat(qsizetype(fatSectors) * kSector, '\xFF');
    for (quint32 i = 0; i < dataSectors; ++i)
        PutU32(fat, 4 * i, i + 1 < dataSectors ? i + 1 : kEndOfChain);
    PutU32(fat, 4 * directorySector, kEndOfChain);
    for (quint32 i = 0; i < fatSectors; ++i)
        PutU32(fat, 4 * (firstFat + i), kFatSector);
    for (quint32 i = 0; i < difatSectors; ++i)
        PutU32(fat, 4 * (firstDifat + i), kDifatSector);

    QByteArray difat(qsizetype(difatSectors) * kSector, '\xFF');
    for (quint32 k = 0; k < difatSectors; ++k) {
        for (quint32 j = 0; j < kPerSector - 1; ++j) {
            const quint32 n = kHeaderDifatEntries + k * (kPerSector - 1) + j;
            if (n < fatSectors)
                PutU32(difat, k * kSector + 4 * j, firstFat + n);
        }
        // The last slot of each DIFAT sector names the next DIFAT sector, or ends the chain.
        PutU32(difat, k * kSector + 4 * (kPerSector - 1), k + 1 < difatSectors ? firstDifat + k + 1 : kEndOfChain);
    }
    return header + data + directory + fat + difat;
}

} // namespace yx
