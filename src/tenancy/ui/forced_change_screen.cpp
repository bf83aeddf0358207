/*
 * Lists let houses and lets the operator overwrite one house's balance, paid-until date and charge
 * type. requery fills the grid from ListLetHouses using the house filter and the scope, then loads
 * the current row into the input box. The edit, save and cancel flow of the base calls loadCurrent
 * and saveCurrent. saveCurrent compares the inputs with the row as it was listed and sends only
 * the differing values through ForceHouseChange. After a successful save it records the house id
 * for the caller.
 */
#include "tenancy/ui/forced_change_screen.h"

#include "billing/cycles.h"
#include "common/dates.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/tenancy_rules.h"
#include "tenancy/ui/form_fields.h"
#include "ui/datagrid.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>

#include <cmath>

namespace yx::ui {

ForcedChangeScreen::ForcedChangeScreen(QWidget *parent, const QString &houseCode)
    : CorrectionScreenBase(parent)
{
    setObjectName(QStringLiteral("TfrmYskbg"));
    setWindowTitle(QStringLiteral("房屋信息强行变更"));

    QGroupBox *search = searchBox(houseCode);

    m_grid->setColumns({
        {.key = QStringLiteral("expand30"), .caption = QStringLiteral("楼栋号"), .width = 60, .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("code"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("zkhname"), .caption = QStringLiteral("客户名称"), .width = 80},
        {.key = QStringLiteral("startdate"), .caption = QStringLiteral("合同开始日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("jzlx"), .caption = QStringLiteral("收费类型"), .width = 70},
        {.key = QStringLiteral("enddate"), .caption = QStringLiteral("合同结束日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("yskye"), .caption = QStringLiteral("结余"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("租金有效期"), .kind = ColumnKind::Date},
    });
    // Colours the balance and paid-until columns, two of the values the input box can overwrite.
    m_grid->setCellStyle([](const QVariantMap &, const QString &key) -> CellStyle {
        if (key == QLatin1String("yskye"))
            return {QColor(0xFF, 0xFF, 0x80), {}};
        if (key == QLatin1String("zjyxq"))
            return {QColor(0xC0, 0xDC, 0xC0), {}};
        return {};
    });

    auto *input = new QGroupBox(QStringLiteral("房屋信息编辑框"), this);
    auto *ig = new QGridLayout(input);
    m_house = ValueLabel(input, QStringLiteral("lblHouse"));
    m_balance = NumberField(input, QStringLiteral("edtBalance"));
    m_paidUntil = DateField(input, QStringLiteral("edtPaidUntil"));
    m_cycle = new QComboBox(input);
    m_cycle->setObjectName(QStringLiteral("cboCycle"));
    // The charge type is chosen from the standard cycles. showCurrent selects the row's `jzlx` by
    // its text.
    m_cycle->addItems(StandardCycles());
    AddFormRow(ig, 0, QStringLiteral("房号："), m_house);
    AddFormRow(ig, 1, QStringLiteral("结余："), m_balance);
    AddFormRow(ig, 2, QStringLiteral("租金有效期："), m_paidUntil);
    AddFormRow(ig, 3, QStringLiteral("收费类型："), m_cycle);
    ig->setRowStretch(4, 1);

    addEditButtons();
    finishLayout(search, input, {m_edit, m_save, m_cancel});
    resize(900, 520);
    // Runs last because loadCurrent writes into the input widgets and reads the grid's columns,
    // which must exist by then.
    requery();
}

void ForcedChangeScreen::requery()
{
    // m_houseFilter is created by searchBox, so this needs the constructor's searchBox call first.
    // Only the All scope passes true; Search and History both pass false here.
    m_grid->setRows(ListLetHouses(m_ctx.database(), m_houseFilter->text(), m_scope == QueryScope::All));
    loadCurrent();
}

void ForcedChangeScreen::loadCurrent() { showCurrent(); }

void ForcedChangeScreen::showCurrent()
{
    const QVariantMap row = m_grid->currentRecord();
    m_house->setText(row.value(QStringLiteral("code")).toString());
    ShowMoney(m_balance, row.value(QStringLiteral("yskye")).toDouble());
    // An invalid or missing `zjyxq` turns into the empty-date marker inside ShowDate, so the box
    // shows empty.
    ShowDate(m_paidUntil, ToDate(row.value(QStringLiteral("zjyxq"))));
    m_cycle->setCurrentText(row.value(QStringLiteral("jzlx")).toString());
}

bool ForcedChangeScreen::saveCurrent()
{
    // Only what was changed here is forced: the rest stays as another desk
    // may have left it since the list was read.
    const QVariantMap row = m_grid->currentRecord();
    ForcedChange change;
    // The id comes from the row's `id` value, which is not one of the grid's columns but is read
    // from the record.
    change.houseId = row.value(QStringLiteral("id")).toInt();
    double balance = 0;
    if (!ReadNumberField(m_balance, &balance))
        return false;
    // Differences below half a cent count as unchanged. With 120.00 listed, typing 120.004 gives
    // 0.004, which is not sent; typing 120.01 gives 0.01, which is forced.
    if (std::fabs(balance - row.value(QStringLiteral("yskye")).toDouble()) >= 0.005)
        change.yskye = balance;
    if (m_paidUntil->date() != ToDate(row.value(QStringLiteral("zjyxq"))))
        change.zjyxq = m_paidUntil->date();
    if (m_cycle->currentText() != row.value(QStringLiteral("jzlx")).toString())
        change.jzlx = m_cycle->currentText();
    // Returning false tells the base the save was refused. The message has already been shown
    // here.
    if (Status s = ForceHouseChange(m_ctx, change); !s) {
        Messages::info(this, s.message());
        return false;
    }
    // Set only after a successful save, so changedHouseId stays 0 until one succeeds.
    m_changedHouse = change.houseId;
    return true;
}

} // namespace yx::ui
