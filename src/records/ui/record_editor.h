#pragma once
// The general record editor (TfrmBaseinfo): one screen for the small record
// kinds that share a shape — operators, house types, buildings, expense
// types and expenses. The screen mode of the action that opens it picks the
// page; the page's list, input group and the common buttons switch between
// browsing and editing together.
#include <QDialog>

class QAction;
class QPushButton;

namespace yx::ui {

class RecordPage;

class RecordEditorScreen : public QDialog {
    Q_OBJECT
public:
    // The page of the current screen mode (35, 66, 81, 83 or 84).
    explicit RecordEditorScreen(QWidget *parent = nullptr);
    RecordEditorScreen(int screenMode, QWidget *parent);

    int screenMode() const { return m_mode; }
    RecordPage *page() const { return m_page; }
    bool isEditing() const { return m_editing; }

    // The common commands of the buttons and the list's context menu.
    void addRecord();
    void editRecord();
    void deleteRecord();
    bool saveRecord();
    void cancelRecord();

private:
    void setEditing(bool editing);
    void showCurrent();

    int m_mode;
    RecordPage *m_page = nullptr;
    bool m_editing = false;
    int m_editId = 0;
    QPushButton *m_export, *m_add, *m_edit, *m_delete, *m_save, *m_cancel;
    QAction *m_addAction, *m_editAction, *m_deleteAction;
};

} // namespace yx::ui
