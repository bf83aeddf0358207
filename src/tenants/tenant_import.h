#pragma once
// The tenant list import ("客户资料批量导入"): a sheet of names, phones and ID
// numbers read into a work list, then checked row by row and saved as
// tenant records as complete as the register's (sex, birth date and native
// place from a valid ID number). A row whose ID number already belongs to a
// current tenant is reported and skipped, so a sheet imported twice does not
// double the register.
#include "common/result.h"
#include "data/context.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace yx {

struct TenantImportRow {
    QString name;               // sheet column 1, 客户名称
    QString phone;              // column 2, 联系电话
    QString idNumber;           // column 3, 身份证号
};

// The three captions of the sheet and of the work list's grid.
QStringList TenantSheetCaptions();

// "导入客户资料": every row of the sheet that is not empty.
// Refuses a file that is not a sheet and a heading row that is not
// 客户名称, 联系电话, 身份证号.
Result<QList<TenantImportRow>> ReadTenantSheet(const QString &path);

struct TenantImportRun {
    QStringList lines;          // result lines of the refused rows
    int created = 0;
    int refused = 0;
};

// "审核并保存": the checks and the records, in one operation.
Result<TenantImportRun> SaveImportedTenants(Context &ctx, const QList<TenantImportRow> &rows,
                                            const std::function<void(int, int)> &progress = {});

} // namespace yx
