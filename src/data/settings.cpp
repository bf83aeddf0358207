/*
 * Reads and writes the program's run-time settings, which are split between two INI files in the
 * home folder (login.ini under login1, fields.ini under Ffield) and the parameter row of table cs.
 * LoadSettingsFiles and LoadParameters fill a Settings. CurrentSettingsInput runs both and copies
 * the part the settings screen edits into a SettingsInput. SaveSettings checks that input, copies
 * a chosen payment picture into the home folder, updates cs in one transaction and only then
 * writes both INI files. CheckLoginIni guards WriteDefaultSettingsFiles, so a login.ini that
 * cannot be read is never overwritten with defaults.
 */
#include "data/settings.h"

#include "common/gbk.h"
#include "common/ini.h"
#include "data/database.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace yx {

namespace {
const QString kLogin = QStringLiteral("login1");
const QString kFields = QStringLiteral("Ffield");

QString loginPath(const QString &home) { return QDir(home).filePath(QStringLiteral("login.ini")); }
QString fieldsPath(const QString &home) { return QDir(home).filePath(QStringLiteral("fields.ini")); }
} // namespace

// The value is written only when ParseAmount succeeds, so on refusal *value keeps what it held
// before. A null pointer turns this into a pure check.
bool CheckNumber(const QString &text, double *value, NumberKind kind)
{
    const Result<double> v = ParseAmount(text, kind);
    if (v && value)
        *value = v.value();
    return v.ok();
}

void LoadSettingsFiles(const QString &homeDir, Settings &s)
{
    const IniFile login(loginPath(homeDir));
    s.ip = login.value(kLogin, QStringLiteral("ip"));
    s.compname = login.value(kLogin, QStringLiteral("compname"));
    s.supplierName = login.value(kLogin, QStringLiteral("comp"));
    s.supplierTel = login.value(kLogin, QStringLiteral("tel"));
    s.supplierEmail = login.value(kLogin, QStringLiteral("email"));
    s.supplierWww = login.value(kLogin, QStringLiteral("www"));
    s.supplierMobile = login.value(kLogin, QStringLiteral("sj"));
    // Each flag is true only when the stored text is exactly "1"; any other text, or a missing
    // key, reads as false.
    s.qxcb = login.value(kLogin, QStringLiteral("qxcb")) == QLatin1String("1");
    s.fyx_sf = login.value(kLogin, QStringLiteral("fyx_sf")) == QLatin1String("1");
    s.dy_tf = login.value(kLogin, QStringLiteral("dy_tf")) == QLatin1String("1");
    s.is_dy_tz = login.value(kLogin, QStringLiteral("is_dy_tz")) == QLatin1String("1");
    s.is_dy_sf = login.value(kLogin, QStringLiteral("is_dy_sf")) == QLatin1String("1");
    s.skm = login.value(kLogin, QStringLiteral("skm"));
    s.idcardLib = login.value(kLogin, QStringLiteral("idcard_lib"));

    const IniFile fields(fieldsPath(homeDir));
    s.field0 = fields.value(kFields, QStringLiteral("field0"));
    s.field01 = fields.value(kFields, QStringLiteral("field01"));
    // Keys field1 … field6 land in fieldNames[1..6], and index 0 is never filled. field0 has its
    // own member, so the indexes line up with the key numbers.
    for (int i = 1; i <= 6; ++i)
        s.fieldNames[i] = fields.value(kFields, QStringLiteral("field%1").arg(i));
    s.ls = fields.value(kFields, QStringLiteral("ls"));
    s.db = fields.value(kFields, QStringLiteral("db"));
    s.rs = fields.value(kFields, QStringLiteral("rs"));
    s.mq = fields.value(kFields, QStringLiteral("mq"));
    s.dx1 = fields.value(kFields, QStringLiteral("dx1"));
    s.dx2 = fields.value(kFields, QStringLiteral("dx2"));
}

void LoadParameters(Database &db, Settings &s)
{
    // The cs columns rs and mq hold reminder days, and ls and df hold prices. They are not the
    // meter names of the same keys in fields.ini. A column that is missing converts to 0, false or
    // empty.
    const QVariantMap r = db.row(QStringLiteral("select * from cs"));
    s.comp = r.value(QStringLiteral("comp")).toString();
    s.lxdh = r.value(QStringLiteral("lxdh")).toString();
    s.mrjz = r.value(QStringLiteral("mrjz")).toInt();
    s.ismoney = r.value(QStringLiteral("ismoney")).toBool();
    s.iscb = r.value(QStringLiteral("iscb")).toBool();
    s.rs_days = r.value(QStringLiteral("rs")).toDouble();
    s.mq_days = r.value(QStringLiteral("mq")).toDouble();
    s.ls_price = r.value(QStringLiteral("ls")).toDouble();
    s.df_price = r.value(QStringLiteral("df")).toDouble();
    s.md3 = r.value(QStringLiteral("md3")).toBool();
    s.md1 = r.value(QStringLiteral("md1")).toDouble();
    s.md2 = r.value(QStringLiteral("md2")).toDouble();
    s.iszc = r.value(QStringLiteral("iszc")).toBool();
    s.parametersLoaded = true;
}

// The numbers are shown as stored, so an unset reminder shows "0" rather than the 5 or 60 that
// rentReminderDays uses. SaveSettings turns a 0 back into those defaults. fee3 and fee4 take
// fieldNames[1] and [2], the keys field1 and field2 that SaveSettings writes back.
SettingsInput CurrentSettingsInput(Database &db, const QString &homeDir)
{
    Settings s;
    LoadSettingsFiles(homeDir, s);
    LoadParameters(db, s);
    SettingsInput in;
    in.comp = s.comp;
    in.lxdh = s.lxdh;
    in.mrjz = QString::number(s.mrjz);
    in.rs = QString::number(s.rs_days);
    in.mq = QString::number(s.mq_days);
    in.ismoney = s.ismoney;
    in.meter1 = s.ls;
    in.meter2 = s.db;
    in.fee1 = s.field0;
    in.fee2 = s.field01;
    in.fee3 = s.fieldNames[1];
    in.fee4 = s.fieldNames[2];
    in.qxcb = s.qxcb;
    in.dy_tf = s.dy_tf;
    in.is_dy_tz = s.is_dy_tz;
    in.is_dy_sf = s.is_dy_sf;
    in.fyx_sf = s.fyx_sf;
    in.iszc = s.iszc;
    in.skm = s.skm;
    in.idcardLib = s.idcardLib;
    return in;
}

Status SaveSettings(Database &db, const QString &homeDir, const SettingsInput &in, const QStringList &givenKeys)
{
    // The screen asks for the company and its phone; a command that sets
    // other values leaves them as they are, empty on a new installation.
    auto required = [&](const char *key) { return givenKeys.isEmpty() || givenKeys.contains(QLatin1String(key)); };
    if (required("comp") && in.comp.trimmed().isEmpty())
        return Status::refused(QStringLiteral("公司名称不能为空!"));
    if (required("lxdh") && in.lxdh.trimmed().isEmpty())
        return Status::refused(QStringLiteral("联系电话不能为空!"));
    double mrjz = 0, rs = 0, mq = 0;
    // Empty text counts as 0, so blank mrjz, rs or mq pass this check.
    if (!CheckNumber(in.mrjz, &mrjz) || !CheckNumber(in.rs, &rs) || !CheckNumber(in.mq, &mq))
        return Status::refused(NumberRefusalText());
    // Fractions inside the range pass and are truncated when stored. For example, "27.9" passes
    // here and is saved as int(27.9) = 27, while "28.5" is refused.
    if (mrjz < -1 || mrjz > 28)
        return Status::refused(QStringLiteral("默认每月结算时间的范围是-1到28!"));
    // Every text kept as typed has the length of the books' short texts, on
    // both databases (the names below are shorter still). A picture chosen
    // elsewhere is kept under a name of its own.
    const std::pair<QString, const char *> texts[] = {
        {in.comp, "公司名称"}, {in.lxdh, "联系电话"}, {in.idcardLib, "身份证阅读器的库"},
        {QFileInfo(in.skm.trimmed()).isAbsolute() ? QString() : in.skm, "收款码"}};
    // The limit counts characters of the trimmed text. An absolute picture path is left out (an
    // empty string is checked instead) because it is stored under a short name later.
    for (const auto &[text, caption] : texts)
        if (text.trimmed().size() > kShortTextLength)
            return Status::refused(QString::fromUtf8(caption) + QStringLiteral("太长(最多%1个字)").arg(kShortTextLength));
    // This limit is measured by GbkLength, not by character count, unlike the limit on the texts
    // above.
    for (const QString &m : {in.meter1, in.meter2})
        if (GbkLength(m.trimmed()) > 6)
            return Status::refused(QStringLiteral("水电表名称最多输入2个中文字!"));
    for (const QString &f : {in.fee1, in.fee2, in.fee3, in.fee4})
        if (GbkLength(f.trimmed()) > 8)
            return Status::refused(QStringLiteral("费用名称最多输入4个中文字!"));

    // A payment QR picture chosen elsewhere is copied into the home folder,
    // so that the installation carries it (backups, another desk's copy).
    QString skm = in.skm.trimmed();
    // Only an absolute path is copied. A relative name, such as one already saved, is kept as
    // typed, trimmed.
    if (!skm.isEmpty() && QFileInfo(skm).isAbsolute()) {
        const QString suffix = QFileInfo(skm).suffix().toLower();
        static const QStringList pictures = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                             QStringLiteral("bmp"), QStringLiteral("gif")};
        if (!pictures.contains(suffix) || !QFileInfo(skm).isReadable())
            return Status::refused(QStringLiteral("收款码应为可读取的图片文件 (png, jpg, bmp, gif): %1").arg(skm));
        // The kept name depends only on the suffix. For example, a picture ending in ".PNG"
        // becomes skm.png, so the next png replaces it, while a jpg sits beside it.
        const QString name = QStringLiteral("skm.") + suffix;
        const QString target = QDir(homeDir).filePath(name);
        // canonicalFilePath is empty for a file that does not exist, so a missing target always
        // differs and is copied. Re-choosing the file already in the home folder skips the copy,
        // which would otherwise delete the source at the next line.
        if (QFileInfo(skm).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
            // QFile::copy does not overwrite an existing file, so the old picture is removed
            // first.
            QFile::remove(target);
            if (!QFile::copy(skm, target))
                return Status::refused(QStringLiteral("收款码图片不能复制到: %1").arg(target));
        }
        skm = name;
    }

    try {
        Transaction tx(db);
        // An empty cs gets one row first, so the update below has a row to change.
        if (!db.hasRows(QStringLiteral("select 1 from cs")))
            db.exec(QStringLiteral("insert into cs(clientflag) values('6666666666')"));
        db.exec(QStringLiteral("update cs set clientflag='6666666666' where clientflag is null or clientflag=''"));
        // This update has no where clause, so it sets every cs row. The coalesce terms turn null
        // prices into 0 and leave set ones alone. Reminder days of 0 are stored as 5 and 60.
        db.exec(QStringLiteral("update cs set comp=?, lxdh=?, mrjz=?, ismoney=?, rs=?, mq=?, iszc=?,"
                               " ls=coalesce(ls,0), df=coalesce(df,0), rs2=coalesce(rs2,0), ls2=coalesce(ls2,0),"
                               " df2=coalesce(df2,0), mq2=coalesce(mq2,0), rs3=coalesce(rs3,0), ls3=coalesce(ls3,0),"
                               " df3=coalesce(df3,0), mq3=coalesce(mq3,0)"),
                {in.comp.trimmed(), in.lxdh.trimmed(), int(mrjz), in.ismoney,
                 rs == 0 ? 5.0 : rs, mq == 0 ? 60.0 : mq, in.iszc});
        tx.commit();
    } catch (const DbError &dbError) {
        // On a database refusal the function returns before the INI writes, so neither file
        // changes.
        return Status::refused(DbFailureText(dbError));
    } catch (const Refusal &r) {
        return Status::refused(r.message());   // another desk is restoring the books
    }

    // By this point cs is already committed, and a failed INI write does not undo it.
    bool iniOk = true;
    {
        IniFile fields(fieldsPath(homeDir));
        fields.setValue(kFields, QStringLiteral("field0"), in.fee1.trimmed());
        fields.setValue(kFields, QStringLiteral("field01"), in.fee2.trimmed());
        fields.setValue(kFields, QStringLiteral("field1"), in.fee3.trimmed());
        fields.setValue(kFields, QStringLiteral("field2"), in.fee4.trimmed());
        fields.setValue(kFields, QStringLiteral("ls"), in.meter1.trimmed());
        fields.setValue(kFields, QStringLiteral("db"), in.meter2.trimmed());
        // save() is the first operand, so it runs even when an earlier write had already failed.
        iniOk = fields.save() && iniOk;
    }
    {
        IniFile login(loginPath(homeDir));
        auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
        login.setValue(kLogin, QStringLiteral("qxcb"), flag(in.qxcb));
        login.setValue(kLogin, QStringLiteral("fyx_sf"), flag(in.fyx_sf));
        login.setValue(kLogin, QStringLiteral("dy_tf"), flag(in.dy_tf));
        login.setValue(kLogin, QStringLiteral("is_dy_tz"), flag(in.is_dy_tz));
        login.setValue(kLogin, QStringLiteral("is_dy_sf"), flag(in.is_dy_sf));
        // After a copy this is the home-folder name such as skm.png; otherwise it is the trimmed
        // input.
        login.setValue(kLogin, QStringLiteral("skm"), skm);
        login.setValue(kLogin, QStringLiteral("idcard_lib"), in.idcardLib.trimmed());
        iniOk = login.save() && iniOk;
    }
    if (!iniOk)
        return Status::refused(QStringLiteral("写InI文件错误，请查看输入信息是否正确！"));
    return done();
}

Status CheckLoginIni(const QString &homeDir)
{
    const IniFile login(loginPath(homeDir));
    // A login.ini that does not exist passes. One that exists is refused if it is damaged or has
    // no login1 section.
    if (login.damaged() || (QFile::exists(login.path()) && !login.hasSection(kLogin)))
        return Status::refused(QStringLiteral("login.ini 不能读取或已损坏,请检查该文件: %1").arg(login.path()));
    return done();
}

// Only keys that are absent are added, so values already in either file are kept.
bool WriteDefaultSettingsFiles(const QString &homeDir, QString *error)
{
    // A login.ini that names a server must never be replaced by defaults
    // that point at a local database.
    if (Status s = CheckLoginIni(homeDir); !s) {
        if (error)
            *error = s.message();
        return false;
    }
    struct Default { const char *key; const char *value; };
    const Default loginDefaults[] = {
        {"ip", ""}, {"compname", "檐下账(简易版)"}, {"comp", ""}, {"tel", ""}, {"email", ""}, {"www", ""},
        {"sj", ""}, {"qxcb", "1"}, {"fyx_sf", "1"}, {"dy_tf", "0"}, {"is_dy_tz", "0"}, {"is_dy_sf", "0"},
        {"idcard_lib", "libsdtapi.so"}, {"pwd", ""}, {"sb", ""}, {"xzf", ""}, {"gftj", ""},
    };
    const Default fieldDefaults[] = {
        {"field0", "电视费"}, {"field01", "其它费"}, {"field1", "管理费"}, {"field2", "卫生费"},
        {"field3", "网络费"}, {"field4", "停车费"}, {"field5", "费用七"}, {"field6", "费用八"},
        {"ls", "冷水"}, {"db", "电"}, {"rs", "热水"}, {"mq", "煤气"},
        {"dx1", "，本期应交房租水电等费用合计"}, {"dx2", "请按时交纳，谢谢！"},
    };
    IniFile login(loginPath(homeDir));
    for (const Default &d : loginDefaults)
        if (!login.contains(kLogin, QString::fromLatin1(d.key)))
            login.setValue(kLogin, QString::fromLatin1(d.key), QString::fromUtf8(d.value));
    IniFile fields(fieldsPath(homeDir));
    for (const Default &d : fieldDefaults)
        if (!fields.contains(kFields, QString::fromLatin1(d.key)))
            fields.setValue(kFields, QString::fromLatin1(d.key), QString::fromUtf8(d.value));
    // The || stops early, so when login.ini fails to save, fields.ini is not saved at all.
    if (!login.save() || !fields.save()) {
        if (error)
            *error = QStringLiteral("写InI文件错误，请查看输入信息是否正确！");
        return false;
    }
    return true;
}

} // namespace yx
