/*
 * The building page on the RecordPage framework. The grid shows the rows of ListBuildings, and the
 * input box edits the number, the address and the two type choices. The framework calls
 * showRecord, startAdd, startEdit and save, and routes deletion through canDelete and remove to
 * the building service. m_shown holds the row last shown, so the province, city and district,
 * which have no boxes, are carried back on an edit and cleared when adding.
 */
#include "records/ui/building_page.h"

#include "records/buildings.h"
#include "ui/datagrid.h"
#include "ui/help_screen.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace yx::ui {

BuildingPage::BuildingPage(Context &ctx, QWidget *parent)
    : RecordPage(ctx, QStringLiteral("房屋楼栋输入框"), parent), m_number(lineEdit(m_input, QStringLiteral("edtNumber"))),
      m_address(lineEdit(m_input, QStringLiteral("edtAddress"))),
      m_rentalType(choiceBox(m_input, QStringLiteral("cbRentalType"), BuildingRentalTypes())),
      m_houseType(choiceBox(m_input, QStringLiteral("cbHouseType"), BuildingHouseTypes()))
{
    // The rental type and house type columns are hidden but still present in the rows, so
    // showRecord can read them.
    m_grid->setColumns({
        {.key = QStringLiteral("expand4"), .caption = QStringLiteral("楼栋号"), .width = 90},
        {.key = QStringLiteral("code"), .caption = QStringLiteral("地址"), .width = 220},
        {.key = QStringLiteral("expand18"), .caption = QStringLiteral("出租类型"), .visible = false},
        {.key = QStringLiteral("tp1"), .caption = QStringLiteral("房屋类型"), .visible = false},
    });
    auto *form = new QFormLayout(m_input);
    form->addRow(QStringLiteral("楼栋号："), m_number);
    form->addRow(QStringLiteral("地址："), m_address);
    form->addRow(QStringLiteral("出租类型："), m_rentalType);
    form->addRow(QStringLiteral("房屋类型："), m_houseType);
    auto *note = new QLabel(QStringLiteral("楼栋号至少2个字节（一个汉字或两个字母），保存后不能修改。"), m_input);
    note->setWordWrap(true);
    form->addRow(note);
    arrange(HelpButton(HelpPage::Buildings, this));
}

void BuildingPage::reload() { m_grid->setRows(ListBuildings(db())); }

void BuildingPage::showRecord(const QVariantMap &row)
{
    m_shown = row;
    m_number->setText(row.value(QStringLiteral("expand4")).toString());
    m_address->setText(row.value(QStringLiteral("code")).toString());
    // findText gives -1 for a value that is not among the choices, which leaves the box with no
    // current item.
    m_rentalType->setCurrentIndex(m_rentalType->findText(row.value(QStringLiteral("expand18")).toString()));
    m_houseType->setCurrentIndex(m_houseType->findText(row.value(QStringLiteral("tp1")).toString()));
}

void BuildingPage::startAdd()
{
    // The defaults come from BuildingInput, so a new building starts with the same types as the
    // service's input.
    const BuildingInput defaults;
    // Clearing m_shown makes a new building save an empty province, city and district.
    m_shown.clear();
    m_number->setEnabled(true);
    m_number->clear();
    m_address->clear();
    m_rentalType->setCurrentText(defaults.rentalType);
    m_houseType->setCurrentText(defaults.houseType);
}

void BuildingPage::startEdit()
{
    // House numbers are made from the building number: it stays as saved.
    m_number->setEnabled(false);
}

// During an edit the number box is disabled, so focus goes to the address box instead.
QWidget *BuildingPage::firstField() const { return m_number->isEnabled() ? m_number : m_address; }

Result<int> BuildingPage::save(int id)
{
    BuildingInput in;
    in.id = id;
    in.number = m_number->text();
    in.address = m_address->text();
    in.rentalType = m_rentalType->currentText();
    in.houseType = m_houseType->currentText();
    // These three fields come from the row last shown rather than from a box, so an edit writes
    // them back unchanged.
    in.province = m_shown.value(QStringLiteral("expand1")).toString();
    in.city = m_shown.value(QStringLiteral("expand2")).toString();
    in.district = m_shown.value(QStringLiteral("expand3")).toString();
    return SaveBuilding(db(), in);
}

// The item 房屋地址 matches the one the building service uses, so the page's texts agree with the
// refusal.
QString BuildingPage::deleteItem() const { return QStringLiteral("房屋地址"); }
Status BuildingPage::canDelete(int id) { return CanDeleteBuilding(db(), id); }
Status BuildingPage::remove(int id) { return DeleteBuilding(db(), id); }

} // namespace yx::ui
