#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "club_world.hpp"
#include "db/queries/staff_query.hpp"

// Members of staff and their appointments, written straight into the staff tables of a migrated save so
// that every stored form (NULLs, short rating strings, placeholder clubs) can be laid down as it is.
namespace tessary::db::testing {

struct StaffSpec {
    std::int64_t uid = 0;
    std::string name = "";
    std::optional<std::int32_t> age = 40;
    std::optional<std::int64_t> nation;
    std::optional<std::int32_t> reputation;
    std::optional<std::int32_t> ca;
    // Raw bytes of preferred_jobs, or nothing for NULL.
    std::optional<std::vector<std::uint8_t>> preferred_jobs;
    // "column = value" pairs for anything else (attributes, licence, personality).
    std::string extra = "";
};

class StaffWorld : public ClubWorld {
public:
    void person(const StaffSpec& spec) {
        std::string columns = "uid, name, age, nation_id, reputation, ca, preferred_jobs";
        std::string values = fmt::format(
            "{}, {}, {}, {}, {}, {}, {}", spec.uid, spec.name.empty() ? "NULL" : "'" + spec.name + "'",
            sql(spec.age), sql(spec.nation), sql(spec.reputation), sql(spec.ca), blob(spec.preferred_jobs));
        exec(db(), fmt::format("INSERT INTO staff ({}) VALUES ({})", columns, values));
        if (!spec.extra.empty())
            exec(db(), fmt::format("UPDATE staff SET {} WHERE uid = {}", spec.extra, spec.uid));
    }
    void club_job(std::int64_t uid, std::int64_t club, std::int32_t job,
                  std::optional<std::int64_t> wage = 1000, std::optional<std::int64_t> expiry = 5000) {
        exec(db(),
             fmt::format("INSERT INTO staff_appointment (staff_uid, chain, job_byte, employer_id, "
                         "employer_kind, wage, expiry_packed) VALUES ({}, 'full', {}, {}, 'club', {}, {})",
                         uid, job, club, sql(wage), sql(expiry)));
    }
    void nation_job(std::int64_t uid, std::int64_t nation, std::int32_t job = 16) {
        exec(db(),
             fmt::format("INSERT INTO staff_appointment (staff_uid, chain, job_byte, employer_id, "
                         "employer_kind, wage, expiry_packed) VALUES ({}, 'nation', {}, {}, 'nation', 700, "
                         "NULL)",
                         uid, job, nation));
    }

    Result<queries::StaffPage> search(const queries::StaffFilter& filter, bool count_only = false) {
        return queries::query_staff(db(), filter, count_only);
    }
    // The uids of the page the filter gives, in order.
    std::vector<std::int64_t> uids(const queries::StaffFilter& filter) {
        auto page = search(filter);
        EXPECT_TRUE(page) << page.error();
        std::vector<std::int64_t> out;
        if (page)
            for (const auto& row : page->rows)
                out.push_back(row.uid);
        return out;
    }

    template <class T> static std::string sql(const std::optional<T>& value) {
        return value ? fmt::format("{}", *value) : "NULL";
    }
    static std::string blob(const std::optional<std::vector<std::uint8_t>>& bytes) {
        if (!bytes) return "NULL";
        std::string hex = "x'";
        for (auto byte : *bytes)
            hex += fmt::format("{:02x}", byte);
        return hex + "'";
    }
};

// Fifteen rating bytes (ordinals 0 to 14), each `fill`, with the given ordinals set apart.
inline std::vector<std::uint8_t>
ratings(std::uint8_t fill, std::vector<std::pair<std::size_t, std::uint8_t>> set, std::size_t length = 15) {
    std::vector<std::uint8_t> bytes(length, fill);
    for (auto [ordinal, value] : set)
        bytes.at(ordinal) = value;
    return bytes;
}

} // namespace tessary::db::testing
