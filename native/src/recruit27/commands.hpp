#pragma once

#include <string_view>
#include <vector>

#include "app/command.hpp"
#include "json/record.hpp"

// The recruitment answers of FM27 careers: the stored loan and staff answers of the current read, served
// as they are stored, and the support of their checks. This program evaluates no loan or staff answer:
// the support says so, and nothing is running that a cancel could stop.
namespace tessary::recruit27 {

// Which answers are asked for. The sweep's "transfer" is not one of them.
enum class Kind { Loan, StaffReserves, StaffYouth };

inline constexpr std::string_view ERROR_PREFIX = "recruit27.";

std::vector<app::Command> recruit_commands();

// The kind as the answers are stored: "loan", "staff_reserves", "staff_youth".
std::string_view stored_kind(Kind kind);

} // namespace tessary::recruit27

template <> struct tessary::json::Enum<tessary::recruit27::Kind> {
    using Kind = tessary::recruit27::Kind;
    static constexpr std::array variants{
        variant(Kind::Loan, "loan"),
        variant(Kind::StaffReserves, "staffReserves"),
        variant(Kind::StaffYouth, "staffYouth"),
    };
};
