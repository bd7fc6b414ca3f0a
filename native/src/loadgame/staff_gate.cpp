/*
 * Decides whether a read's staff replace the stored ones. The contract report is logged first; a
 * refusal returns before the database is touched, otherwise the staff are written and then their
 * uids are marked as present. Failures become log lines and reach no caller.
 */
#include "loadgame/staff_gate.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "compat/contract.hpp"
#include "db/writers/staff.hpp"
#include "loadgame/log_target.hpp"
#include "logging/log.hpp"

namespace tessary::loadgame {

namespace {

// One failed check is enough. An inconclusive check among passed ones refuses only under strict,
// and a report without checks refuses nothing.
bool write_refused(const compat::ContractReport& report, bool strict) {
    return std::ranges::any_of(report.checks, [&](const compat::ContractCheck& check) {
        return check.verdict == compat::ContractVerdict::Failed ||
               (strict && check.verdict == compat::ContractVerdict::Inconclusive);
    });
}

} // namespace

void staff_write_gate(db::Connection& connection, const std::vector<reader::StaffRecord>& staff, bool strict,
                      std::chrono::steady_clock::time_point started, bool merged) {
    const auto report = compat::staff_contract_checks(staff);
    log::info(LOG_TARGET, "load_game: staff {}", compat::report_text(report));
    if (write_refused(report, strict)) {
        log::warn(LOG_TARGET,
                  "load_game: staff NOT written \u2014 this read's staff did not pass their checks; the "
                  "previous staff data is kept");
        return;
    }
    if (auto written = db::write_staff_all(connection, staff)) {
        auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        log::info(LOG_TARGET, "load_game: wrote {} staff (of {} read) in {}ms [scan={}]", *written,
                  staff.size(), elapsed.count(), merged ? "merged" : "separate");
    } else {
        // The write rolls back as a whole, so the staff of the previous read are still there.
        log::warn(LOG_TARGET, "load_game: staff write failed ({} staff), previous staff kept: {}",
                  staff.size(), written.error());
    }
    // Reached after a failed write as well: the marking then applies this read's uids to the
    // previous rows. Only a refusal skips it.
    std::vector<std::uint32_t> uids;
    uids.reserve(staff.size());
    for (const auto& person : staff)
        uids.push_back(person.uid);
    if (auto changed = db::mark_staff_in_save(connection, uids)) {
        // Zero changed rows is a success too and passes without a log line.
        if (*changed > 0) log::info(LOG_TARGET, "in_save: {} staff rows changed presence state", *changed);
    } else {
        log::warn(LOG_TARGET, "in_save: staff marking failed, leaving every staff row counted: {}",
                  changed.error());
    }
}

} // namespace tessary::loadgame
