#pragma once
// 维护: the page of expenses, listed by a date range.
#include "records/ui/record_page.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

namespace yx::ui {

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
    // Searches for one expense (its date and title) and makes it current;
    // false when there is no such expense.
    bool findExpense(int id);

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

} // namespace yx::ui
