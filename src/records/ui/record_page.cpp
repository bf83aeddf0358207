/*
 * Implements the parts every record page shares. The constructor creates the grid keyed on the id
 * column and the input group, arrange lays them out once the subclass has built its fields, and
 * small factories create named fields.
 */
#include "records/ui/record_page.h"

#include "ui/datagrid.h"
#include "ui/date_box.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace yx::ui {

RecordPage::RecordPage(Context &ctx, const QString &inputCaption, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_grid(new DataGrid(this)), m_input(new QGroupBox(inputCaption, this))
{
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setKeyColumn(kId);
    m_input->setObjectName(QStringLiteral("inputGroup"));
}

// queryGroup is virtual, so calling it here rather than from the constructor reaches the
// subclass's group. The list side gets 3 parts of the width and the input side 2.
void RecordPage::arrange(QWidget *extra)
{
    auto *left = new QVBoxLayout;
    if (QWidget *q = queryGroup())
        left->addWidget(q);
    left->addWidget(m_grid, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left, 3);
    if (!extra) {
        layout->addWidget(m_input, 2);
        return;
    }
    auto *right = new QVBoxLayout;
    right->addWidget(m_input, 1);
    right->addWidget(extra, 0, Qt::AlignLeft);
    layout->addLayout(right, 2);
}

QLineEdit *RecordPage::lineEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QDateEdit *RecordPage::dateEdit(QWidget *parent, const QString &name)
{
    // Date fields are DateBox widgets returned as QDateEdit.
    auto *e = new DateBox(parent);
    e->setObjectName(name);
    return e;
}

QComboBox *RecordPage::choiceBox(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

} // namespace yx::ui
