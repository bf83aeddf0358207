#pragma once
// The run of the desktop program after login: the open installation, the
// operator and his rights, the screen mode, and the two slots through which
// screens hand a chosen house or tenant to the screen they open.
#include "data/context.h"

#include <QDateTime>
#include <memory>

namespace yx {

struct OperatorRights {
    bool jcsz = true;      // expand10 基础设置
    bool fwxx = true;      // expand25 房屋信息
    bool fwld = true;      // is_field3 房屋楼栋
    bool khzl = true;      // expand21 客户资料
    bool mycb = true;      // is_field1 每月抄表
    bool zhjq = true;      // is_field2 租户交钱
    bool cwlsz = true;     // expand17 财务流水帐
    bool sfjz = true;      // expand22 收费纠正
    bool dxpt = true;      // isby3 短信平台
    bool qtzc = true;      // is_field5 其他支出
};

// The house a picker or the houses screen hands on: id, number, management
// label, master meter labels, internal code and paid-until date.
struct SelectedHouse {
    int id = 0;
    QString code;
    QString expand30;
    QString expand6;
    QString zdb;
    QString dxze;
    QDate zjyxq;
    void clear() { *this = SelectedHouse(); }
};

// The tenant a picker, the ID-card screen or the change-of-tenant dialog
// hands on: id, name, phone and ID number.
struct SelectedTenant {
    int id = 0;
    QString name;
    QString phone;
    QString idNumber;
    void clear() { *this = SelectedTenant(); }
};

class AppSession {
public:
    static AppSession &instance();

    std::shared_ptr<Context> context;
    Context &ctx() { return *context; }
    bool loggedIn() const { return bool(context); }

    OperatorRights rights;
    QDateTime loginTime;

    // Screen mode: set before a multi-purpose screen opens; the screen
    // restores the saved copy when it closes.
    int screenMode = 0;
    int savedScreenMode = 0;
    QString screenCaption;

    SelectedHouse selectedHouse;
    SelectedTenant selectedTenant;
    // A backup of the old program the restore hands to the import screen.
    QString legacyImportFile;
    // The login made this installation in an empty folder just now: the
    // import of the old program's books is offered once.
    bool newInstallation = false;

    // The notice printed on bills and receipts ("公告：..."), set by the
    // notice dialog and kept until the program ends or the dialog sets it
    // again.
    QString noticeText;

    // Resets everything (tests start each case from a clean run).
    void reset();
};

} // namespace yx
