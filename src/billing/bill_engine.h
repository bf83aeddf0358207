#pragma once
// The bill engine: fills a monthly bill for one let house and one billing
// month from the tenancy, the house, the tenant and the previous bill. It
// never saves: the caller (meter reading, the batch import) saves the bill
// with InsertBill / UpdateBill inside its own operation.
#include "billing/bill.h"
#include "common/result.h"
#include "data/settings.h"

#include <optional>

namespace yx {

// A house with its live tenancy and that tenancy's tenant, as the engine
// and the reading screens need them; read in one statement.
struct HouseTenancy {
    // House record.
    int houseId = 0;
    QString code, dxze, expand30;       // house number, internal code, management label
    QString expand6, zdb;               // water and electricity master meter labels
    bool let = false;                   // expand10
    int bm_id = 0;
    double rent = 0;                    // expand5, monthly rent
    bool sharesColdWater = false;       // expand11
    double coldWaterPerPerson = 0;      // expand12
    double fee1 = 0, fee2 = 0;          // expand13, expand14
    double fields[6] = {};              // field1 .. field6
    double z1 = 0, z2 = 0, z3 = 0, z4 = 0;  // prices: hot water, cold water, electricity, gas
    QDate rentPaidUntil;                // zjyxq
    double balance = 0;                 // yskye

    // Live tenancy; hasTenancy is false for a vacant house.
    bool hasTenancy = false;
    int tenancyId = 0;
    int kh_id = 0;
    QString jzlx;
    std::optional<int> jfdate;          // empty when the tenancy has none
    int jznum = 0;
    QDate startdate, cs_cb_date;
    double ls = 0, rs = 0, df = 0, mq = 0;  // first readings

    // Tenant record of the tenancy.
    QString tenantName, tenantPhone, tenantIdNumber;
};

// The house (a house record) with its live tenancy; nothing when there is
// no such house. With two live tenancies the newest counts.
std::optional<HouseTenancy> ReadHouseTenancy(Database &db, int houseId);

// Carries the previous readings into the bill being entered for
// billingMonth: from the house's bill of PreviousBillingMonth, else of the
// month just before, else the tenancy's first readings. Also sets the
// carried balance, upthismonth and the rent period start. The current
// readings start equal to the previous ones. Does nothing without a
// settlement day.
void CarryOverReadings(Database &db, const Settings &s, Bill &bill, int billingMonth, int houseId,
                       const QString &cycle, std::optional<int> settlementDay);
// The same for a house the operation has just read with ReadHouseTenancy.
void CarryOverReadings(Database &db, const Settings &s, Bill &bill, int billingMonth, const HouseTenancy &house,
                       const QString &cycle, std::optional<int> settlementDay);

// Copies tenancy, house and tenant data, rent and fees into the bill for
// billingMonth, then computes its charges (ComputeBillCharges). The unit
// prices and readings stay as the caller set them (the house's prices,
// possibly changed by the operator or the import). Refuses a house without
// a live tenancy, and a usage below zero. The dates of the rent period are
// completed afterwards with CompleteNewBillPeriod.
Status FillNewBill(Database &db, const Settings &s, Bill &bill, int houseId, int billingMonth);
// The same for a house the operation has just read with ReadHouseTenancy.
Status FillNewBill(const Settings &s, Bill &bill, const HouseTenancy &house, int billingMonth);

} // namespace yx
