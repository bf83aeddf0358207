// tenant add | edit | delete | change | list | history | import | read-card | photo
#include "cli/cli.h"
#include "cli/list_out.h"
#include "cli/lookups.h"
#include "tenancy/checkin.h"
#include "tenancy/corrections.h"
#include "tenancy/tenancy_support.h"
#include "tenants/tenant_import.h"
#include "common/clock.h"
#include "tenants/id_card.h"
#include "tenants/tenant_photo.h"
#include "tenants/id_number.h"
#include "tenants/tenants.h"

namespace yx::cli {
namespace {

// The options of the register's fields. As on the register, a valid ID
// number fills sex, birth date and native place; options given explicitly win.
const QStringList kTenantOptions = {"id", "phone", "sex", "native", "birth", "employer", "bank", "remarks"};

// Order matters here. --id is read first, and a valid number then overwrites sex, birth date and
// native place. Only after that are --sex, --native and --birth applied, so explicit values
// override the autofill. Without --id, nothing is autofilled, and an edit keeps the stored values.
void readTenantOptions(const Args &args, TenantInput &in)
{
    in.idNumber = args.value(QStringLiteral("id"), in.idNumber);
    if (args.has(QStringLiteral("id")))
        if (const auto fill = IdNumberAutofill(in.idNumber)) {
            in.sex = fill->sex;
            in.birthDate = fill->birthDate;
            in.nativePlace = fill->nativePlace;
        }
    in.sex = args.value(QStringLiteral("sex"), in.sex);
    // Sex is checked after autofill and overrides, so any final value other than empty, 男 or 女 is
    // a usage error.
    if (!in.sex.isEmpty() && in.sex != QStringLiteral("男") && in.sex != QStringLiteral("女"))
        throw UsageError(QStringLiteral("--sex: 男 或 女"));
    in.nativePlace = args.value(QStringLiteral("native"), in.nativePlace);
    in.birthDate = args.date(QStringLiteral("birth"), in.birthDate);
    in.phone = args.value(QStringLiteral("phone"), in.phone);
    in.employer = args.value(QStringLiteral("employer"), in.employer);
    in.bankAccount = args.value(QStringLiteral("bank"), in.bankAccount);
    in.remarks = args.value(QStringLiteral("remarks"), in.remarks);
}

// A tenant record as printed: every column but the card photo's bytes.
QVariantMap tenantRow(Database &db, int id)
{
    // Throws Refusal when no record exists, so callers stop before saving or deleting. The tp2
    // column is removed so output never carries the photo bytes.
    QVariantMap row = TenantRecord(db, id);
    if (row.isEmpty())
        throw Refusal(QStringLiteral("没有找到客户资料 %1").arg(id));
    row.remove(QStringLiteral("tp2"));
    return row;
}

const bool addRegistered = RegisterCommand(
    QStringLiteral("tenant add"),
    QStringLiteral("tenant add NAME --id IDNO [--phone P] [--sex 男|女] [--native PLACE] [--birth YYYY-MM-DD] [--employer E]"
                   " [--bank ACCOUNT] [--remarks TEXT]"),
    QStringLiteral("tenant add 张三 --id 11010519491231002X --phone 13800000000"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly(kTenantOptions);
        TenantInput in;
        // NAME is the one required positional word; every other field comes from options.
        in.name = args.positional(0, QStringLiteral("NAME"));
        readTenantOptions(args, in);
        Context &ctx = env.context();
        auto r = SaveTenant(ctx, in);
        if (!r)
            return Refused(env, r.message());
        // The JSON is reread from the stored row. The text reports name, sex, native place and
        // birth date as they stood in the input after autofill.
        env.print(ToJson(tenantRow(ctx.database(), r.value())), QStringLiteral("客户资料已保存: %1 (id %2) %3 %4 %5")
                                   .arg(in.name).arg(r.value()).arg(in.sex, in.nativePlace, in.birthDate.toString(Qt::ISODate)));
        return 0;
    });

const bool editRegistered = RegisterCommand(
    QStringLiteral("tenant edit"),
    QStringLiteral("tenant edit TENANT_ID [--name N] [--id IDNO] [--phone P] [--sex 男|女] [--native PLACE] [--birth YYYY-MM-DD]"
                   " [--employer E] [--bank ACCOUNT] [--remarks TEXT]"),
    QStringLiteral("tenant edit 1207 --phone 13900000000"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly(kTenantOptions + QStringList{QStringLiteral("name")});
        // At most one positional word, the tenant id. The name can change only through --name.
        args.atMostPositionals(1);
        const int id = args.id(0, QStringLiteral("TENANT_ID"));
        Context &ctx = env.context();
        // Starts from the stored record, so only the options given change anything. tenantRow
        // refuses an unknown id before any save.
        TenantInput in = TenantInputFromRecord(tenantRow(ctx.database(), id));
        in.name = args.value(QStringLiteral("name"), in.name);
        readTenantOptions(args, in);
        auto r = SaveTenant(ctx, in);
        if (!r)
            return Refused(env, r.message());
        // The name is trimmed in the message.
        env.print(ToJson(tenantRow(ctx.database(), id)), QStringLiteral("客户资料已保存: %1 (id %2)").arg(in.name.trimmed()).arg(id));
        return 0;
    });

const bool deleteRegistered = RegisterCommand(
    QStringLiteral("tenant delete"), QStringLiteral("tenant delete TENANT_ID"), QStringLiteral("tenant delete 1207"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        args.atMostPositionals(1);
        const int id = args.id(0, QStringLiteral("TENANT_ID"));
        Context &ctx = env.context();
        // The row is read before deletion so it can be printed afterwards.
        const QVariantMap row = tenantRow(ctx.database(), id);
        // The register switches the tenant off; the rental history keeps him.
        return Removed(env, DeleteTenant(ctx, id), row,
                       QStringLiteral("已删除客户资料 %1 (id %2)").arg(row.value(QStringLiteral("name")).toString()).arg(id));
    });

const bool changeRegistered = RegisterCommand(
    QStringLiteral("tenant change"),
    QStringLiteral("tenant change HOUSE (TENANT_ID | --name N --id IDNO [--phone P] [--sex 男|女] [--native PLACE] [--birth D]"
                   " [--remarks TEXT])"),
    QStringLiteral("tenant change A栋#101 --name 李四 --id 110105194912310021 --phone 13700000000"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly(kTenantOptions + QStringList{QStringLiteral("name")});
        // HOUSE plus an optional TENANT_ID. Two positional words mean an existing tenant, one
        // means a new one.
        args.atMostPositionals(2);
        const QString house = args.positional(0, QStringLiteral("HOUSE"));
        const bool registered = args.positionalCount() == 2;
        // Registered mode forbids --name and --id; new mode needs at least one of them. For
        // example, "A栋#101 1207 --name X" and "A栋#101" alone both throw, while "A栋#101 --name X"
        // passes this check.
        if (registered == (args.has(QStringLiteral("name")) || args.has(QStringLiteral("id"))))
            throw UsageError(QStringLiteral("请给出已登记客户的 TENANT_ID,或新租户的 --name 和 --id (二者选一)"));
        const int tenantId = registered ? args.id(1, QStringLiteral("TENANT_ID")) : 0;
        Context &ctx = env.context();
        Database &db = ctx.database();
        const int houseId = HouseIdOf(db, house);
        int tenancyId = 0;
        if (registered) {
            // A tenant already on the register takes over the tenancy, as the
            // check-in correction's "选" does.
            Tenancy t = ActiveTenancyOfHouse(db, houseId);
            // An id of 0 means the house has no active tenancy.
            if (t.id == 0)
                return Refused(env, house.trimmed() + QStringLiteral("还没出租，请核对!"));
            if (Status s = SetTenancyTenant(db, t, tenantId); !s)
                return Refused(env, s.message());
            // The tenancy is saved only after the new tenant was set on it without refusal.
            if (Status s = SaveTenancyCorrection(ctx, t); !s)
                return Refused(env, s.message());
            tenancyId = t.id;
        } else {
            // "更换新的租户": a new tenant record made for the house.
            TenantInput in;
            in.name = args.value(QStringLiteral("name"));
            readTenantOptions(args, in);
            // The stored house code is passed along with the id.
            const QString code = HouseRecord(db, houseId).value(QStringLiteral("code")).toString();
            const Result<int> r = ChangeTenantOfHouse(ctx, houseId, code, in);
            if (!r)
                return Refused(env, r.message());
            // The tenancy id is looked up again after the change rather than taken from r.
            tenancyId = ActiveTenancyOfHouse(db, houseId).id;
        }
        const Tenancy t = LoadTenancy(db, tenancyId);
        env.print(ToJson(RecordRow(t)), QStringLiteral("租户已更换: %1 %2 (客户 id %3)").arg(t.fw_code, t.zkhname).arg(t.kh_id));
        return 0;
    });

const bool listRegistered = RegisterCommand(
    QStringLiteral("tenant list"), QStringLiteral("tenant list [--name TEXT] [--idno TEXT] [--out FILE]"),
    QStringLiteral("tenant list --name 张 --out 客户.xlsx"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({"name", "idno", "out"});
        // The --out name is checked before any query runs.
        CheckOutName(args);
        Context &ctx = env.context();
        const QList<QVariantMap> rows = ListTenants(ctx.database(), args.value(QStringLiteral("name")), args.value(QStringLiteral("idno"))).readAll().toMaps();
        QStringList lines;
        // Text lines show id, name, zdb, expand2, expand1 and expand4. The file uses a different
        // column set, adding expand5, expand9, expand15 and expand20 and leaving out id.
        for (const QVariantMap &r : rows)
            lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                         .arg(r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("name")).toString(),
                              r.value(QStringLiteral("zdb")).toString(), r.value(QStringLiteral("expand2")).toString(),
                              r.value(QStringLiteral("expand1")).toString(), r.value(QStringLiteral("expand4")).toString());
        lines << QStringLiteral("客户数：%1").arg(rows.size());
        if (args.has(QStringLiteral("out"))) {
            using K = SheetCellKind;
            ListOut file(args.value(QStringLiteral("out")));
            file.add(QStringLiteral("客户资料"),
                     {{QStringLiteral("name"), QStringLiteral("客户名称")}, {QStringLiteral("zdb"), QStringLiteral("房号")},
                      {QStringLiteral("expand2"), QStringLiteral("身份证号")}, {QStringLiteral("expand1"), QStringLiteral("性别")},
                      {QStringLiteral("expand5"), QStringLiteral("籍贯")}, {QStringLiteral("expand4"), QStringLiteral("联系电话")},
                      {QStringLiteral("expand9"), QStringLiteral("出生日期"), K::Date}, {QStringLiteral("expand15"), QStringLiteral("登记时间"), K::Date},
                      {QStringLiteral("expand20"), QStringLiteral("详细说明")}},
                     rows);
            // If writing the file fails, the command refuses and prints no list.
            if (Status s = file.finish(); !s)
                return Refused(env, s.message());
        }
        env.print(ToJson(rows), lines.join(u'\n'));
        return 0;
    });

const bool importRegistered = RegisterCommand(
    QStringLiteral("tenant import"), QStringLiteral("tenant import FILE"),
    QStringLiteral("tenant import 客户名单.xlsx"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        const QString file = args.positional(0, QStringLiteral("FILE"));
        // The whole sheet is read before anything is saved, so an unreadable file saves nothing.
        const auto rows = ReadTenantSheet(file);
        if (!rows)
            return Refused(env, rows.message());
        const auto run = SaveImportedTenants(env.context(), rows.value());
        if (!run)
            return Refused(env, run.message());
        QStringList text = run->lines;
        text << QStringLiteral("处理完毕！导入 %1 条，未导入 %2 条。").arg(run->created).arg(run->refused);
        env.print(QJsonObject{{QStringLiteral("created"), run->created}, {QStringLiteral("refused"), run->refused},
                              {QStringLiteral("lines"), QJsonArray::fromStringList(run->lines)}},
                  text.join(u'\n'));
        // The exit code is 1 when any row was refused, even though the rows that were created stay
        // saved.
        return run->refused == 0 ? 0 : 1;
    });

const bool readCardRegistered = RegisterCommand(
    QStringLiteral("tenant read-card"), QStringLiteral("tenant read-card [--library PATH] [--save [--phone P] [--employer E] [--bank ACCOUNT]]"),
    QStringLiteral("tenant read-card --save --phone 13800000000"), [](Env &env, const QStringList &words) {
        Args args(words, {QStringLiteral("save")});
        args.allowOnly({"library", "save", "phone", "employer", "bank"});
        // --phone, --employer and --bank only make sense with --save, so using them without it is
        // a usage error.
        if (!args.has(QStringLiteral("save")) && (args.has(QStringLiteral("phone")) || args.has(QStringLiteral("employer")) || args.has(QStringLiteral("bank"))))
            throw UsageError(QStringLiteral("--phone、--employer、--bank 只和 --save 一起使用"));
        Context &ctx = env.context();
        // --library wins over the library named in the settings. A new reader is made for each
        // read.
        const QString library = args.value(QStringLiteral("library"), IdCardLibraryName(ctx.settings));
        const Result<IdCardData> read = NewLibraryCardReader(library, ctx.homeDir)->read();
        if (!read)
            return Refused(env, read.message());
        const IdCardData &card = read.value();
        // The keys follow the tenant register's column names where one exists. The photo appears
        // only as its byte count.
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
            // An ID number already on the register only prints a warning on the error stream; the
            // new record is still saved.
            if (TenantIdNumberRegistered(ctx.database(), card.idNumber))
                env.err << QStringLiteral("注意: 该身份证号已经登记过，仍然保存了新的客户资料\n");
            TenantInput in = TenantInputFromCard(card);
            // Options not given leave these fields empty rather than keeping anything from an
            // earlier record.
            in.phone = args.value(QStringLiteral("phone"));
            in.employer = args.value(QStringLiteral("employer"));
            in.bankAccount = args.value(QStringLiteral("bank"));
            const Result<int> saved = SaveCardTenant(ctx, in, card.photo);
            if (!saved)
                return Refused(env, saved.message());
            row.insert(QStringLiteral("id"), saved.value());
            row.insert(QStringLiteral("expand4"), in.phone.trimmed());
            // The suffix "(没有照片)" is added only when the card gave no photo.
            lines << QStringLiteral("客户资料已保存: id %1%2").arg(saved.value()).arg(card.photo.isEmpty() ? QStringLiteral("(没有照片)") : QString());
        }
        env.print(ToJson(row), lines.join(u'\n'));
        return 0;
    });

const bool photoRegistered = RegisterCommand(
    QStringLiteral("tenant photo"), QStringLiteral("tenant photo TENANT_ID FILE"),
    QStringLiteral("tenant photo 1207 张三.jpg"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        bool ok = false;
        // The id is parsed with toInt here, so any integer passes. An id with no record is then
        // refused below.
        const int id = args.positional(0, QStringLiteral("TENANT_ID")).toInt(&ok);
        if (!ok)
            throw UsageError(QStringLiteral("TENANT_ID 是客户的 id"));
        const QString file = args.positional(1, QStringLiteral("FILE"));
        Context &ctx = env.context();
        const QVariantMap tenant = TenantRecord(ctx.database(), id);
        if (tenant.isEmpty())
            return Refused(env, QStringLiteral("没有找到客户资料 %1").arg(id));
        // The picture is loaded before anything is written, so an unreadable file changes nothing.
        const Result<QImage> picture = LoadPictureFile(file);
        if (!picture)
            return Refused(env, picture.message());
        const QString stem = TenantPhotoStem(tenant.value(QStringLiteral("name")).toString(), tenant.value(QStringLiteral("expand2")).toString());
        // The photo file is saved first, and its returned path is then stored on the tenant. If
        // that second step fails, the saved file remains.
        const Result<QString> saved = SaveTenantPhoto(ctx.homeDir, picture.value(), stem, Clock::now());
        if (!saved)
            return Refused(env, saved.message());
        if (Status s = SetTenantPhotoPath(ctx, id, saved.value()); !s)
            return Refused(env, s.message());
        env.print(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("tp"), saved.value()}},
                  QStringLiteral("照片已保存: ") + saved.value());
        return 0;
    });

const bool historyRegistered = RegisterCommand(
    QStringLiteral("tenant history"), QStringLiteral("tenant history [--name TEXT] [--phone TEXT] [--idno TEXT]"),
    QStringLiteral("tenant history --name 张"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({"name", "phone", "idno"});
        args.atMostPositionals(0);
        const QList<QVariantMap> rows = ListTenantHistory(env.context().database(), args.value(QStringLiteral("name")),
                                                          args.value(QStringLiteral("phone")), args.value(QStringLiteral("idno")))
                                              .readAll()
                                              .toMaps();
        QStringList lines;
        // istrue decides the last column: 还在 when true, 已走 otherwise.
        for (const QVariantMap &r : rows)
            lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                         .arg(r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("name")).toString(),
                              r.value(QStringLiteral("js_man")).toString(), r.value(QStringLiteral("expand2")).toString(),
                              r.value(QStringLiteral("zjyxq")).toString(),
                              r.value(QStringLiteral("istrue")).toBool() ? QStringLiteral("还在") : QStringLiteral("已走"));
        lines << QStringLiteral("客户数：%1").arg(rows.size());
        env.print(ToJson(rows), lines.join(u'\n'));
        return 0;
    });

const bool historyDeleteRegistered = RegisterCommand(
    QStringLiteral("tenant history delete"), QStringLiteral("tenant history delete TENANT_ID"),
    QStringLiteral("tenant history delete 1207"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        args.atMostPositionals(1);
        const int id = args.id(0, QStringLiteral("TENANT_ID"));
        Database &db = env.context().database();
        // A row of the rental history is a tenant record, current or not.
        const QVariantMap row = tenantRow(db, id);
        // Removal goes through the database directly with RemoveTenantRecord, unlike `tenant
        // delete`, which calls DeleteTenant with the context.
        return Removed(env, RemoveTenantRecord(db, id), row,
                       QStringLiteral("已从出租历史删除 %1 (id %2)").arg(row.value(QStringLiteral("name")).toString()).arg(id));
    });

} // namespace
} // namespace yx::cli
