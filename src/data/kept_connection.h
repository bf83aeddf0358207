#pragma once
// Readings that run behind a screen (the business overview) on threads
// that keep their own connections to the books from one reading to the next:
// a new connection costs a reading up to a hundred milliseconds on a
// server (and tens on the embedded file) before its first row. Nothing but
// the connection is kept: every reading asks the database afresh.
#include "data/database.h"

#include <functional>

class QObject;

namespace yx {

// Runs work on the reading thread with its connection to address (opened
// at the first reading, opened anew when the address differs or the books
// were replaced since: another file under the same name, or a schema of
// the same name made anew) and returns at once. The function work returns
// is called on receiver's thread, unless receiver is gone by then. When
// the books cannot be opened, work gets nullptr and the reason. There are
// kKeptLanes such threads, each with its connection, so that the parts of
// one reading can run at once; on one lane readings run one after the
// other in the order they were started.
constexpr int kKeptLanes = 2;
void StartKeptReading(QObject *receiver, const DbAddress &address, const QString &homeDir,
                      std::function<std::function<void()>(Database *db, const QString &error)> work, int lane = 0);

// Closes the kept connections and waits for readings under way (before the
// books are replaced: an open connection to the file keeps its log).
void CloseKeptConnection();

} // namespace yx
