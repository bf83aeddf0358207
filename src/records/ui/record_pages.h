#pragma once
// The pages of the general record editor. Each page has a list, an input
// group showing the current record, and knows which service saves and
// deletes its records; the screen around it owns the common buttons and the
// browse / edit switch.
#include "common/result.h"
#include "data/context.h"

#include <QVariantMap>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

namespace yx::ui {

class DataGrid;

class RecordPage : public QWidget {
    Q_OBJECT
public:
    RecordPage(Context &ctx, const QString &inputCaption, QWidget *parent);

    DataGrid *grid() const { return m_grid; }
    QGroupBox *inputGroup() const { return m_input; }
    // Controls besides the list that are usable only while browsing.
    virtual QWidget *queryGroup() const { return nullptr; }

    // Reads the list again (the current record is kept when it is still there).
    virtual void reload() = 0;
    // Shows a record in the input group; an empty map clears it.
    virtual void showRecord(const QVariantMap &row) = 0;
    // Fills the input group for a new record.
    virtual void startAdd() = 0;
    // Prepares the input group for editing the shown record.
    virtual void startEdit() {}
    // The field that gets the focus when editing starts.
    virtual QWidget *firstField() const = 0;
    // Saves the input group (id 0 = new); the id saved, or the refusal.
    virtual Result<int> save(int id) = 0;
    // The item named in "是否要删除该" + item.
    virtual QString deleteItem() const = 0;
    virtual Status canDelete(int) { return done(); }
    virtual Status remove(int id) = 0;

protected:
    // Lays out the page: the query group (if any) over the list on the
    // left, the input group on the right. Called by each page once built.
    // extra (a help link) goes under the input group, usable while browsing.
    void arrange(QWidget *extra = nullptr);
    Database &db() { return m_ctx.database(); }

    Context &m_ctx;
    DataGrid *m_grid;
    QGroupBox *m_input;
};

// 户型 and 护类: records that are only a name (house types, expense types).
struct NameRecordService {
    QString inputCaption;       // "房屋类型输入框"
    QString item;               // "房屋类型": the delete question's item
    std::function<QList<QVariantMap>(Database &)> list;
    std::function<Result<int>(Database &, int id, const QString &name)> save;
    std::function<Status(Database &, int id)> canDelete;    // may be empty
    std::function<Status(Database &, int id)> remove;
};

class NameRecordPage : public RecordPage {
    Q_OBJECT
public:
    NameRecordPage(Context &ctx, NameRecordService service, QWidget *parent);
    void reload() override;
    void showRecord(const QVariantMap &row) override;
    void startAdd() override;
    QWidget *firstField() const override;
    Result<int> save(int id) override;
    QString deleteItem() const override;
    Status canDelete(int id) override;
    Status remove(int id) override;

    static NameRecordService houseTypes();
    static NameRecordService expenseTypes();

private:
    NameRecordService m_service;
    QLineEdit *m_name;
};

// 地址: buildings.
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
    Status remove(int id) override;

private:
    QLineEdit *m_number;
    QLineEdit *m_address;
    QComboBox *m_rentalType;
    QComboBox *m_houseType;
    QVariantMap m_shown;        // keeps the hidden province, city and district
};

// 维护: expenses, listed by a date range.
class ExpensePage : public RecordPage {
    Q_OBJECT
public:
    ExpensePage(Context &ctx, QWidget *parent);
    QWidget *queryGroup() const override { return m_query; }
    void reload() override;
    void showRecord(const QVariantMap &row) override;
    void startAdd() override;
    QWidget *firstField() const override;
    Result<int> save(int id) override;
    QString deleteItem() const override;
    Status remove(int id) override;
    void printCurrent();    // 打印其他支出

private:
    void loadTypes();

    QGroupBox *m_query;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QLineEdit *m_titleFilter;
    QLineEdit *m_title;
    QComboBox *m_type;
    QLineEdit *m_amount;
    QDateEdit *m_date;
    QLineEdit *m_payee;
    QPlainTextEdit *m_details;
};

// 操作员: operators and their rights.
class OperatorPage : public RecordPage {
    Q_OBJECT
public:
    OperatorPage(Context &ctx, QWidget *parent);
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
    void setPasswordFieldsEnabled(bool on);

    QLineEdit *m_code;
    QCheckBox *m_changePassword;
    QLineEdit *m_password;
    QLineEdit *m_confirmation;
    QList<QCheckBox *> m_rights;    // in the order of OperatorRightColumns()
};

} // namespace yx::ui
