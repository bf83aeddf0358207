/*
 * Builds the four-tab settings dialog, loads the current values into it when it is constructed,
 * and on "确定" saves them and ends the program. fill copies a SettingsInput into the widgets and
 * input copies them back one field at a time, so both must stay in step with SettingsInput.
 * SaveSettings decides whether the values are valid, and the text of its refusal steers which
 * field gets the focus. When reading the settings throws a DbError, the message is shown and the
 * dialog still opens with its fields unfilled.
 */
#include "ui/settings_screen.h"

#include "app/session.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/file_dialogs.h"
#include "ui/messages.h"
#include "ui/program.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

// The object name lets the widget be looked up by name with findChild.
QLineEdit *field(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// A number field that becomes "0" when left empty.
QLineEdit *numberField(QWidget *parent, const char *name)
{
    QLineEdit *e = field(parent, name);
    // The field is the connection's context, so the lambda goes away with it. editingFinished
    // fires on Enter or on losing focus: blank or all-space text becomes "0", while anything else,
    // numeric or not, is left as typed.
    QObject::connect(e, &QLineEdit::editingFinished, e, [e] {
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
    });
    return e;
}

// The trailing stretch keeps the field at its own width with the unit label right after it, so the
// field is not stretched across the form row.
QWidget *withSuffix(QWidget *parent, QWidget *w, const QString &suffix)
{
    auto *box = new QWidget(parent);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(w);
    h->addWidget(new QLabel(suffix, box));
    h->addStretch();
    return box;
}

} // namespace

SettingsScreen::SettingsScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSystem2"));
    setWindowTitle(QStringLiteral("基本设置(这里的设置很重要)"));
    m_tabs = new QTabWidget(this);

    // 基础信息
    auto *basic = new QWidget(m_tabs);
    auto *basicForm = new QFormLayout(basic);
    m_comp = field(basic, "edtComp");
    m_lxdh = field(basic, "edtLxdh");
    m_mrjz = new QSpinBox(basic);
    m_mrjz->setObjectName(QStringLiteral("spnMrjz"));
    // The range matches the note below it: -1 settles on the move-in day, 0 at the end of the
    // month, and 1 to 28 on that day of the month.
    m_mrjz->setRange(-1, 28);
    m_ismoney = check(basic, "chkIsmoney", QStringLiteral("金额取整"));
    // The field behind this "联系人" row is m_comp, and in confirm a SaveSettings refusal that starts
    // with "公司名称" is routed back to it.
    basicForm->addRow(QStringLiteral("联系人："), m_comp);
    basicForm->addRow(QStringLiteral("联系电话："), m_lxdh);
    basicForm->addRow(QStringLiteral("默认每月结算时间："), withSuffix(basic, m_mrjz, QStringLiteral("（号）")));
    auto *note = new QLabel(QStringLiteral("（为-1表示什么时候入住就什么时候结算收费，为零则表示月底\n"
                                           "结算费用， 输入结算时间范围是0－28号）"), basic);
    basicForm->addRow(QString(), note);
    basicForm->addRow(QString(), m_ismoney);
    m_tabs->addTab(basic, QStringLiteral("基础信息"));

    // 名称参数
    auto *names = new QWidget(m_tabs);
    auto *namesLayout = new QVBoxLayout(names);
    auto *meters = new QGroupBox(QStringLiteral("房屋信息水电表名称（最多输入2个中文字）"), names);
    auto *metersForm = new QFormLayout(meters);
    m_meter1 = field(meters, "edtMeter1");
    m_meter2 = field(meters, "edtMeter2");
    metersForm->addRow(QStringLiteral("表一名称："), m_meter1);
    metersForm->addRow(QStringLiteral("表二名称："), m_meter2);
    auto *fees = new QGroupBox(QStringLiteral("房屋信息四项费用名称（最多输入4个中文字）"), names);
    auto *feesForm = new QFormLayout(fees);
    m_fee1 = field(fees, "edtFee1");
    m_fee2 = field(fees, "edtFee2");
    m_fee3 = field(fees, "edtFee3");
    m_fee4 = field(fees, "edtFee4");
    feesForm->addRow(QStringLiteral("费用一名称："), m_fee1);
    feesForm->addRow(QStringLiteral("费用二名称："), m_fee2);
    feesForm->addRow(QStringLiteral("费用三名称："), m_fee3);
    feesForm->addRow(QStringLiteral("费用四名称："), m_fee4);
    namesLayout->addWidget(meters);
    namesLayout->addWidget(fees);
    namesLayout->addStretch();
    m_tabs->addTab(names, QStringLiteral("名称参数"));

    // 其他参数
    auto *other = new QWidget(m_tabs);
    auto *otherLayout = new QVBoxLayout(other);
    m_qxcb = check(other, "chkQxcb", QStringLiteral("水电费每月都必需收取（不打勾则水电跟租金一样，按月、季度或年收取）。"));
    m_dyTf = check(other, "chkDyTf", QStringLiteral("退房功能点确定马上打印退房单（不勾则退房单到错误纠正的退房纠正补打）。"));
    m_isDyTz = check(other, "chkIsDyTz", QStringLiteral("每次打印单据都弹出通知信息输入界面（比如通知水电涨价可打印在单据上，\n"
                                                        "避免了人为去通知的麻烦）"));
    m_isDySf = check(other, "chkIsDySf", QStringLiteral("租户交钱功能点收费按钮后马上打印收费单。"));
    m_fyxSf = check(other, "chkFyxSf", QStringLiteral("管理费、卫生费等费用项每月都收。"));
    for (QCheckBox *c : {m_qxcb, m_dyTf, m_isDyTz, m_isDySf, m_fyxSf})
        otherLayout->addWidget(c);
    // The landlord's payment QR code, shown on notices and receipts.
    m_skm = field(other, "edtSkm");
    // Read-only, so the path only comes from the picker below or is emptied by "不用".
    m_skm->setReadOnly(true);
    auto *chooseSkm = new QPushButton(QStringLiteral("选择图片…"), other);
    chooseSkm->setObjectName(QStringLiteral("btnSkm"));
    // Not auto-default, so pressing Enter in a field of the dialog does not open the file picker.
    // The other buttons here are set up the same way.
    chooseSkm->setAutoDefault(false);
    connect(chooseSkm, &QPushButton::clicked, this, [this] {
        const QString file = FileDialogs::openFileName(this, QStringLiteral("选择收款码图片"), QString(),
                                                       QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
        // An empty result means the picker was cancelled, and the path shown before is kept.
        if (!file.isEmpty())
            m_skm->setText(file);
    });
    auto *clearSkm = new QPushButton(QStringLiteral("不用"), other);
    clearSkm->setObjectName(QStringLiteral("btnSkmClear"));
    clearSkm->setAutoDefault(false);
    // Clearing the field means an empty path is saved for the QR code.
    connect(clearSkm, &QPushButton::clicked, m_skm, &QLineEdit::clear);
    auto *skmRow = new QHBoxLayout;
    skmRow->addWidget(new QLabel(QStringLiteral("收款码："), other));
    skmRow->addWidget(m_skm, 1);
    skmRow->addWidget(chooseSkm);
    skmRow->addWidget(clearSkm);
    otherLayout->addLayout(skmRow);
    m_idcardLib = new QLineEdit(other);
    m_idcardLib->setObjectName(QStringLiteral("edtIdcardLib"));
    // The placeholder is only a hint; an empty field is saved as empty text.
    m_idcardLib->setPlaceholderText(QStringLiteral("libsdtapi.so"));
    auto *idcardRow = new QFormLayout;
    idcardRow->addRow(QStringLiteral("身份证读卡器驱动库："), m_idcardLib);
    otherLayout->addLayout(idcardRow);
    otherLayout->addStretch();
    m_tabs->addTab(other, QStringLiteral("其他参数"));

    // 报警参数设置
    auto *alarms = new QWidget(m_tabs);
    auto *alarmsForm = new QFormLayout(alarms);
    m_rs = numberField(alarms, "edtRs");
    m_mq = numberField(alarms, "edtMq");
    alarmsForm->addRow(QStringLiteral("抄表提醒提前多少天："), withSuffix(alarms, m_rs, QStringLiteral("（天）")));
    alarmsForm->addRow(QStringLiteral("合同到期提醒提前多少天："), withSuffix(alarms, m_mq, QStringLiteral("（天）")));
    m_tabs->addTab(alarms, QStringLiteral("报警参数设置"));

    // Placed below the tabs, so this box is visible whichever tab is open.
    m_iszc = check(this, "chkIszc", QStringLiteral("登录时不再显示此窗体"));
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &SettingsScreen::confirm);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_iszc);
    bottom->addStretch();
    bottom->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(bottom);
    resize(620, 380);

    // Reading the current settings needs the database. A DbError is reported, the fields stay
    // unfilled and the dialog still opens.
    try {
        Context &ctx = AppSession::instance().ctx();
        fill(CurrentSettingsInput(ctx.database(), ctx.homeDir));
    } catch (const DbError &dbError) {
        Messages::info(this, DbFailureText(dbError));
    }
    // The dialog always opens on the first tab.
    m_tabs->setCurrentIndex(0);
    InstallEnterMovesFocus(this);
}

void SettingsScreen::fill(const SettingsInput &in)
{
    m_comp->setText(in.comp);
    m_lxdh->setText(in.lxdh);
    // mrjz is held as text. toInt gives 0 for non-numeric text, which the spin box shows as
    // month-end settlement, and setValue clamps to the range, so "31" shows as 28.
    m_mrjz->setValue(in.mrjz.toInt());
    m_ismoney->setChecked(in.ismoney);
    m_meter1->setText(in.meter1);
    m_meter2->setText(in.meter2);
    m_fee1->setText(in.fee1);
    m_fee2->setText(in.fee2);
    m_fee3->setText(in.fee3);
    m_fee4->setText(in.fee4);
    m_qxcb->setChecked(in.qxcb);
    m_dyTf->setChecked(in.dy_tf);
    m_isDyTz->setChecked(in.is_dy_tz);
    m_isDySf->setChecked(in.is_dy_sf);
    m_fyxSf->setChecked(in.fyx_sf);
    m_idcardLib->setText(in.idcardLib);
    m_rs->setText(in.rs);
    m_mq->setText(in.mq);
    m_iszc->setChecked(in.iszc);
    m_skm->setText(in.skm);
}

SettingsInput SettingsScreen::input() const
{
    SettingsInput in;
    in.comp = m_comp->text();
    in.lxdh = m_lxdh->text();
    // Written back as text, so -1 becomes "-1".
    in.mrjz = QString::number(m_mrjz->value());
    in.ismoney = m_ismoney->isChecked();
    in.meter1 = m_meter1->text();
    in.meter2 = m_meter2->text();
    in.fee1 = m_fee1->text();
    in.fee2 = m_fee2->text();
    in.fee3 = m_fee3->text();
    in.fee4 = m_fee4->text();
    in.qxcb = m_qxcb->isChecked();
    in.dy_tf = m_dyTf->isChecked();
    in.is_dy_tz = m_isDyTz->isChecked();
    in.is_dy_sf = m_isDySf->isChecked();
    in.fyx_sf = m_fyxSf->isChecked();
    in.idcardLib = m_idcardLib->text();
    in.rs = m_rs->text();
    in.mq = m_mq->text();
    in.iszc = m_iszc->isChecked();
    in.skm = m_skm->text();
    return in;
}

void SettingsScreen::confirm()
{
    Context &ctx = AppSession::instance().ctx();
    // SaveSettings writes both the database row and the INI values, and returns a Status whose
    // message names the first problem.
    const Status s = SaveSettings(ctx.database(), ctx.homeDir, input());
    if (!s) {
        Messages::info(this, s.message());
        // A failed INI write still saved everything else; the rest refuse.
        if (s.message() != QStringLiteral("写InI文件错误，请查看输入信息是否正确！")) {
            const QString m = s.message();
            // The message's prefix picks the field to return to. Anything unmatched, such as a
            // refusal about the alarm days, falls to m_rs.
            QWidget *where = m.startsWith(QStringLiteral("公司名称")) ? m_comp
                : m.startsWith(QStringLiteral("联系电话"))            ? m_lxdh
                : m.startsWith(QStringLiteral("水电表"))              ? m_meter1
                : m.startsWith(QStringLiteral("费用名称"))            ? m_fee1
                : m.startsWith(QStringLiteral("身份证"))              ? m_idcardLib
                                                                      : m_rs;
            // Switches to the tab that contains the field before focusing it, because a widget on
            // a hidden tab would not show its focus.
            for (int i = 0; i < m_tabs->count(); ++i)
                if (m_tabs->widget(i)->isAncestorOf(where))
                    m_tabs->setCurrentIndex(i);
            where->setFocus();
            return;
        }
    }
    // The dialog is accepted before EndProgram, so it has closed by the time the event loops are
    // left.
    Messages::info(this, QStringLiteral("启动系统成功,请重新启动本系统!"));
    accept();
    EndProgram();
}

} // namespace yx::ui

// Ties the action name act_start_system to this screen class.
YX_REGISTER_SCREEN("act_start_system", yx::ui::SettingsScreen);
