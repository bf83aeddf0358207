/*
 * Edits the details of the current tenant of one house, with the name field locked. The route
 * registered as "TfrmHdh" looks up that tenant, refuses with a message when the house is not let,
 * and reports whether the dialog saved.
 */
#include "tenants/ui/tenant_contact_dialog.h"

#include "app/session.h"
#include "tenants/tenants.h"
#include "ui/tenant_fields.h"
#include "ui/dialog_buttons.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QVBoxLayout>

namespace yx::ui {

TenantContactDialog::TenantContactDialog(const QVariantMap &tenant, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmHdh"));
    setWindowTitle(QStringLiteral("修改租户资料"));
    m_fields = new TenantFields(this);
    m_fields->load(TenantInputFromRecord(tenant));
    // Locking the name keeps this dialog to contact and ID details; the tenant stays the same
    // person.
    m_fields->setNameLocked(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fields);
    layout->addWidget(SaveCancelButtons(this));
    InstallEnterMovesFocus(this);
}

void TenantContactDialog::accept()
{
    // The dialog closes only when the update succeeds. On failure the message is shown and the
    // typed values stay for correction.
    if (Status s = UpdateTenantContact(AppSession::instance().ctx(), m_fields->input()); !s) {
        Messages::info(this, s.message());
        return;
    }
    QDialog::accept();
}

// The houses screen opens the dialog on a house.
YX_REGISTER_ROUTE("TfrmHdh", [](QWidget *parent, const ScreenRequest &r) {
    const QVariantMap tenant = CurrentTenantOfHouse(AppSession::instance().ctx().database(), r.house);
    // An empty record means the house has no current tenant, so no dialog opens and the route
    // returns false.
    if (tenant.isEmpty()) {
        Messages::info(parent, r.house + QStringLiteral("还没出租，请核对!"));
        return false;
    }
    TenantContactDialog dialog(tenant, parent);
    // The route returns true only when the details were saved.
    return dialog.exec() == QDialog::Accepted;
});

} // namespace yx::ui
