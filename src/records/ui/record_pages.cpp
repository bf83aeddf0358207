/*
 * Builds the record editor pages: a shared base holding a grid keyed by the "id" column and an
 * input group, plus four pages for name-only records, buildings, expenses and operators. reload
 * fills the grid from a list function. showRecord copies a selected row into the input widgets.
 * save gathers the widgets into an input struct, passes it to a save function and returns its
 * Result. Each constructor sets the grid columns, builds its form inside the input group and calls
 * arrange last, so the layout finds finished widgets and the page's queryGroup override. Rows are
 * read by the same keys the grid columns use.
 */
#include "records/ui/record_pages.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/checks.h"
#include "data/settings.h"
#include "records/buildings.h"
#include "records/expense_prints.h"
#include "records/expenses.h"
#include "records/house_types.h"
#include "records/operators.h"
#include "ui/datagrid.h"
#include "ui/help_screen.h"
#include "ui/print_preview.h"

#include <QCheckBox>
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
#include <QVBoxLayout>

namespace yx::ui {

namespace {

// Column key that names each record's id. The grid uses it as its key column, and printCurrent and
// loadTypes read ids through it.
const QString kId = QStringLiteral("id");

QLineEdit *lineEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// Every date field shows year-month-day and opens a calendar popup.
QDateEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(name);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    return e;
}

QComboBox *choiceBox(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

// The page's own refusals (bad numbers) as a refused save.
Result<int> refused(const QString &message) { return Result<int>::refused(message); }

} // namespace

// Row identity in the grid comes from the kId column. The layout is not built here but in arrange,
// which each page calls once its own widgets exist.
RecordPage::RecordPage(Context &ctx, const QString &inputCaption, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_grid(new DataGrid(this)), m_input(new QGroupBox(inputCaption, this))
{
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setKeyColumn(kId);
    m_input->setObjectName(QStringLiteral("inputGroup"));
}

// Must run from the derived constructor, where the queryGroup override is already in effect; from
// the base constructor it would always see nullptr. The left side and the right side share the
// width 3 to 2.
void RecordPage::arrange(QWidget *extra)
{
    auto *left = new QVBoxLayout;
    // Only ExpensePage returns a query group, so the other pages show the list alone on the left.
    if (QWidget *q = queryGroup())
        left->addWidget(q);
    // The stretch of 1 gives the grid all the height the query group does not take.
    left->addWidget(m_grid, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left, 3);
    // Without an extra widget the input group takes the right side directly. With one, the input
    // group stretches above it and the extra keeps its own size, pinned to the left.
    if (!extra) {
        layout->addWidget(m_input, 2);
        return;
    }
    auto *right = new QVBoxLayout;
    right->addWidget(m_input, 1);
    right->addWidget(extra, 0, Qt::AlignLeft);
    layout->addLayout(right, 2);
}

// ---- 户型, 护类 ----

NameRecordService NameRecordPage::houseTypes()
{
    // House types have a delete check. The expense type service below passes an empty canDelete,
    // which NameRecordPage::canDelete turns into done().
    return {QStringLiteral("房屋类型输入框"), QStringLiteral("房屋类型"), ListHouseTypes, SaveHouseType, CanDeleteHouseType,
            DeleteHouseType};
}

NameRecordService NameRecordPage::expenseTypes()
{
    return {QStringLiteral("支出类型输入框"), QStringLiteral("支出类型"), ListExpenseTypes, SaveExpenseType, {}, DeleteExpenseType};
}

NameRecordPage::NameRecordPage(Context &ctx, NameRecordService service, QWidget *parent)
    : RecordPage(ctx, service.inputCaption, parent), m_service(std::move(service)),
      m_name(lineEdit(m_input, QStringLiteral("edtName")))
{
    // The name is shown and read under the "code" key. showRecord reads the same key.
    m_grid->setColumns({{.key = QStringLiteral("code"), .caption = QStringLiteral("类型名称"), .width = 200}});
    auto *form = new QFormLayout(m_input);
    form->addRow(QStringLiteral("类型名称："), m_name);
    // arrange with no extra widget: the input group sits directly on the right.
    arrange();
}

// Each list, save and delete call goes through the std::function fields of the service, with this
// page's database.
void NameRecordPage::reload() { m_grid->setRows(m_service.list(db())); }
void NameRecordPage::showRecord(const QVariantMap &row) { m_name->setText(row.value(QStringLiteral("code")).toString()); }
void NameRecordPage::startAdd() { m_name->clear(); }
QWidget *NameRecordPage::firstField() const { return m_name; }
Result<int> NameRecordPage::save(int id) { return m_service.save(db(), id, m_name->text()); }
QString NameRecordPage::deleteItem() const { return m_service.item; }
// An empty canDelete function means the record can always be deleted.
Status NameRecordPage::canDelete(int id) { return m_service.canDelete ? m_service.canDelete(db(), id) : done(); }
Status NameRecordPage::remove(int id) { return m_service.remove(db(), id); }

// ---- 地址 ----

BuildingPage::BuildingPage(Context &ctx, QWidget *parent)
    : RecordPage(ctx, QStringLiteral("房屋楼栋输入框"), parent), m_number(lineEdit(m_input, QStringLiteral("edtNumber"))),
      m_address(lineEdit(m_input, QStringLiteral("edtAddress"))),
      m_rentalType(choiceBox(m_input, QStringLiteral("cbRentalType"), BuildingRentalTypes())),
      m_houseType(choiceBox(m_input, QStringLiteral("cbHouseType"), BuildingHouseTypes()))
{
    // The two hidden columns still carry their values in each row, so showRecord can set the combo
    // boxes from them.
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
    // The help button goes under the input group through arrange's extra slot.
    arrange(HelpButton(HelpPage::Buildings, this));
}

void BuildingPage::reload() { m_grid->setRows(ListBuildings(db())); }

void BuildingPage::showRecord(const QVariantMap &row)
{
    // The whole row is kept because save needs the province, city and district fields ("expand1"
    // to "expand3"), which have no widgets.
    m_shown = row;
    m_number->setText(row.value(QStringLiteral("expand4")).toString());
    m_address->setText(row.value(QStringLiteral("code")).toString());
    // findText gives -1 when the stored text is not one of the choices, and that leaves the combo
    // box with no selection.
    m_rentalType->setCurrentIndex(m_rentalType->findText(row.value(QStringLiteral("expand18")).toString()));
    m_houseType->setCurrentIndex(m_houseType->findText(row.value(QStringLiteral("tp1")).toString()));
}

void BuildingPage::startAdd()
{
    // A default-constructed BuildingInput supplies the preset rental and house type texts.
    const BuildingInput defaults;
    // Clearing the kept row makes save send empty province, city and district for a new building.
    m_shown.clear();
    // Re-enabled here because startEdit may have disabled it for an earlier record.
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

// After startEdit disables the number field, focus goes to the address instead.
QWidget *BuildingPage::firstField() const { return m_number->isEnabled() ? m_number : m_address; }

Result<int> BuildingPage::save(int id)
{
    BuildingInput in;
    // An id of 0 means a new building. The number field is enabled only in that case.
    in.id = id;
    in.number = m_number->text();
    in.address = m_address->text();
    in.rentalType = m_rentalType->currentText();
    in.houseType = m_houseType->currentText();
    in.province = m_shown.value(QStringLiteral("expand1")).toString();
    in.city = m_shown.value(QStringLiteral("expand2")).toString();
    in.district = m_shown.value(QStringLiteral("expand3")).toString();
    return SaveBuilding(db(), in);
}

QString BuildingPage::deleteItem() const { return QStringLiteral("房屋地址"); }
Status BuildingPage::remove(int id) { return DeleteBuilding(db(), id); }

// ---- 维护 ----

ExpensePage::ExpensePage(Context &ctx, QWidget *parent)
    : RecordPage(ctx, QStringLiteral("其他支出输入框"), parent), m_query(new QGroupBox(QStringLiteral("查询条件"), this)),
      m_from(dateEdit(m_query, QStringLiteral("edtFrom"))), m_to(dateEdit(m_query, QStringLiteral("edtTo"))),
      m_titleFilter(lineEdit(m_query, QStringLiteral("edtTitleFilter"))), m_title(lineEdit(m_input, QStringLiteral("edtTitle"))),
      m_type(new QComboBox(m_input)), m_amount(lineEdit(m_input, QStringLiteral("edtAmount"))),
      m_date(dateEdit(m_input, QStringLiteral("edtDate"))), m_payee(lineEdit(m_input, QStringLiteral("edtPayee"))),
      m_details(new QPlainTextEdit(m_input))
{
    // The first column's footer counts the listed records.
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
    // Both the button and Enter in the title filter re-run reload, which reads the current date
    // range and filter.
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
    printButton->setAutoDefault(false);
    connect(printButton, &QPushButton::clicked, this, &ExpensePage::printCurrent);
    q->addWidget(printButton, 0, 4);
    // The range starts at the first of this month and ends today. A day of the 17th gives a range
    // from the 1st to the 17th of the same month.
    const QDate today = Clock::today();
    m_from->setDate(QDate(today.year(), today.month(), 1));
    m_to->setDate(today);

    // Unlike the other combo boxes, this one is filled in loadTypes with each type's name as text
    // and its id as item data.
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
    // With no current record, the missing id converts to 0 and nothing is printed.
    const int id = m_grid->currentRecord().value(kId).toInt();
    if (id != 0)
        ShowPrint(this, ExpensePrintJob(m_ctx, id), false);
}

// Refills the type list and keeps the chosen type by id rather than by position. If that type is
// gone, findData gives -1 and nothing is selected.
void ExpensePage::loadTypes()
{
    const int chosen = m_type->currentData().toInt();
    m_type->clear();
    for (const QVariantMap &t : ListExpenseTypes(db()))
        m_type->addItem(t.value(QStringLiteral("code")).toString(), t.value(kId));
    m_type->setCurrentIndex(m_type->findData(chosen));
}

void ExpensePage::reload()
{
    // Types load before the rows so that a later showRecord can find each row's type id.
    loadTypes();
    m_grid->setRows(ListExpenses(db(), {m_from->date(), m_to->date(), m_titleFilter->text()}));
}

void ExpensePage::showRecord(const QVariantMap &row)
{
    m_title->setText(row.value(QStringLiteral("name")).toString());
    // The row stores the type's id under "main_tree", matched against the item data set in
    // loadTypes.
    m_type->setCurrentIndex(m_type->findData(row.value(QStringLiteral("main_tree")).toInt()));
    // An empty row blanks the amount instead of formatting 0.
    m_amount->setText(row.isEmpty() ? QString() : MoneyText(row.value(QStringLiteral("expand12")).toDouble()));
    const QDate d = ToDate(row.value(QStringLiteral("expand9")));
    // A missing or unreadable date falls back to today, so the date field never stays on a stale
    // value.
    m_date->setDate(d.isValid() ? d : Clock::today());
    m_payee->setText(row.value(QStringLiteral("expand30")).toString());
    m_details->setPlainText(row.value(QStringLiteral("expand20")).toString());
}

void ExpensePage::startAdd()
{
    // The types may have been changed on their own page meanwhile.
    loadTypes();
    // Clearing through showRecord resets every field. The lines after it then set the defaults
    // that differ from a blank record.
    showRecord({});
    // No type is preselected. save turns that into typeId 0.
    m_type->setCurrentIndex(-1);
    m_amount->setText(QStringLiteral("0"));
    m_date->setDate(Clock::today());
    // A new expense defaults its payee to the logged-in operator's name.
    m_payee->setText(m_ctx.operatorName);
}

QWidget *ExpensePage::firstField() const { return m_title; }

// Returns a refusal without saving when the amount does not parse. Otherwise the SaveExpense
// result is passed on.
Result<int> ExpensePage::save(int id)
{
    // An amount left empty counts as 0.
    if (m_amount->text().trimmed().isEmpty())
        m_amount->setText(QStringLiteral("0"));
    // The empty case was already written back as "0" above, so the field shows the value that was
    // actually saved.
    const Result<double> parsed = ParseAmount(m_amount->text());
    if (!parsed)
        return refused(parsed.message());
    const double amount = parsed.value();
    ExpenseInput in;
    in.id = id;
    in.title = m_title->text();
    // With no selection currentData would be invalid, so the type is given as 0 explicitly.
    in.typeId = m_type->currentIndex() < 0 ? 0 : m_type->currentData().toInt();
    in.amount = amount;
    in.date = m_date->date();
    in.payee = m_payee->text();
    in.details = m_details->toPlainText();
    return SaveExpense(db(), in);
}

QString ExpensePage::deleteItem() const { return QStringLiteral("支出信息"); }
Status ExpensePage::remove(int id) { return DeleteExpense(db(), id); }

// ---- 操作员 ----

OperatorPage::OperatorPage(Context &ctx, QWidget *parent)
    : RecordPage(ctx, QStringLiteral("操作员输入框"), parent), m_code(lineEdit(m_input, QStringLiteral("edtCode"))),
      m_changePassword(new QCheckBox(QStringLiteral("修改密码"), m_input)),
      m_password(lineEdit(m_input, QStringLiteral("edtPassword"))),
      m_confirmation(lineEdit(m_input, QStringLiteral("edtConfirmation")))
{
    // The password column is never filled from stored data. reload overwrites it with a mask.
    m_grid->setColumns({
        {.key = QStringLiteral("code"), .caption = QStringLiteral("操作员"), .width = 140},
        {.key = QStringLiteral("expand1"), .caption = QStringLiteral("密码"), .width = 90},
    });
    m_changePassword->setObjectName(QStringLiteral("chkChangePassword"));
    // The same placeholder tells the user that an empty password is allowed.
    for (QLineEdit *e : {m_password, m_confirmation}) {
        e->setEchoMode(QLineEdit::Password);
        e->setPlaceholderText(QStringLiteral("留空表示没有密码"));
    }
    // Disabling the fields through this slot also clears them, so text typed before unchecking is
    // dropped.
    connect(m_changePassword, &QCheckBox::toggled, this, &OperatorPage::setPasswordFieldsEnabled);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("操作员："), m_code);
    form->addRow(QString(), m_changePassword);
    form->addRow(QStringLiteral("密码："), m_password);
    form->addRow(QStringLiteral("确认密码："), m_confirmation);
    auto *rights = new QGridLayout;
    const QList<OperatorRightColumn> &columns = OperatorRightColumns();
    // Two rights per row. For example, index 3 goes to row 1, column 1. m_rights is filled in the
    // same order as OperatorRightColumns(), which showRecord and save rely on when they index both
    // lists by i.
    for (int i = 0; i < columns.size(); ++i) {
        auto *box = new QCheckBox(columns[i].caption, m_input);
        box->setObjectName(QStringLiteral("chk_") + columns[i].column);
        rights->addWidget(box, i / 2, i % 2);
        m_rights << box;
    }
    auto *v = new QVBoxLayout(m_input);
    v->addLayout(form);
    v->addLayout(rights);
    v->addStretch();
    arrange();
}

void OperatorPage::reload()
{
    // Only the has_password flag is turned into grid text: six stars when it is set, empty
    // otherwise.
    QList<QVariantMap> rows = ListOperators(db());
    // The password column only tells whether there is one.
    for (QVariantMap &r : rows)
        r.insert(QStringLiteral("expand1"), r.value(QStringLiteral("has_password")).toInt() ? QStringLiteral("******") : QString());
    m_grid->setRows(std::move(rows));
}

void OperatorPage::showRecord(const QVariantMap &row)
{
    // Showing any record puts the password part back into its browse state: fields empty and
    // disabled, checkbox unchecked and visible. startAdd then overrides this for new operators.
    m_code->setText(row.value(QStringLiteral("code")).toString());
    m_password->clear();
    m_confirmation->clear();
    m_changePassword->setChecked(false);
    m_changePassword->setVisible(true);
    setPasswordFieldsEnabled(false);
    const QList<OperatorRightColumn> &columns = OperatorRightColumns();
    for (int i = 0; i < columns.size(); ++i)
        m_rights[i]->setChecked(row.value(columns[i].column).toBool());
}

void OperatorPage::startAdd()
{
    // The reset from showRecord comes first, and then the password fields are opened. The checkbox
    // is hidden because save always sets the password for id 0.
    showRecord({});
    m_code->setEnabled(true);
    // A new operator's password is typed now (or left empty).
    m_changePassword->setVisible(false);
    setPasswordFieldsEnabled(true);
}

void OperatorPage::startEdit()
{
    // The built-in operator keeps its code; only its password and rights change.
    m_code->setEnabled(m_code->text() != QLatin1String("system"));
}

void OperatorPage::setPasswordFieldsEnabled(bool on)
{
    m_password->setEnabled(on);
    m_confirmation->setEnabled(on);
    // Clearing on disable keeps old text out of the fields. save then sends setPassword as false
    // for an unchanged password.
    if (!on) {
        m_password->clear();
        m_confirmation->clear();
    }
}

// When the code is locked, focus starts on the change-password checkbox.
QWidget *OperatorPage::firstField() const { return m_code->isEnabled() ? static_cast<QWidget *>(m_code) : m_changePassword; }

Result<int> OperatorPage::save(int id)
{
    OperatorInput in;
    in.id = id;
    in.code = m_code->text();
    // A new operator (id 0) always has its password set, even when it is empty. For an existing
    // one, the checkbox decides.
    in.setPassword = id == 0 || m_changePassword->isChecked();
    in.password = m_password->text();
    in.confirmation = m_confirmation->text();
    const QList<OperatorRightColumn> &columns = OperatorRightColumns();
    // Each right is stored under its column name, paired with the checkbox at the same index.
    for (int i = 0; i < columns.size(); ++i)
        in.rights.insert(columns[i].column, m_rights[i]->isChecked());
    return SaveOperator(db(), in);
}

QString OperatorPage::deleteItem() const { return QStringLiteral("操作员"); }
Status OperatorPage::canDelete(int id) { return CanDeleteOperator(db(), id); }
Status OperatorPage::remove(int id) { return DeleteOperator(db(), id); }

} // namespace yx::ui
