// Lets GoogleTest show layouts and workspace records as their JSON in failure messages. Every test
// source of a program that compares these records includes it, so that all of them print alike.
#pragma once

#include "app/model/roll_workspace_file.h"

#include <exception>
#include <ostream>

namespace vaskel {

template <typename Record>
void printRecordJson(const Record& record, std::ostream* out)
{
    try {
        *out << record.toJson().dump();
    } catch (const std::exception& error) {
        *out << "(not writable: " << error.what() << ")";
    }
}

inline void PrintTo(const RollLayout& layout, std::ostream* out)
{
    printRecordJson(layout, out);
}

inline void PrintTo(const RollWorkspaceFile& record, std::ostream* out)
{
    printRecordJson(record, out);
}

} // namespace vaskel
