#pragma once
// Run-time settings: the INI files of the home folder (login.ini,
// fields.ini) read at start, and the parameter row cs read after connecting.
#include "common/amount.h"
#include "common/result.h"

#include <QDate>
#include <QString>

namespace yx {

class Database;

struct Settings {
    // login.ini [login1]
    QString ip;                 // server address; empty = embedded fw.db
    QString compname;           // program title
    QString supplierName, supplierTel, supplierEmail, supplierWww, supplierMobile;
    bool qxcb = false;          // meters read and charged every month
    bool fyx_sf = false;        // fee items charged every month
    bool dy_tf = false;         // print the check-out slip at once
    bool is_dy_tz = false;      // ask for a notice text before printing
    bool is_dy_sf = false;      // print the receipt when a payment is taken
    QString skm;                // 收款码: the payment QR picture in the home folder; empty = none
    QString idcardLib;          // the ID card reader's library (file name or path)

    // fields.ini [Ffield]: names of fees and meters
    QString field0, field01;            // fixed monthly fees 1 and 2
    QString fieldNames[7];              // [1..6] custom fee items
    QString ls, db, rs, mq;             // meters: cold water, electricity, hot water, gas
    QString dx1, dx2;                   // SMS notice fragments

    // cs row
    QString comp, lxdh;
    int mrjz = 0;
    bool ismoney = false;
    bool iscb = false;
    double rs_days = 0, mq_days = 0;    // as stored
    double ls_price = 0, df_price = 0;
    bool md3 = false;
    double md1 = 0, md2 = 0;
    bool iszc = false;
    bool parametersLoaded = false;

    // Derived: rent reminder days (5 when unset) and contract reminder days (60).
    int rentReminderDays() const { return rs_days == 0 ? 5 : int(rs_days); }
    int contractReminderDays() const { return mq_days == 0 ? 60 : int(mq_days); }

    // Captions: name + fixed suffix ("冷水用量：").
    QString feeCaption(const QString &name) const { return name + QStringLiteral("："); }
};

// Reads login.ini and fields.ini of the home folder; missing keys are empty.
void LoadSettingsFiles(const QString &homeDir, Settings &s);
// Reads the cs row into the settings. Throws DbError when it cannot be read.
void LoadParameters(Database &db, Settings &s);

// What the settings screen saves.
struct SettingsInput {
    QString comp, lxdh;
    QString mrjz, rs, mq;               // numbers as typed; empty counts as "0"
    bool ismoney = false;
    QString meter1, meter2;             // fields.ini ls, db
    QString fee1, fee2, fee3, fee4;     // fields.ini field0, field01, field1, field2
    bool qxcb = false, dy_tf = false, is_dy_tz = false, is_dy_sf = false, fyx_sf = false;
    bool iszc = false;
    // 收款码: the picture kept in the home folder, a picture file chosen
    // anywhere else (copied in on saving), or empty for none.
    QString skm;
    QString idcardLib;                  // login.ini idcard_lib
};

// Saves the cs row and the INI keys. Refuses empty comp / lxdh, non-numbers
// and over-long names; a failed INI write is refused with its message after
// the remaining writes went on.
// With givenKeys (the cs / INI names a command sets), comp and lxdh are
// required only when among them.
Status SaveSettings(Database &db, const QString &homeDir, const SettingsInput &in, const QStringList &givenKeys = {});
// The values the settings screen opens with.
SettingsInput CurrentSettingsInput(Database &db, const QString &homeDir);

// A login.ini that exists but cannot be read, or is not one, is refused:
// it may name a server, and the program must not fall back to a local
// database nor write the file again.
Status CheckLoginIni(const QString &homeDir);

// Writes missing default keys of login.ini and fields.ini (new installation).
bool WriteDefaultSettingsFiles(const QString &homeDir, QString *error);

// The empty-number rule and number check shared by every input form:
// empty text counts as "0"; otherwise the text must be a decimal number.
bool CheckNumber(const QString &text, double *value = nullptr, NumberKind kind = NumberKind::Amount);

} // namespace yx
