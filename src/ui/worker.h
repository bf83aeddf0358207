#pragma once
// Long work (backups, imports, the tidy) runs on a worker thread while the
// window stays responsive and shows its progress.
#include "common/result.h"

#include <functional>

class QObject;
class QProgressBar;

namespace yx::ui {

// Runs work on a worker thread and waits for it without freezing the
// windows; returns its result.
Status RunOnWorker(const std::function<Status()> &work);

// Runs work on a worker thread and returns at once: done gets its result
// on the user-interface thread, unless receiver is gone by then. For reads
// that may follow what the window already shows (the totals of a long
// list); work must not touch the window's connection.
void StartInBackground(QObject *receiver, std::function<std::function<void()>()> work);
template <typename T>
void RunInBackground(QObject *receiver, std::function<T()> work, std::function<void(const T &)> done)
{
    StartInBackground(receiver, [work = std::move(work), done = std::move(done)]() -> std::function<void()> {
        return [value = work(), done] { done(value); };
    });
}

// The wait cursor for work of a second or less on the window's own
// connection (a query whose rows the screen then reads): shown at once, taken
// back when the scope ends.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// A progress callback, safe to call from the worker, that moves bar (busy
// indicator while total is 0).
std::function<void(qint64 done, qint64 total)> ProgressTo(QProgressBar *bar);

} // namespace yx::ui
