/*
 * Builds a form for adding several rooms of one building in one step and passes what was typed on
 * to CreateHousesInBatch. The building box is filled from BuildingNumbers behind a blank first
 * entry. The type box carries each type's id as item data. Every amount box starts at "0" and is
 * found again by its object name, so the names given here must match those read in accept. accept
 * gathers the texts into a BatchHouseInput. A refusal shows its message and keeps the dialog open;
 * a success shows the closing message and closes.
 */
#include "property/ui/batch_houses_dialog.h"

#include "app/session.h"
#include "property/house_batch.h"
#include "property/houses.h"
#include "records/buildings.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

BatchHousesDialog::BatchHousesDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPlfh"));
    setWindowTitle(QStringLiteral("批量增加房屋信息"));
    Context &ctx = AppSession::instance().ctx();
    const Settings &s = ctx.settings;

    m_building = new QComboBox(this);
    m_building->setObjectName(QStringLiteral("building"));
    // The blank first entry means no building is preselected, so currentText() is empty until one
    // is picked.
    m_building->addItem(QString());
    m_building->addItems(BuildingNumbers(ctx.database()));
    m_rooms = new QPlainTextEdit(this);
    m_rooms->setObjectName(QStringLiteral("rooms"));
    m_rooms->setTabChangesFocus(true);
    m_rooms->setFixedHeight(70);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("type"));
    // The blank type carries id 0, so accept passes typeId 0 when no type was chosen.
    m_type->addItem(QString(), 0);
    for (const HouseType &t : HouseTypes(ctx.database()))
        m_type->addItem(t.name, t.id);

    // Each box is right-aligned, starts at "0" and is recorded in m_amounts. The name passed here
    // is the key amountBox and accept look it up by.
    auto amount = [&](const QString &name) {
        auto *e = new QLineEdit(QStringLiteral("0"), this);
        e->setObjectName(name);
        e->setAlignment(Qt::AlignRight);
        m_amounts << e;
        return e;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("楼栋号："), m_building);
    form->addRow(QStringLiteral("房号："), m_rooms);
    auto *hint = new QLabel(QStringLiteral("说明：房号用逗号分开，比如增加101、102、103，则在房号的地方输入101,102,103,"), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #0050a0"));
    form->addRow(QString(), hint);
    form->addRow(QStringLiteral("房屋类型："), m_type);
    form->addRow(QStringLiteral("房屋押金："), amount(QStringLiteral("deposit")));
    form->addRow(QStringLiteral("房屋租金："), amount(QStringLiteral("rent")));
    // The water and electricity captions start with the labels held in the settings (ls and db),
    // followed by "单价".
    form->addRow(s.ls + QStringLiteral("单价："), amount(QStringLiteral("coldPrice")));
    form->addRow(s.db + QStringLiteral("单价："), amount(QStringLiteral("elecPrice")));
    auto *fees = new QGroupBox(QStringLiteral("房屋费用"), this);
    auto *feeForm = new QFormLayout(fees);
    // The four fee captions come from feeCaption over the settings' names: field0 and field01
    // label fee1 and fee2, and fieldNames[1] and [2] label field1 and field2.
    feeForm->addRow(s.feeCaption(s.field0), amount(QStringLiteral("fee1")));
    feeForm->addRow(s.feeCaption(s.field01), amount(QStringLiteral("fee2")));
    feeForm->addRow(s.feeCaption(s.fieldNames[1]), amount(QStringLiteral("field1")));
    feeForm->addRow(s.feeCaption(s.fieldNames[2]), amount(QStringLiteral("field2")));

    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    // Turning autoDefault off stops 确定 from becoming the default button when it gets focus, so
    // Enter in a box is left to the focus handling installed at the end.
    ok->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &BatchHousesDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fees);
    layout->addWidget(buttons);
    InstallEnterMovesFocus(this);
}

// This is a linear search over the amount boxes by object name and returns nullptr when no box has
// that name.
QLineEdit *BatchHousesDialog::amountBox(const QString &name) const
{
    for (QLineEdit *e : m_amounts)
        if (e->objectName() == name)
            return e;
    return nullptr;
}

void BatchHousesDialog::accept()
{
    BatchHouseInput in;
    in.building = m_building->currentText();
    in.rooms = m_rooms->toPlainText();
    in.typeId = m_type->currentData().toInt();
    in.deposit = amountBox(QStringLiteral("deposit"))->text();
    in.rent = amountBox(QStringLiteral("rent"))->text();
    in.coldPrice = amountBox(QStringLiteral("coldPrice"))->text();
    in.elecPrice = amountBox(QStringLiteral("elecPrice"))->text();
    in.fee1 = amountBox(QStringLiteral("fee1"))->text();
    in.fee2 = amountBox(QStringLiteral("fee2"))->text();
    in.fields[0] = amountBox(QStringLiteral("field1"))->text();
    in.fields[1] = amountBox(QStringLiteral("field2"))->text();
    // The amounts go on as typed texts; the batch code checks them.
    auto r = CreateHousesInBatch(AppSession::instance().ctx(), in);
    // On a refusal the method returns before QDialog::accept, so the dialog stays open with every
    // entry kept for correction.
    if (!r) {
        Messages::info(this, r.message());
        return;
    }
    Messages::info(this, BatchClosingMessage(r.value()));
    QDialog::accept();
}

} // namespace yx::ui
