#pragma once
// "自动抄表": the electricity meters of the batch reading's work list read
// over the meter bus. The figures fill the work list's electricity column
// (df); a meter that gave none keeps no figure and its row carries the
// reason (cbjg), which "审核并计算费用" reports instead of making a bill
// until the figure is typed in. No bill is ever made here.
//
// The three steps keep the bus off the window's connection: the targets
// and the results are read and written on the caller's connection, the bus
// work needs none and runs on a worker thread.
//
//   auto targets = PreparePoll(ctx, 202403, link);            // work list rows with a meter
//   auto outcomes = PollElectricityMeters(link, targets.value(), progress, &stop);   // on a worker
//   ApplyPollOutcomes(ctx, outcomes.value());
// or all three at once: PollMonthReadings(ctx, 202403, link).
#include "common/result.h"
#include "data/context.h"
#include "meters/meter_bus.h"

#include <atomic>
#include <functional>
#include <optional>

namespace yx {

// A work list row whose let house has an electricity meter address.
struct MeterPollTarget {
    int xh = 0;                 // the row of the work list
    QString house;              // house number
    QString address;            // the meter's 12 digits
    double previous = 0;        // last month's figure (ydl)
};

struct MeterPollOutcome {
    int xh = 0;
    QString house;
    QString address;
    std::optional<double> kwh;  // the figure, two decimals as typed figures are
    QString error;              // why there is none
};

// The rows of the work list to read, in its order.
QList<MeterPollTarget> ElectricityPollTargets(Context &ctx);

// Reads the meters one after the other. Refused when the link cannot be
// opened (nothing read then). A meter that does not answer, answers
// garbled or for another address, reports an error, or whose figure is
// below last month's, gets its reason; when the link is lost, this and
// every later meter get the link's. After a stop the meters not yet read
// get "已停止，未抄". progress(done, total) after each meter.
Result<QList<MeterPollOutcome>> PollElectricityMeters(const MeterLinkSettings &link, const QList<MeterPollTarget> &targets,
                                                      const std::function<void(int, int)> &progress = {},
                                                      const std::atomic_bool *stop = nullptr);

// Writes the figures and reasons into the work list in one operation.
Status ApplyPollOutcomes(Context &ctx, const QList<MeterPollOutcome> &outcomes);

// The link checked, the work list of the month (listed anew unless it
// already holds that month's rows) and its rows to read; refused with
// NoMetersToPollText() when no row has a meter.
Result<QList<MeterPollTarget>> PreparePoll(Context &ctx, int billingMonth, const MeterLinkSettings &link);

// PreparePoll, PollElectricityMeters and ApplyPollOutcomes in a row.
Result<QList<MeterPollOutcome>> PollMonthReadings(Context &ctx, int billingMonth, const MeterLinkSettings &link,
                                                  const std::function<void(int, int)> &progress = {},
                                                  const std::atomic_bool *stop = nullptr);

QString NoMetersToPollText();

// Whether the work list holds rows, all of that month.
bool WorkListIsOfMonth(Context &ctx, int billingMonth);

// A figure typed for a row the bus could not read (or to correct one):
// sets the electricity reading of the work row and clears its reason.
Status SetWorkRowElectricity(Context &ctx, int xh, const QString &typed);

// "读取表号": the address of the only meter on the bus.
Result<QString> ReadSingleMeterAddress(const MeterLinkSettings &link, const std::atomic_bool *stop = nullptr);

} // namespace yx
