/*
 * Lets the user edit the display-order number (bm_id) of houses one row at a time through the side
 * box. The grid lists all houses in display order until a building is chosen in the bar; after
 * that it lists that building's houses by code. m_row records which grid row the box's text
 * belongs to. storePending writes that text through SetHouseOrder before the user moves on: on a
 * row change, on Enter, on a building change and on save. After a successful write, the stored
 * value is patched into the grid row rather than reloaded.
 */
#include "property/ui/house_order_dialog.h"

#include "app/session.h"
#include "property/house_batch.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

HouseOrderDialog::HouseOrderDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmFwsx"));
    setWindowTitle(QStringLiteral("房屋信息显示的顺序调整窗体"));
    resize(560, 600);
    m_bar = new BuildingBar(this);
    m_bar->reload();
    // If the pending number cannot be stored, the building, the grid and the typed text stay as
    // they are.
    connect(m_bar, &BuildingBar::buildingChosen, this, [this](const QString &b) {
        if (!storePending())
            return;
        m_building = b;
        // Once a building has been chosen, the list stays on the by-code listing for the rest of
        // the dialog's life.
        m_byCode = true;
        reload();
    });
    m_grid = new DataGrid(this);
    m_grid->setColumns({
        {.key = QStringLiteral("expand7"), .caption = QStringLiteral("楼栋号"), .width = 80},
        {.key = QStringLiteral("code"), .caption = QStringLiteral("房号"), .width = 120},
        {.key = QStringLiteral("bm_id"), .caption = QStringLiteral("顺序序号"), .kind = ColumnKind::Int, .width = 90},
    });
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setCellStyle([](const QVariantMap &, const QString &key) {
        CellStyle s;
        if (key == QLatin1String("bm_id"))
            s.background = QColor(0xC0, 0xDC, 0xC0);
        return s;
    });
    // The row change goes ahead whatever storePending returns; any refusal has already been shown
    // as a message, and loadCurrent then fills the box from the new row.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this](int) {
        storePending();
        loadCurrent();
    });
    m_order = new QLineEdit(this);
    m_order->setObjectName(QStringLiteral("bm_id"));
    m_order->setValidator(new QIntValidator(-999999, 999999, m_order));
    // Enter stores the number, steps down one row and selects the text so the next number can be
    // typed over it.
    connect(m_order, &QLineEdit::returnPressed, this, [this] {
        storePending();
        m_grid->setCurrentRow(m_grid->currentRow() + 1);
        m_order->selectAll();
    });
    auto *clear = new QPushButton(QStringLiteral("清除全部顺序序号"), this);
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, &HouseOrderDialog::clearAll);
    auto *save = new QPushButton(QStringLiteral("保存新序号"), this);
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &HouseOrderDialog::saveCurrent);

    auto *side = new QFormLayout;
    side->addRow(QStringLiteral("顺序序号："), m_order);
    auto *sideBox = new QVBoxLayout;
    sideBox->addLayout(side);
    sideBox->addWidget(save);
    sideBox->addWidget(clear);
    sideBox->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addLayout(sideBox);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(middle, 1);
    reload();
}

void HouseOrderDialog::reload()
{
    Database &db = AppSession::instance().ctx().database();
    // m_row is reset before the rows are replaced, so that storePending finds no row to write to
    // while the grid changes.
    m_row = -1;
    m_grid->setRows(m_byCode ? HousesByCode(db, m_building) : HousesByDisplayOrder(db));
    loadCurrent();
}

void HouseOrderDialog::loadCurrent()
{
    m_row = m_grid->currentRow();
    // This is where the box gets tied to a row; storePending later writes to the row recorded
    // here.
    m_order->setText(m_row < 0 ? QString() : m_grid->record(m_row).value(QStringLiteral("bm_id")).toString());
}

bool HouseOrderDialog::storePending()
{
    // No row means nothing is pending, which counts as success.
    if (m_row < 0 || m_row >= m_grid->rowCount())
        return true;
    const QVariantMap row = m_grid->record(m_row);
    const QString text = m_order->text().trimmed();
    // Text that equals the row's current value (an empty box for an empty bm_id) causes no write.
    if (text == row.value(QStringLiteral("bm_id")).toString())
        return true;
    bool ok = false;
    // Empty or non-numeric text such as "12a" fails here, and the method returns false so callers
    // can keep their state.
    const int order = text.toInt(&ok);
    if (!ok) {
        Messages::info(this, QStringLiteral("输入不正确,请输入数值型!"));
        return false;
    }
    if (Status s = SetHouseOrder(AppSession::instance().ctx().database(), row.value(QStringLiteral("id")).toInt(), order); !s) {
        Messages::info(this, s.message());
        return false;
    }
    // Patching the grid row lets the next comparison see the saved value, so the same number is
    // not written again.
    m_grid->updateRecord(m_row, {{QStringLiteral("bm_id"), order}});
    return true;
}

bool HouseOrderDialog::saveCurrent()
{
    // Saving only stores the pending number. The success message also appears when nothing had
    // changed.
    if (!storePending())
        return false;
    Messages::info(this, QStringLiteral("新序号保存成功！"));
    return true;
}

void HouseOrderDialog::clearAll()
{
    if (!Messages::ask(this, QStringLiteral("确定要清除所有的顺序序号吗？")))
        return;
    if (Status s = ClearHouseOrder(AppSession::instance().ctx().database()); !s) {
        Messages::info(this, s.message());
        return;
    }
    Messages::info(this, QStringLiteral("序号清除成功！"));
    // After the clear, the rows are reloaded from the database so the grid and the box show the
    // cleared numbers.
    reload();
}

} // namespace yx::ui
