/*
 * Builds the contract extension dialog for one house from its active contract, and saves a new end
 * date through ExtendContract. When no active contract loads, the constructor keeps the message in
 * m_refusal and returns before any layout or field is made. In that case m_start and m_end stay
 * null.
 */
#include "tenancy/ui/contract_extension_dialog.h"

#include "app/session.h"
#include "common/dates.h"
#include "tenancy/checkin.h"
#include "tenancy/corrections.h"
#include "tenancy/checkout.h"
#include "tenancy/tenancy_rules.h"
#include "tenancy/ui/form_fields.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QGridLayout>
#include <QPushButton>

namespace yx::ui {

ContractExtensionDialog::ContractExtensionDialog(QWidget *parent, int houseId)
    : QDialog(parent), m_ctx(AppSession::instance().ctx()), m_houseId(houseId)
{
    setObjectName(QStringLiteral("Tfrmxz_Bfy1"));
    setWindowTitle(QStringLiteral("租户续租处理"));
    // LoadActiveContract yields either the contract or a refusal message; on failure only the
    // message is kept.
    auto c = LoadActiveContract(m_ctx.database(), houseId);
    if (!c) {
        m_refusal = c.message();
        return;
    }
    auto *layout = new QGridLayout(this);
    auto *house = ValueLabel(this, QStringLiteral("lblHouse"));
    house->setText(c->houseCode);
    auto *tenant = ValueLabel(this, QStringLiteral("lblTenant"));
    tenant->setText(c->tenantName);
    // Only the end date is stored; the start is shown for reference.
    m_start = DateField(this, QStringLiteral("edtStart"));
    ShowDate(m_start, c->start);
    m_start->setEnabled(false);
    m_end = DateField(this, QStringLiteral("edtEnd"));
    ShowDate(m_end, c->end);
    auto *ok = new QPushButton(QStringLiteral("保存"), this);
    ok->setObjectName(QStringLiteral("btnSave"));
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &ContractExtensionDialog::save);
    AddFormRow(layout, 0, QStringLiteral("房号："), house);
    AddFormRow(layout, 1, QStringLiteral("客户名称："), tenant);
    AddFormRow(layout, 2, QStringLiteral("合同开始日期："), m_start);
    AddFormRow(layout, 3, QStringLiteral("合同结束日期："), m_end);
    layout->addWidget(ok, 4, 1, Qt::AlignRight);
    InstallEnterMovesFocus(this);
}

void ContractExtensionDialog::save()
{
    // Only the house and the end date are passed. On a refusal the message is shown and the dialog
    // stays open for another date, while a success closes it with accept.
    if (Status s = ExtendContract(m_ctx, m_houseId, m_end->date()); !s) {
        Messages::info(this, s.message());
        return;
    }
    accept();
}

} // namespace yx::ui
