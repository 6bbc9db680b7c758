// The message of the error an operation throws, for tests that pin exact messages.
#pragma once

#include <exception>
#include <functional>
#include <string>

// The what() of the `Error` that `operation` throws, or "no error" when it returns normally.
template <typename Error>
std::string thrownMessage(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

// Whatever `operation` throws, for tests that hand an error on as it was thrown; null when it
// returns normally.
template <typename Operation>
std::exception_ptr thrownBy(Operation operation)
{
    try {
        operation();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
