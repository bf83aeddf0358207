/*
 * A column chooser that lists one row per column of a list, each with a tick box for whether it is
 * shown. choose loads the rows with OpenGridFields and opens the dialog only when loading
 * succeeds. "重新获取字段" reloads the rows through RefetchGridFields and reports progress in the bar.
 * "确定" writes the ticks through SaveGridFieldChoices and accepts the dialog only when the save
 * succeeds.
 */
#include "ui/fields_dialog.h"

#include "ui/datagrid.h"
#include "ui/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

namespace {
// The record keys of the grid's two columns, written by showRows and read by save.
const QString kShown = QStringLiteral("istrue");
const QString kName = QStringLiteral("fields_name");
} // namespace

bool ColumnChooserDialog::choose(QWidget *parent, Context &ctx, const GridLayoutKey &key,
                                 const QList<GridColumnLayout> &columns)
{
    // A load failure is reported before any dialog is built, so nothing opens.
    auto rows = OpenGridFields(ctx, key, columns);
    if (!rows) {
        Messages::info(parent, rows.message());
        return false;
    }
    ColumnChooserDialog dialog(parent, ctx, key, columns, rows.value());
    return dialog.exec() == QDialog::Accepted;
}

ColumnChooserDialog::ColumnChooserDialog(QWidget *parent, Context &ctx, const GridLayoutKey &key,
                                         const QList<GridColumnLayout> &columns, const QList<GridColumnLayout> &rows)
    : QDialog(parent), m_ctx(ctx), m_key(key), m_columns(columns), m_grid(new DataGrid(this)),
      m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TfrmFields"));
    setWindowTitle(QStringLiteral("字段显示自定义"));
    resize(360, 480);
    m_grid->setColumns({
        {.key = kName, .caption = QStringLiteral("字段名称"), .width = 200},
        {.key = kShown, .caption = QStringLiteral("显示"), .kind = ColumnKind::Bool, .width = 60, .checkable = true},
    });
    // save passes each row's index as the position value it writes, so sorting the grid would
    // change what is saved.
    m_grid->view()->setSortingEnabled(false);
    m_progress->setTextVisible(true);
    m_progress->setValue(0);

    auto *refetchButton = new QPushButton(QStringLiteral("重新获取字段"), this);
    refetchButton->setObjectName(QStringLiteral("btnRefetch"));
    auto *okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("btnOk"));
    // Being the default button, 确定 is pressed by Enter anywhere in the dialog.
    okButton->setDefault(true);
    connect(refetchButton, &QPushButton::clicked, this, &ColumnChooserDialog::refetch);
    // When the save fails, its message has been shown and the dialog stays open.
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refetchButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("勾选要显示的字段："), this));
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    showRows(rows);
}

void ColumnChooserDialog::showRows(const QList<GridColumnLayout> &rows)
{
    QList<QVariantMap> data;
    data.reserve(rows.size());
    for (const GridColumnLayout &r : rows)
        data.append({{kName, r.caption}, {kShown, r.visible}});
    m_grid->setRows(std::move(data));
}

bool ColumnChooserDialog::refetch()
{
    // The maximum is at least 1, because a QProgressBar whose range is 0 to 0 shows a busy
    // indicator instead. The callback uses only the count done and ignores the total.
    m_progress->setRange(0, qMax(1, int(m_columns.size())));
    auto rows = RefetchGridFields(m_ctx, m_key, m_columns, [this](int done, int) { m_progress->setValue(done); });
    if (!rows) {
        Messages::info(this, rows.message());
        return false;
    }
    showRows(rows.value());
    return true;
}

bool ColumnChooserDialog::save()
{
    QList<GridColumnLayout> rows;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        rows.append({m_grid->record(r).value(kName).toString(), 0, m_grid->isChecked(r, kShown), r});
    if (Status s = SaveGridFieldChoices(m_ctx, m_key, rows); !s) {
        Messages::info(this, s.message());
        return false;
    }
    return true;
}

} // namespace yx::ui
