/*
 * Reads resident ID cards through a reader library loaded at run time. The reader loads the
 * library and resolves its functions once. Each read then takes a process-wide lock, switches the
 * working folder to the home folder, deletes any leftover photo, makes up to four attempts,
 * attaches the photo and switches back. The text record is cut into fields at fixed byte offsets
 * and decoded from GBK. Helpers turn a card into tenant input, save its photo and choose the
 * library name.
 */
#include "tenants/id_card.h"

#include "common/gbk.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <vector>

namespace yx {

namespace {

// The card record's fields: offset and width in bytes.
struct Field {
    int offset;
    int width;
};
constexpr Field kName{0, 31}, kSex{31, 3}, kNation{34, 10}, kYear{44, 4}, kMonth{48, 2}, kDay{50, 2},
    kAddress{53, 71}, kIdNumber{124, 19}, kAuthority{143, 31};

// A record ending before the field gives an empty text, and one ending inside it is clipped. For
// example, bytes "AB\0xyz" in the name field give "AB".
QString fieldText(const QByteArray &record, Field f)
{
    if (f.offset >= record.size())
        return {};
    QByteArray bytes = record.mid(f.offset, f.width);
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    return FromGbk(bytes).trimmed();
}

constexpr int kPort = 1001;
constexpr int kAttempts = 4;
// Generous buffers: the library fills the text record, a wide copy, nine
// text fields and the reader's id; only the text record is used.
constexpr int kRecordSize = 4096;
constexpr int kInfoSize = 512;

const QString kPhotoFile = QStringLiteral("photo.bmp");

// The library changes the working folder of the whole process (it writes
// photo.bmp there); one read at a time, and only reads switch it.
QMutex &workingFolderLock()
{
    // A function-local static, created once even when first reached from several threads.
    static QMutex lock;
    return lock;
}

class LibraryCardReader final : public IdCardReader {
public:
    LibraryCardReader(QString library, QString homeDir) : m_library(std::move(library)), m_home(std::move(homeDir)) {}

    Result<IdCardData> read() override
    {
        // Runs on every read but loads the library only the first time, and outside the lock.
        if (Status s = load(); !s)
            return Result<IdCardData>::refused(s.message());
        QMutexLocker locker(&workingFolderLock());
        const QString previous = QDir::currentPath();
        // Failing to enter the home folder returns before any attempt, with the working folder
        // untouched.
        if (!QDir::setCurrent(m_home))
            return Result<IdCardData>::refused(QStringLiteral("不能进入文件夹 ") + QDir::toNativeSeparators(m_home));
        // A photo left by an earlier card must never go with this one.
        QFile::remove(kPhotoFile);
        bool connected = false;
        IdCardData card;
        // Stops at the first card with a name. `connected` stays true once any attempt heard the
        // reader.
        for (int i = 0; i < kAttempts && card.isEmpty(); ++i)
            card = attempt(&connected);
        if (!card.isEmpty()) {
            QFile photo(kPhotoFile);
            // Read while still in the home folder. If the file cannot be opened, the photo stays
            // empty and the card is still returned.
            if (photo.open(QIODevice::ReadOnly))
                card.photo = photo.readAll();
        }
        // Reached on every path after the switch succeeded, so the folder is always restored.
        QDir::setCurrent(previous);
        if (!card.isEmpty())
            return card;
        // The refusal tells apart a silent reader from a reader that answered without a card.
        return Result<IdCardData>::refused(connected ? QStringLiteral("没有读到身份证，请把身份证放在读卡器上再读")
                                                     : QStringLiteral("身份证读卡器没有连接(端口%1)，请检查读卡器").arg(kPort));
    }

private:
    using Authenticate = int (*)();
    using CloseComm = int (*)();
    using InitComm = int (*)(int);
    using ReadBaseMsg = int (*)(unsigned char *, int *);
    using ReadBaseInfos = int (*)(char *, char *, char *, char *, char *, char *, char *, char *, char *);
    using GetSAMIDToStr = int (*)(char *);

    Status load()
    {
        if (m_lib.isLoaded())
            return done();
        QStringList candidates;
        // For a relative name "x.so", the candidates are <home>/x.so, <program dir>/x.so, then
        // bare "x.so".
        if (QFileInfo(m_library).isAbsolute()) {
            candidates << m_library;
        } else {
            candidates << QDir(m_home).filePath(m_library);
            if (QCoreApplication::instance())
                candidates << QDir(QCoreApplication::applicationDirPath()).filePath(m_library);
            candidates << m_library;   // the system's library path
        }
        bool loaded = false;
        for (const QString &c : candidates) {
            // Path candidates that do not exist are skipped, but the bare name is always tried so
            // QLibrary searches the system path.
            if (c != m_library && !QFileInfo::exists(c))
                continue;
            m_lib.setFileName(c);
            if ((loaded = m_lib.load()))
                break;
        }
        if (!loaded)
            return Status::refused(QStringLiteral("没有找到身份证读卡器驱动库 %1").arg(m_library));
        QStringList missing;
        // Each function is cast to its member's pointer type, and every missing name is collected
        // so the refusal lists them all.
        auto resolve = [&](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(m_lib.resolve(name));
            if (!fn)
                missing << QString::fromLatin1(name);
        };
        resolve(m_authenticate, "Authenticate");
        resolve(m_closeComm, "CloseComm");
        resolve(m_initComm, "InitComm");
        resolve(m_readBaseMsg, "ReadBaseMsg");
        resolve(m_readBaseMsgW, "ReadBaseMsgW");
        resolve(m_readBaseInfos, "ReadBaseInfos");
        resolve(m_getSamId, "GetSAMIDToStr");
        if (!missing.isEmpty()) {
            // Unloading makes the next read retry the whole load.
            m_lib.unload();
            return Status::refused(QStringLiteral("身份证读卡器驱动库 %1 缺少函数 %2").arg(m_library, missing.join(u',')));
        }
        return done();
    }

    // One attempt: authenticate (reconnecting at port 1001 when the reader
    // does not answer), then read the card in the library's order.
    IdCardData attempt(bool *connected)
    {
        // An answer of 0 triggers a close and reconnect, and the status becomes InitComm's answer.
        // Example: Authenticate gives 0, InitComm gives 1, so the card is read.
        int status = m_authenticate();
        if (status == 0) {
            m_closeComm();
            status = m_initComm(kPort);
        }
        // Any answer but 0 from the reader means it is there (a card may
        // still be missing).
        if (status != 0)
            *connected = true;
        // Only a status of 1 goes on to read the card.
        if (status != 1)
            return {};
        // Zero-filled, so bytes the library leaves alone decode as empty fields. The whole buffer
        // is decoded and `length` is not used.
        std::vector<unsigned char> record(kRecordSize, 0), wide(kRecordSize, 0);
        int length = 0, wideLength = 0;
        m_readBaseMsg(record.data(), &length);
        m_readBaseMsgW(wide.data(), &wideLength);
        // Filled by the library and then dropped.
        std::vector<std::vector<char>> infos(9, std::vector<char>(kInfoSize, 0));
        m_readBaseInfos(infos[0].data(), infos[1].data(), infos[2].data(), infos[3].data(), infos[4].data(), infos[5].data(),
                        infos[6].data(), infos[7].data(), infos[8].data());
        std::vector<char> samId(kInfoSize, 0);
        m_getSamId(samId.data());
        return DecodeIdCardRecord(QByteArray(reinterpret_cast<const char *>(record.data()), kRecordSize));
    }

    QString m_library;
    QString m_home;
    QLibrary m_lib;
    Authenticate m_authenticate = nullptr;
    CloseComm m_closeComm = nullptr;
    InitComm m_initComm = nullptr;
    ReadBaseMsg m_readBaseMsg = nullptr;
    ReadBaseMsg m_readBaseMsgW = nullptr;
    ReadBaseInfos m_readBaseInfos = nullptr;
    GetSAMIDToStr m_getSamId = nullptr;
};

} // namespace

QString NativePlaceFromAddress(const QString &address)
{
    // Example: an address "X省Y市" gives "X", and one without "省" gives empty.
    const qsizetype i = address.indexOf(QStringLiteral("省"));
    return i < 0 ? QString() : address.left(i);
}

IdCardData DecodeIdCardRecord(const QByteArray &record)
{
    IdCardData c;
    c.name = fieldText(record, kName);
    c.sex = fieldText(record, kSex);
    c.nation = fieldText(record, kNation);
    const QString year = fieldText(record, kYear), month = fieldText(record, kMonth), day = fieldText(record, kDay);
    // For example, "1990", "05" and "03" give "1990-05-03". A part that is not two digits fails
    // the parse and leaves the date null.
    c.birthText = year + u'-' + month + u'-' + day;
    c.birthDate = QDate::fromString(c.birthText, QStringLiteral("yyyy-MM-dd"));
    // Only a card with all three parts empty drops the "--" text; a partial text such as "1990--"
    // stays.
    if (year.isEmpty() && month.isEmpty() && day.isEmpty())
        c.birthText.clear();
    c.address = fieldText(record, kAddress);
    c.idNumber = fieldText(record, kIdNumber);
    c.authority = fieldText(record, kAuthority);
    c.nativePlace = NativePlaceFromAddress(c.address);
    return c;
}

TenantInput TenantInputFromCard(const IdCardData &card)
{
    TenantInput in;
    in.name = card.name;
    in.sex = card.sex;
    in.idNumber = card.idNumber;
    in.birthDate = card.birthDate;
    in.nativePlace = card.nativePlace;
    return in;
}

Result<QString> SaveCardPhotoFile(const QString &homeDir, const IdCardData &card)
{
    if (card.photo.isEmpty())
        return Result<QString>::refused(QStringLiteral("读卡器没有给出身份证照片"));
    QString number = card.idNumber;
    // Any character other than a letter or digit becomes '_', so "12/3" is saved as
    // image/12_3.bmp.
    for (QChar &c : number)
        if (!c.isLetterOrNumber())
            c = u'_';
    const QDir home(homeDir);
    const QString path = home.filePath(QStringLiteral("image/") + number + QStringLiteral(".bmp"));
    QFile file(path);
    // Creates image/ if needed, truncates any existing file, and refuses a short write.
    if (!home.mkpath(QStringLiteral("image")) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(card.photo) != card.photo.size())
        return Result<QString>::refused(QStringLiteral("保存照片失败: ") + QDir::toNativeSeparators(path));
    return path;
}

QString IdCardLibraryName(const Settings &settings)
{
    // A blank or whitespace-only setting falls back to the default library name.
    const QString lib = settings.idcardLib.trimmed();
    return lib.isEmpty() ? QString::fromLatin1(kDefaultIdCardLibrary) : lib;
}

std::unique_ptr<IdCardReader> NewLibraryCardReader(const QString &library, const QString &homeDir)
{
    // Nothing is loaded until the first read.
    return std::make_unique<LibraryCardReader>(library, homeDir);
}

} // namespace yx
