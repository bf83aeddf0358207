#pragma once
// Reading a resident ID card: the reader interface the screens and the
// command line use, its implementation over the vendor's reader library
// (loaded at run time), and the decoding of the card's text record.
#include "common/result.h"
#include "tenants/tenants.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <memory>

namespace yx {

struct Settings;

// What a card holds, as the program uses it.
struct IdCardData {
    QString name;
    QString sex;                // the card's text: "男" / "女"
    QString nation;
    QDate birthDate;
    QString birthText;          // yyyy-mm-dd as printed on the card
    QString address;
    QString idNumber;
    QString authority;
    QString nativePlace;        // the address before its first "省"
    QByteArray photo;           // photo.bmp as the library wrote it; empty when none
    bool isEmpty() const { return name.isEmpty(); }
};

// Decodes the card's fixed-layout GBK text record (each field the text
// before its first NUL within its width, blanks trimmed).
IdCardData DecodeIdCardRecord(const QByteArray &record);
// The native place of an address: the text before its first "省", empty
// when the address names no province.
QString NativePlaceFromAddress(const QString &address);

// The tenant a card describes: name, sex, ID number, birth date, native
// place; the rest stays empty.
TenantInput TenantInputFromCard(const IdCardData &card);
// The change-of-tenant dialog keeps the card photo as image/<ID number>.bmp
// (overwriting); returns its full path. Refused when the card gave no photo.
Result<QString> SaveCardPhotoFile(const QString &homeDir, const IdCardData &card);

// A card reader. read() makes up to four attempts and returns the first
// card that gives a name, or a refusal that says what is missing (no
// library, a library without the reader's functions, no reader, no card).
// It blocks while the reader works: call it off the user-interface thread.
class IdCardReader {
public:
    virtual ~IdCardReader() = default;
    virtual Result<IdCardData> read() = 0;
};

// The library file name of login.ini [login1] idcard_lib, or the default.
QString IdCardLibraryName(const Settings &settings);
inline constexpr const char *kDefaultIdCardLibrary = "libsdtapi.so";

// The reader over the vendor's library. The library writes the card photo
// as photo.bmp into the process's working folder, so each read switches
// the working folder to homeDir, under one process-wide lock, and back.
// A relative library name is looked for in homeDir, beside the program and
// then on the system's library path.
std::unique_ptr<IdCardReader> NewLibraryCardReader(const QString &library, const QString &homeDir);

} // namespace yx
