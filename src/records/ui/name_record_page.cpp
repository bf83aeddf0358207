/*
 * Implements a page for records that are only a name, where all data access goes through a
 * NameRecordService of functions. houseTypes and expenseTypes each fill one with the matching
 * list, save, can-delete and delete functions. The page's single name field is bound to each row's
 * code key.
 */
#include "records/ui/name_record_page.h"

#include "records/expenses.h"
#include "records/house_types.h"
#include "ui/datagrid.h"

#include <QFormLayout>
#include <QLineEdit>

namespace yx::ui {

NameRecordService NameRecordPage::houseTypes()
{
    return {QStringLiteral("房屋类型输入框"), QStringLiteral("房屋类型"), ListHouseTypes, SaveHouseType, CanDeleteHouseType,
            DeleteHouseType};
}

NameRecordService NameRecordPage::expenseTypes()
{
    return {QStringLiteral("支出类型输入框"), QStringLiteral("支出类型"), ListExpenseTypes, SaveExpenseType, CanDeleteExpenseType,
            DeleteExpenseType};
}

// The base is built first, so service.inputCaption is read before the service is moved into
// m_service.
NameRecordPage::NameRecordPage(Context &ctx, NameRecordService service, QWidget *parent)
    : RecordPage(ctx, service.inputCaption, parent), m_service(std::move(service)),
      m_name(lineEdit(m_input, QStringLiteral("edtName")))
{
    m_grid->setColumns({{.key = QStringLiteral("code"), .caption = QStringLiteral("类型名称"), .width = 200}});
    auto *form = new QFormLayout(m_input);
    form->addRow(QStringLiteral("类型名称："), m_name);
    arrange();
}

void NameRecordPage::reload() { m_grid->setRows(m_service.list(db())); }
void NameRecordPage::showRecord(const QVariantMap &row) { m_name->setText(row.value(QStringLiteral("code")).toString()); }
void NameRecordPage::startAdd() { m_name->clear(); }
QWidget *NameRecordPage::firstField() const { return m_name; }
Result<int> NameRecordPage::save(int id) { return m_service.save(db(), id, m_name->text()); }
QString NameRecordPage::deleteItem() const { return m_service.item; }
// canDelete is optional in the service; when it is empty every delete is allowed through done().
Status NameRecordPage::canDelete(int id) { return m_service.canDelete ? m_service.canDelete(db(), id) : done(); }
Status NameRecordPage::remove(int id) { return m_service.remove(db(), id); }

} // namespace yx::ui
