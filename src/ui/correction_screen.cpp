/*
 * Builds a dialog of three buttons, one per correction action. Each button is named after its
 * action and, when clicked, runs that action through ExecuteAction with this dialog as parent. The
 * screen is registered under act_cwjz.
 */
#include "ui/correction_screen.h"

#include "ui/dispatcher.h"

#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace yx::ui {

CorrectionScreen::CorrectionScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmCwjz"));
    setWindowTitle(QStringLiteral("错误纠正"));
    struct Route {
        const char *action;
        const char *caption;
    };
    const Route routes[] = {
        {"act_client_into", "客户入住纠正"},
        {"act_sf1", "收费数据纠正"},
        {"act_sftf", "退房信息纠正"},
    };
    auto *layout = new QVBoxLayout(this);
    for (const Route &r : routes) {
        const QString action = QString::fromLatin1(r.action);
        // Captions are UTF-8 literals, hence fromUtf8, while action names are Latin-1.
        auto *b = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QString::fromUtf8(r.caption), this);
        b->setObjectName(action);
        b->setMinimumSize(220, 44);
        // Each lambda holds its own copy of the action name, so every button keeps its own route
        // after the loop.
        connect(b, &QPushButton::clicked, this, [this, action] { ExecuteAction(action, this); });
        layout->addWidget(b);
    }
}

} // namespace yx::ui

YX_REGISTER_SCREEN("act_cwjz", yx::ui::CorrectionScreen);
