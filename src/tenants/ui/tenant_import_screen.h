#pragma once
// "客户资料批量导入" (TfrmClient_dr): a sheet of names, phones and ID numbers
// read in and saved as tenant records.
#include "tenants/tenant_import.h"

#include <QDialog>

class QPlainTextEdit;
class QProgressBar;

namespace yx::ui {

class DataGrid;

class TenantImportScreen : public QDialog {
    Q_OBJECT
public:
    explicit TenantImportScreen(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QString results() const;

public Q_SLOTS:
    void importSheet();         // 导入客户资料
    void saveTenants();         // 审核并保存

private:
    QList<TenantImportRow> m_rows;
    DataGrid *m_grid;
    QPlainTextEdit *m_results;
    QProgressBar *m_progress;
};

} // namespace yx::ui
