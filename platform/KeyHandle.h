#pragma once
// A registry handle closed at the end of a scope.

#include "RegistryStore.h"

class CKeyHandle {
public:
    explicit CKeyHandle(HKEY key = nullptr) : key(key) {}
    ~CKeyHandle()
    {
        if (key != nullptr)
            RegCloseKey(key);
    }
    CKeyHandle(const CKeyHandle&) = delete;
    CKeyHandle& operator=(const CKeyHandle&) = delete;
    HKEY* Out() { return &key; }
    HKEY Get() const { return key; }

private:
    HKEY key;
};
