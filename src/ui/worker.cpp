#include "ui/worker.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QThread>

namespace yx::ui {

Status RunOnWorker(const std::function<Status()> &work)
{
    Status result = Status::refused(QStringLiteral("后台任务没有完成!"));
    std::unique_ptr<QThread> thread(QThread::create([&] { result = work(); }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // The loop may return early when the program is ending; the result is
    // still only read once the work is over.
    if (!thread->isFinished())
        loop.exec();
    // Work that waits for this thread to answer a call (an SMS run writes
    // each accepted message here) is still served if the loop ended early.
    while (!thread->wait(QDeadlineTimer(20)))
        QCoreApplication::processEvents();
    return result;
}

void StartInBackground(QObject *receiver, std::function<std::function<void()>()> work)
{
    QPointer<QObject> target(receiver);
    QThread *thread = QThread::create([target, work = std::move(work)] {
        std::function<void()> deliver = work();
        // Posted to the application, which outlives the receiver: whether
        // the receiver still exists is asked on its own thread.
        QMetaObject::invokeMethod(qApp, [target, deliver = std::move(deliver)] {
            if (target)
                deliver();
        }, Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Painted before the work starts, not after.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

std::function<void(qint64, qint64)> ProgressTo(QProgressBar *bar)
{
    QPointer<QProgressBar> target(bar);
    return [target](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(target.data(), [target, done, total] {
            if (!target)
                return;
            // The bar counts in thousandths so that large files fit an int.
            if (total <= 0) {
                target->setRange(0, 0);
            } else {
                target->setRange(0, 1000);
                target->setValue(int(done * 1000 / total));
            }
        }, Qt::QueuedConnection);
    };
}

} // namespace yx::ui
