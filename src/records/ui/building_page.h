/*
 * Declares the buildings page of the record editor. It overrides the RecordPage hooks, including
 * startEdit and canDelete, and holds the number and address fields, two combo boxes and the last
 * row shown.
 */
#pragma once
// 地址: the page of buildings.
#include "records/ui/record_page.h"

class QComboBox;
class QLineEdit;

namespace yx::ui {

class BuildingPage : public RecordPage {
    Q_OBJECT
public:
    BuildingPage(Context &ctx, QWidget *parent);
    void reload() override;
    void showRecord(const QVariantMap &row) override;
    void startAdd() override;
    void startEdit() override;
    QWidget *firstField() const override;
    Result<int> save(int id) override;
    QString deleteItem() const override;
    Status canDelete(int id) override;
    Status remove(int id) override;

private:
    QLineEdit *m_number;
    QLineEdit *m_address;
    QComboBox *m_rentalType;
    QComboBox *m_houseType;
    QVariantMap m_shown;        // keeps the hidden province, city and district
};

} // namespace yx::ui
