#pragma once
// The frame the tenancy corrections share: a list with "快速定位" above it
// and an input box beside it that is enabled only while a row is edited.
#include "tenancy/corrections.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace yx::ui {

class DataGrid;

// A list with "快速定位" above it and an input box beside it that is
// enabled only while a row is edited.
class CorrectionScreenBase : public QDialog {
    Q_OBJECT
public:
    DataGrid *grid() const { return m_grid; }
    bool editing() const { return m_editing; }

    enum class QueryScope {
        Search,     // "查询显示": the rows matching the search box
        History,    // "查询历史": ended tenancies matching it
        All,        // "全部数据"
    };

public Q_SLOTS:
    void runQuery(QueryScope scope);
    void edit();
    void save();
    void cancel();

protected:
    explicit CorrectionScreenBase(QWidget *parent);
    // "快速定位" with "房号：" (pre-filled) and, by name, "客户名称：" and
    // "查询历史", and the query buttons.
    QGroupBox *searchBox(const QString &houseCode, bool byName = false);
    // "编辑", "保存", "取消".
    void addEditButtons();
    // Subclasses build the screen, then call finishLayout.
    void finishLayout(QWidget *search, QGroupBox *input, const QList<QPushButton *> &buttons);
    QPushButton *button(const QString &caption, const QString &name);
    void setEditing(bool on);

    virtual QString noEditText() const { return QStringLiteral("没有可编辑的数据!"); }
    // The current row into the input box.
    virtual void loadCurrent() = 0;
    // Saves the input box; false when refused (the message was shown).
    virtual bool saveCurrent() = 0;
    virtual void requery() = 0;

    Context &m_ctx;
    DataGrid *m_grid;
    QueryScope m_scope = QueryScope::Search;
    QLineEdit *m_houseFilter = nullptr, *m_nameFilter = nullptr;
    QGroupBox *m_input = nullptr;
    QPushButton *m_edit = nullptr, *m_save = nullptr, *m_cancel = nullptr;
    bool m_editing = false;
};

} // namespace yx::ui
