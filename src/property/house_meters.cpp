/*
 * Stores and checks up to four meter addresses per house in fw_meter, one row per house id and
 * kind key. MeterKindKey gives the text of the kind column, and meterName the caption taken from
 * Settings. HouseMeterAddresses::of maps a kind to its field, so every loop can run over
 * AllMeterKinds instead of naming the four fields. HouseMeters reads the rows into that struct.
 * SaveHouseMeters checks all four addresses before opening an operation and then replaces each
 * kind's row, and DeleteHouseMeters removes them all for a house being deleted.
 */
#include "property/house_meters.h"

namespace yx {

namespace {

// Its result, with 表 appended, captions the refusals of SaveHouseMeters.
QString meterName(const Settings &s, MeterKind kind)
{
    switch (kind) {
    case MeterKind::Cold: return s.ls;
    case MeterKind::Elec: return s.db;
    case MeterKind::Hot: return s.rs;
    case MeterKind::Gas: return s.mq;
    }
    // Reached only for a value outside the four enumerators; an empty caption is returned.
    return {};
}

} // namespace

QString MeterKindKey(MeterKind kind)
{
    switch (kind) {
    case MeterKind::Cold: return QStringLiteral("ls");
    case MeterKind::Elec: return QStringLiteral("db");
    case MeterKind::Hot: return QStringLiteral("rs");
    case MeterKind::Gas: return QStringLiteral("mq");
    }
    // Reached only for a value outside the enumerators, giving an empty key that matches no stored
    // row.
    return {};
}

QList<MeterKind> AllMeterKinds() { return {MeterKind::Cold, MeterKind::Elec, MeterKind::Hot, MeterKind::Gas}; }

QString ElectricityMeterProtocol() { return QStringLiteral("DL/T645-2007"); }

QString &HouseMeterAddresses::of(MeterKind kind)
{
    // The non-const overload reuses the const switch and casts the constness away; the members
    // themselves are non-const, so writing through the result is allowed.
    return const_cast<QString &>(std::as_const(*this).of(kind));
}

const QString &HouseMeterAddresses::of(MeterKind kind) const
{
    switch (kind) {
    case MeterKind::Cold: return cold;
    case MeterKind::Elec: return elec;
    case MeterKind::Hot: return hot;
    case MeterKind::Gas: return gas;
    }
    // A value outside the enumerators falls back to the elec field.
    return elec;
}

HouseMeterAddresses HouseMeters(Database &db, int houseId)
{
    HouseMeterAddresses out;
    // Each row's kind text is compared with the four keys. A row of an unknown kind is ignored, a
    // kind with no row stays empty, and of two rows with one kind the later one read wins.
    db.query(QStringLiteral("select kind, address from fw_meter where fw_id = ?"), {houseId}, [&](QSqlQuery &q) {
        while (q.next())
            for (const MeterKind k : AllMeterKinds())
                if (q.value(0).toString() == MeterKindKey(k))
                    out.of(k) = q.value(1).toString();
    });
    return out;
}

Status CheckMeterAddress(const QString &caption, const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return done();
    // The address must be exactly 12 ASCII digits after trimming: "000012345678" passes, while an
    // 11-digit text or one with a letter fails. An empty address passes as no meter.
    bool digits = a.size() == 12;
    for (const QChar c : a)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        return Status::refused(QStringLiteral("%1表号应为12位数字: %2").arg(caption, a));
    return done();
}

Status SaveHouseMeters(Context &ctx, int houseId, const HouseMeterAddresses &addresses)
{
    // All four addresses are checked before any database work, so a bad fourth address leaves the
    // house's stored rows untouched.
    for (const MeterKind k : AllMeterKinds())
        if (Status s = CheckMeterAddress(meterName(ctx.settings, k) + u'表', addresses.of(k)); !s)
            return s;
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        // The house is looked up again inside the operation, alongside the writes, and must still
        // be a flag=4 row.
        if (!db.hasRows(QStringLiteral("select 1 from baseinfo where id = ? and flag = 4"), {houseId}))
            throw Refusal(QStringLiteral("该房间不存在,可能已被删除!"));
        for (const MeterKind k : AllMeterKinds()) {
            const QString address = addresses.of(k).trimmed();
            const QString key = MeterKindKey(k);
            if (!address.isEmpty()) {
                // The lookup is by kind and address while excluding this house, so the same
                // address may serve another kind or be saved again on this house. A clash names
                // the other house's code.
                const QString other = db.firstField(QStringLiteral("select b.code from fw_meter m join baseinfo b on b.id = m.fw_id "
                                                                   "where m.kind = ? and m.address = ? and m.fw_id <> ?"),
                                                    {key, address, houseId})
                                          .toString();
                if (!other.isEmpty())
                    throw Refusal(QStringLiteral("%1表号 %2 已用于房号 %3!").arg(meterName(ctx.settings, k) + u'表', address, other));
            }
            // The kind's row is deleted and inserted again only for a non-empty address, so an
            // empty address removes the meter and re-saving keeps one row. Only the electricity
            // kind gets a protocol; the others store an empty text.
            db.exec(QStringLiteral("delete from fw_meter where fw_id = ? and kind = ?"), {houseId, key});
            if (!address.isEmpty())
                db.exec(QStringLiteral("insert into fw_meter(fw_id, kind, address, protocol) values(?, ?, ?, ?)"),
                        {houseId, key, address, k == MeterKind::Elec ? ElectricityMeterProtocol() : QString()});
        }
    });
}

void DeleteHouseMeters(Database &db, int houseId)
{
    db.exec(QStringLiteral("delete from fw_meter where fw_id = ?"), {houseId});
}

} // namespace yx
