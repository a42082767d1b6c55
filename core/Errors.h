#pragma once

#include <stdexcept>
#include <string>

namespace horavell {

// Every failure the program reports is an exception carrying the exact text that its error box
// shows, without the full stop that the box adds. Handlers raise; only the dispatch points of the
// window library catch.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Arithmetic that would otherwise give an infinity, a NaN or an integer out of range.
class EZeroDivide : public Error {
public:
    EZeroDivide();
};
class EInvalidOp : public Error {
public:
    EInvalidOp();
};
class EOverflow : public Error {
public:
    EOverflow();
};

// A text that is not a number of the kind that was asked for.
class EConvertError : public Error {
public:
    using Error::Error;
};

// A system resource that could not be had: a timer, the notification-area icon.
class EOutOfResources : public Error {
public:
    using Error::Error;
};

// The settings file could not be written.
class EIniFileException : public Error {
public:
    using Error::Error;
};

} // namespace horavell
