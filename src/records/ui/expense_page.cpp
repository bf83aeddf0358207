/*
 * Builds the expenses page. A query group with a date range and title filter sits over the grid,
 * and an input group holds title, type, amount, date, payee and details. reload refreshes the type
 * list before asking ListExpenses for the rows in the chosen range, so showRecord can match a
 * row's main_tree to a loaded type. save parses the amount before handing an ExpenseInput to
 * SaveExpense. findExpense narrows the query to one record's date and title so the grid can select
 * it, and printCurrent prints the grid's current record.
 */
#include "records/ui/expense_page.h"

#include "common/amount.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "records/expense_prints.h"
#include "records/expenses.h"
#include "ui/datagrid.h"
#include "ui/print_preview.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace yx::ui {

namespace {

// The page's own refusals (bad numbers) as a refused save.
Result<int> refused(const QString &message) { return Result<int>::refused(message); }

} // namespace

// Members are initialised in declaration order, and m_input comes from the RecordPage base. That
// lets the input fields be parented to it here, and m_query is declared ahead of m_from, m_to and
// m_titleFilter so it exists when they are made.
ExpensePage::ExpensePage(Context &ctx, QWidget *parent)
    : RecordPage(ctx, QStringLiteral("其他支出输入框"), parent), m_query(new QGroupBox(QStringLiteral("查询条件"), this)),
      m_from(dateEdit(m_query, QStringLiteral("edtFrom"))), m_to(dateEdit(m_query, QStringLiteral("edtTo"))),
      m_titleFilter(lineEdit(m_query, QStringLiteral("edtTitleFilter"))), m_title(lineEdit(m_input, QStringLiteral("edtTitle"))),
      m_type(new QComboBox(m_input)), m_amount(lineEdit(m_input, QStringLiteral("edtAmount"))),
      m_date(dateEdit(m_input, QStringLiteral("edtDate"))), m_payee(lineEdit(m_input, QStringLiteral("edtPayee"))),
      m_details(new QPlainTextEdit(m_input))
{
    // These keys are read from each ListExpenses row; showRecord reads the same keys, plus
    // main_tree and expand20, back into the fields. The Count footer under the title gives the
    // number of listed records.
    m_grid->setColumns({
        {.key = QStringLiteral("name"), .caption = QStringLiteral("支出标题"), .width = 150,
         .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("type_name"), .caption = QStringLiteral("支出类型"), .width = 90},
        {.key = QStringLiteral("expand12"), .caption = QStringLiteral("金额"), .kind = ColumnKind::Money, .width = 80},
        {.key = QStringLiteral("expand30"), .caption = QStringLiteral("付款方"), .width = 80},
        {.key = QStringLiteral("expand9"), .caption = QStringLiteral("登记日期"), .kind = ColumnKind::Date, .width = 90},
    });

    m_query->setObjectName(QStringLiteral("queryGroup"));
    auto *queryButton = new QPushButton(QStringLiteral("查询显示"), m_query);
    queryButton->setObjectName(QStringLiteral("btnQuery"));
    // The button and Enter in the title filter both rerun reload with the range and filter as they
    // stand.
    connect(queryButton, &QPushButton::clicked, this, &ExpensePage::reload);
    connect(m_titleFilter, &QLineEdit::returnPressed, this, &ExpensePage::reload);
    auto *q = new QGridLayout(m_query);
    q->addWidget(new QLabel(QStringLiteral("开始日期："), m_query), 0, 0);
    q->addWidget(m_from, 0, 1);
    q->addWidget(new QLabel(QStringLiteral("结束日期："), m_query), 0, 2);
    q->addWidget(m_to, 0, 3);
    q->addWidget(new QLabel(QStringLiteral("支出标题："), m_query), 1, 0);
    q->addWidget(m_titleFilter, 1, 1, 1, 2);
    q->addWidget(queryButton, 1, 3);
    auto *printButton = new QPushButton(QStringLiteral("打印其他支出"), m_query);
    printButton->setObjectName(QStringLiteral("btnPrint"));
    // Not an auto-default button, so Enter pressed in the dialog does not start a print.
    printButton->setAutoDefault(false);
    connect(printButton, &QPushButton::clicked, this, &ExpensePage::printCurrent);
    q->addWidget(printButton, 0, 4);
    // The range opens on the first of the current month through today; on the 17th of a month it
    // covers the 1st to the 17th.
    const QDate today = Clock::today();
    m_from->setDate(QDate(today.year(), today.month(), 1));
    m_to->setDate(today);

    m_type->setObjectName(QStringLiteral("cbType"));
    m_details->setObjectName(QStringLiteral("edtDetails"));
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(m_amount);
    amountRow->addWidget(new QLabel(QStringLiteral("（元）"), m_input));
    auto *form = new QFormLayout(m_input);
    form->addRow(QStringLiteral("支出标题："), m_title);
    form->addRow(QStringLiteral("支出类型："), m_type);
    form->addRow(QStringLiteral("金额："), amountRow);
    form->addRow(QStringLiteral("登记日期："), m_date);
    form->addRow(QStringLiteral("付款方："), m_payee);
    form->addRow(QStringLiteral("详细说明："), m_details);
    arrange();
}

void ExpensePage::printCurrent()
{
    // With no current record the map is empty, the id reads as 0 and nothing is printed.
    const int id = m_grid->currentRecord().value(kId).toInt();
    if (id != 0)
        ShowPrint(this, ExpensePrintJob(m_ctx, id), false);
}

bool ExpensePage::findExpense(int id)
{
    const QVariantMap e = ExpenseRecord(db(), id);
    // An unknown id returns here before the filters are touched, so the list stays as it was.
    if (e.isEmpty())
        return false;
    // Setting both ends to the expense's date and the filter to its title makes reload bring the
    // record into the list; selectKey then reports whether it was found.
    const QDate d = ToDate(e.value(QStringLiteral("expand9")));
    m_from->setDate(d);
    m_to->setDate(d);
    m_titleFilter->setText(e.value(QStringLiteral("name")).toString());
    reload();
    return m_grid->selectKey(id);
}

void ExpensePage::loadTypes()
{
    // The chosen type id is remembered across the clear. If that type is gone, findData gives -1
    // and no type is selected.
    const int chosen = m_type->currentData().toInt();
    m_type->clear();
    for (const QVariantMap &t : ListExpenseTypes(db()))
        m_type->addItem(t.value(QStringLiteral("code")).toString(), t.value(kId));
    m_type->setCurrentIndex(m_type->findData(chosen));
}

void ExpensePage::reload()
{
    // Types come first so the rows shown after reload can find their type in the box.
    loadTypes();
    m_grid->setRows(ListExpenses(db(), {m_from->date(), m_to->date(), m_titleFilter->text()}));
}

void ExpensePage::showRecord(const QVariantMap &row)
{
    m_title->setText(row.value(QStringLiteral("name")).toString());
    m_type->setCurrentIndex(m_type->findData(row.value(QStringLiteral("main_tree")).toInt()));
    // An empty row clears the amount rather than formatting 0 from the missing value.
    m_amount->setText(row.isEmpty() ? QString() : MoneyText(row.value(QStringLiteral("expand12")).toDouble()));
    const QDate d = ToDate(row.value(QStringLiteral("expand9")));
    // A row without a valid date, such as the empty map, shows today.
    m_date->setDate(d.isValid() ? d : Clock::today());
    m_payee->setText(row.value(QStringLiteral("expand30")).toString());
    m_details->setPlainText(row.value(QStringLiteral("expand20")).toString());
}

void ExpensePage::startAdd()
{
    // The types may have been changed on their own page meanwhile.
    loadTypes();
    // Clearing first, then filling in the defaults for a new expense: no type, amount 0, today's
    // date and the operator as payee.
    showRecord({});
    m_type->setCurrentIndex(-1);
    m_amount->setText(QStringLiteral("0"));
    m_date->setDate(Clock::today());
    m_payee->setText(m_ctx.operatorName);
}

QWidget *ExpensePage::firstField() const { return m_title; }

Result<int> ExpensePage::save(int id)
{
    // An amount left empty counts as 0.
    if (m_amount->text().trimmed().isEmpty())
        m_amount->setText(QStringLiteral("0"));
    // A bad amount is returned as a refusal, so nothing is saved and the editor shows the message
    // while staying in editing.
    const Result<double> parsed = ParseAmount(m_amount->text());
    if (!parsed)
        return refused(parsed.message());
    const double amount = parsed.value();
    ExpenseInput in;
    in.id = id;
    in.title = m_title->text();
    // With no type selected the id sent is 0.
    in.typeId = m_type->currentIndex() < 0 ? 0 : m_type->currentData().toInt();
    in.amount = amount;
    in.date = m_date->date();
    in.payee = m_payee->text();
    in.details = m_details->toPlainText();
    // The id in the result is the one the editor selects after its reload.
    return SaveExpense(db(), in);
}

QString ExpensePage::deleteItem() const { return QStringLiteral("支出信息"); }
Status ExpensePage::remove(int id) { return DeleteExpense(db(), id); }

} // namespace yx::ui
