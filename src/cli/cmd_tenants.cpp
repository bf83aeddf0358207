// tenant add | tenant list | tenant read-card | tenant photo
#include "cli/cli.h"
#include "common/clock.h"
#include "tenants/id_card.h"
#include "tenants/tenant_photo.h"
#include "tenants/id_number.h"
#include "tenants/tenants.h"

namespace yx::cli {
namespace {

const bool addRegistered = RegisterCommand(
    QStringLiteral("tenant add"),
    QStringLiteral("tenant add NAME --id IDNO [--phone P] [--sex 男|女] [--native PLACE] [--birth YYYY-MM-DD] [--employer E]"
                   " [--bank ACCOUNT] [--remarks TEXT]"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({"id", "phone", "sex", "native", "birth", "employer", "bank", "remarks"});
        TenantInput in;
        in.name = args.positional(0, QStringLiteral("NAME"));
        in.idNumber = args.value(QStringLiteral("id"));
        // As on the register: a valid ID number fills sex, birth date and
        // native place; options given explicitly win.
        if (const auto fill = IdNumberAutofill(in.idNumber)) {
            in.sex = fill->sex;
            in.birthDate = fill->birthDate;
            in.nativePlace = fill->nativePlace;
        }
        in.sex = args.value(QStringLiteral("sex"), in.sex);
        if (!in.sex.isEmpty() && in.sex != QStringLiteral("男") && in.sex != QStringLiteral("女"))
            throw UsageError(QStringLiteral("--sex: 男 或 女"));
        in.nativePlace = args.value(QStringLiteral("native"), in.nativePlace);
        in.birthDate = args.date(QStringLiteral("birth"), in.birthDate);
        in.phone = args.value(QStringLiteral("phone"));
        in.employer = args.value(QStringLiteral("employer"));
        in.bankAccount = args.value(QStringLiteral("bank"));
        in.remarks = args.value(QStringLiteral("remarks"));
        Context &ctx = env.context();
        auto r = SaveTenant(ctx, in);
        if (!r)
            return Refused(env, r.message());
        QVariantMap row = TenantRecord(ctx.database(), r.value());
        row.remove(QStringLiteral("tp2"));
        env.print(ToJson(row), QStringLiteral("客户资料已保存: %1 (id %2) %3 %4 %5")
                                   .arg(in.name).arg(r.value()).arg(in.sex, in.nativePlace, in.birthDate.toString(Qt::ISODate)));
        return 0;
    });

const bool listRegistered = RegisterCommand(
    QStringLiteral("tenant list"), QStringLiteral("tenant list [--name TEXT] [--idno TEXT]"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({"name", "idno"});
        Context &ctx = env.context();
        const QList<QVariantMap> rows = ListTenants(ctx.database(), args.value(QStringLiteral("name")), args.value(QStringLiteral("idno")));
        QStringList lines;
        for (const QVariantMap &r : rows)
            lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                         .arg(r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("name")).toString(),
                              r.value(QStringLiteral("zdb")).toString(), r.value(QStringLiteral("expand2")).toString(),
                              r.value(QStringLiteral("expand1")).toString(), r.value(QStringLiteral("expand4")).toString());
        lines << QStringLiteral("客户数：%1").arg(rows.size());
        env.print(ToJson(rows), lines.join(u'\n'));
        return 0;
    });

const bool readCardRegistered = RegisterCommand(
    QStringLiteral("tenant read-card"), QStringLiteral("tenant read-card [--library PATH] [--save [--phone P] [--employer E] [--bank ACCOUNT]]"),
    [](Env &env, const QStringList &words) {
        Args args(words, {QStringLiteral("save")});
        args.allowOnly({"library", "save", "phone", "employer", "bank"});
        if (!args.has(QStringLiteral("save")) && (args.has(QStringLiteral("phone")) || args.has(QStringLiteral("employer")) || args.has(QStringLiteral("bank"))))
            throw UsageError(QStringLiteral("--phone、--employer、--bank 只和 --save 一起使用"));
        Context &ctx = env.context();
        const QString library = args.value(QStringLiteral("library"), IdCardLibraryName(ctx.settings));
        const Result<IdCardData> read = NewLibraryCardReader(library, ctx.homeDir)->read();
        if (!read)
            return Refused(env, read.message());
        const IdCardData &card = read.value();
        QVariantMap row{{QStringLiteral("name"), card.name}, {QStringLiteral("expand1"), card.sex},
                        {QStringLiteral("expand9"), card.birthText}, {QStringLiteral("expand2"), card.idNumber},
                        {QStringLiteral("expand5"), card.nativePlace}, {QStringLiteral("nation"), card.nation},
                        {QStringLiteral("address"), card.address}, {QStringLiteral("authority"), card.authority},
                        {QStringLiteral("photo_bytes"), card.photo.size()}};
        QStringList lines{QStringLiteral("姓  名：") + card.name, QStringLiteral("性  别：") + card.sex,
                          QStringLiteral("民  族：") + card.nation, QStringLiteral("出  生：") + card.birthText,
                          QStringLiteral("住  址：") + card.address, QStringLiteral("身份号码：") + card.idNumber,
                          QStringLiteral("发证机关：") + card.authority, QStringLiteral("籍  贯：") + card.nativePlace,
                          card.photo.isEmpty() ? QStringLiteral("照  片：没有") : QStringLiteral("照  片：%1 字节").arg(card.photo.size())};
        if (args.has(QStringLiteral("save"))) {
            if (TenantIdNumberRegistered(ctx.database(), card.idNumber))
                env.err << QStringLiteral("注意: 该身份证号已经登记过，仍然保存了新的客户资料\n");
            TenantInput in = TenantInputFromCard(card);
            in.phone = args.value(QStringLiteral("phone"));
            in.employer = args.value(QStringLiteral("employer"));
            in.bankAccount = args.value(QStringLiteral("bank"));
            const Result<int> saved = SaveCardTenant(ctx, in, card.photo);
            if (!saved)
                return Refused(env, saved.message());
            row.insert(QStringLiteral("id"), saved.value());
            row.insert(QStringLiteral("expand4"), in.phone.trimmed());
            lines << QStringLiteral("客户资料已保存: id %1%2").arg(saved.value()).arg(card.photo.isEmpty() ? QStringLiteral("(没有照片)") : QString());
        }
        env.print(ToJson(row), lines.join(u'\n'));
        return 0;
    });

const bool photoRegistered = RegisterCommand(
    QStringLiteral("tenant photo"), QStringLiteral("tenant photo TENANT_ID FILE"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        bool ok = false;
        const int id = args.positional(0, QStringLiteral("TENANT_ID")).toInt(&ok);
        if (!ok)
            throw UsageError(QStringLiteral("TENANT_ID 是客户的 id"));
        const QString file = args.positional(1, QStringLiteral("FILE"));
        Context &ctx = env.context();
        const QVariantMap tenant = TenantRecord(ctx.database(), id);
        if (tenant.isEmpty())
            return Refused(env, QStringLiteral("没有找到客户资料 %1").arg(id));
        const Result<QImage> picture = LoadPictureFile(file);
        if (!picture)
            return Refused(env, picture.message());
        const QString stem = TenantPhotoStem(tenant.value(QStringLiteral("name")).toString(), tenant.value(QStringLiteral("expand2")).toString());
        const Result<QString> saved = SaveTenantPhoto(ctx.homeDir, picture.value(), stem, Clock::now());
        if (!saved)
            return Refused(env, saved.message());
        if (Status s = SetTenantPhotoPath(ctx, id, saved.value()); !s)
            return Refused(env, s.message());
        env.print(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("tp"), saved.value()}},
                  QStringLiteral("照片已保存: ") + saved.value());
        return 0;
    });

} // namespace
} // namespace yx::cli
