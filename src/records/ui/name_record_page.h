#pragma once
// 户型 and 护类: the pages of records that are only a name.
#include "records/ui/record_page.h"

#include <functional>

class QLineEdit;

namespace yx::ui {

// What the page of a kind of name records (house types, expense types)
// lists, saves and deletes.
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

} // namespace yx::ui
