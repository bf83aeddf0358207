#pragma once
// "修改租户资料" (TfrmHdh): the details of the tenant of a let house.
#include <QDialog>
#include <QVariantMap>

namespace yx::ui {

class TenantFields;

// "修改租户资料": phone, ID number and the other details of the tenant of a
// house's tenancy; the name stays as it is.
class TenantContactDialog : public QDialog {
    Q_OBJECT
public:
    TenantContactDialog(const QVariantMap &tenant, QWidget *parent = nullptr);
    TenantFields *fields() const { return m_fields; }
    void accept() override;     // 保存

private:
    TenantFields *m_fields;
};

} // namespace yx::ui
