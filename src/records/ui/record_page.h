#pragma once
// A page of the general record editor. Each page has a list, an input
// group showing the current record, and knows which service saves and
// deletes its records; the screen around it owns the common buttons and the
// browse / edit switch.
#include "common/result.h"
#include "data/context.h"

#include <QVariantMap>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;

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

    // The fields the pages are made of, named for the tests.
    static QLineEdit *lineEdit(QWidget *parent, const QString &name);
    static QDateEdit *dateEdit(QWidget *parent, const QString &name);
    static QComboBox *choiceBox(QWidget *parent, const QString &name, const QStringList &items);

    // The column that identifies a record in every page's list.
    static inline const QString kId = QStringLiteral("id");

    Context &m_ctx;
    DataGrid *m_grid;
    QGroupBox *m_input;
};

} // namespace yx::ui
