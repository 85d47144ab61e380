// The rows of the driver table that speak one protocol, for the suites written once per protocol and
// instantiated for every row that speaks it:
//
//   INSTANTIATE_TEST_SUITE_P(Rows, NerineWindow, ::testing::ValuesIn(RowsOf(Protocol::NerineWindow)), RowName);
//
// A real-window program runs one driver under its window class's lock: the build names that driver
// in PLAYER_TEST_DRIVER, and ThisDriver() is its row.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver_table.h"

inline std::vector<DriverInfo> RowsOf(Protocol protocol) {
    std::vector<DriverInfo> rows;
    for (const DriverInfo& d : kDrivers)
        if (d.protocol == protocol) rows.push_back(d);
    return rows;
}

// The rows that find their player by a window: every protocol but the media session's, whose suites
// are its own.
inline std::vector<DriverInfo> WindowRows() {
    std::vector<DriverInfo> rows;
    for (const DriverInfo& d : kDrivers)
        if (d.protocol != Protocol::MediaSession) rows.push_back(d);
    return rows;
}

// Names an instance after its driver, and shows a row as its name, which the test output would
// otherwise show as bytes.
inline std::string RowName(const ::testing::TestParamInfo<DriverInfo>& info) {
    return info.param.name;
}
inline void PrintTo(const DriverInfo& row, std::ostream* out) {
    *out << row.name;
}

#ifdef PLAYER_TEST_DRIVER
inline constexpr const DriverInfo& ThisDriver() {
    return DriverRow(PLAYER_TEST_DRIVER);
}
#endif
