#pragma once
// Sets a variable for the length of a scope and gives it back the value it had, however the scope is
// left (an exception included). The libraries without Qt have no QScopedValueRollback.

#include <utility>

template <typename T>
class CValueRollback {
public:
    CValueRollback(T& variable, T value) : variable(variable), saved(variable) { variable = std::move(value); }
    ~CValueRollback() { variable = saved; }
    CValueRollback(const CValueRollback&) = delete;
    CValueRollback& operator=(const CValueRollback&) = delete;

private:
    T& variable;
    const T saved;
};
