#pragma once
// Errors as values: a function that can fail returns the reason, never throws.

#include <QString>
#include <optional>
#include <utility>
#include <variant>

// Why something could not be done, in words the user can read, and its kind for a
// caller that decides by it.
struct Error {
    enum Code {
        Ok,           // no error: what a result without one reports
        Failed,       // any other reason; the message tells it
        CannotOpen,   // the system's reason is in the message
        TooShort,     // shorter than any record it could hold, or the read failed
        NotProfile,   // no profile signature
        BadVersion,   // a version that is not read
        NotANumber,   // a text that had to be a whole number
        TooManyRows,  // a list longer than its place
    };
    QString message;
    Code code = Failed;
    QString field = {};  // where it is, when a field is to blame: its control's name ("EdYear")
};

// A value or the reason there is none.
template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error e) : v_(std::move(e)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T& operator*() { return value(); }
    T* operator->() { return &value(); }
    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};
