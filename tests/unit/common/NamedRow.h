#pragma once
// A row of a parameterised test's table that carries its name first. GoogleTest prints a
// failing row by that name instead of the row's bytes, and ::testing::PrintToStringParamName()
// gives each row's test that name, so a table states neither a printer nor a naming lambda.
//
//     struct ParseCase : NamedRow { QString mask; int inputs; };
//     ParseCase { "cpf", kCpf, 11 }   // the name first, then the row's own fields
//
// The printer is found through the row's base class, whatever namespace the row is in.

#include <ostream>

namespace kwz::test {

struct NamedRow {
    const char* name;
};

inline std::ostream& operator<<(std::ostream& os, const NamedRow& row)
{
    return os << row.name;
}

} // namespace kwz::test

using kwz::test::NamedRow;
