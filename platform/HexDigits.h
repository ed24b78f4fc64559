#pragma once
// Hexadecimal digits, the one copy.

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The lower-case hexadecimal digit of the low four bits of value.
constexpr char LowerHexDigit(unsigned value)
{
    return "0123456789abcdef"[value & 0xF];
}
