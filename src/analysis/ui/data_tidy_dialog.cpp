/*
 * Runs the data tidy stage by stage behind a modal progress window. The upper bar counts stages
 * and the lower one counts the steps of the current stage. RunTidyStage moves both bars through a
 * callback. RunDataTidyWithProgress adds a confirmation and a result message, and is registered as
 * the DataTidy route.
 */
#include "analysis/ui/data_tidy_dialog.h"

#include "analysis/data_checks.h"
#include "app/session.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace yx::ui {

DataTidyDialog::DataTidyDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DataTidy"));
    setWindowTitle(QStringLiteral("数据整理"));
    setModal(true);
    auto *v = new QVBoxLayout(this);
    m_text = new QLabel(QStringLiteral("数据整理"), this);
    m_stage = new QProgressBar(this);
    m_stage->setRange(0, kTidyStages - 1);
    m_stage->setValue(0);
    m_step = new QProgressBar(this);
    m_step->setRange(0, 1);
    m_step->setValue(0);
    v->addWidget(m_text);
    v->addWidget(m_stage);
    v->addWidget(m_step);
    resize(420, 120);
}

Status DataTidyDialog::run()
{
    // The window is shown and painted once before the first stage, because the stages run
    // synchronously inside this call.
    show();
    QApplication::processEvents();
    // For example, progress(1, 5, 20) puts the stage bar at 1 and the step bar at 5 of 20.
    const auto progress = [this](int stage, int step, int steps) {
        m_stage->setValue(stage);
        m_step->setRange(0, steps);
        m_step->setValue(step);
        // Keep the window painted while the next step runs.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    Status result = yx::done();
    // A failed stage makes result false, which ends the loop; later stages do not run and that
    // failure's Status is returned.
    for (int stage = 0; stage < kTidyStages && result; ++stage) {
        progress(stage, 0, 1);
        result = RunTidyStage(AppSession::instance().ctx(), stage, progress);
    }
    hide();
    return result;
}

bool RunDataTidyWithProgress(QWidget *parent)
{
    if (!Messages::ask(parent, TidyConfirmText()))
        return false;
    DataTidyDialog dialog(parent);
    const Status s = dialog.run();
    Messages::info(parent, s ? TidyDoneText() : s.message());
    return s.ok();
}

YX_REGISTER_ROUTE("DataTidy", [](QWidget *parent, const ScreenRequest &) { return RunDataTidyWithProgress(parent); });

} // namespace yx::ui
