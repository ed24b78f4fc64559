#pragma once
// The 16-byte identity the per-user configuration gives every registered outline. The value keeps the
// platform's GUID layout (a 32-bit, two 16-bit and eight 8-bit parts); its bytes in memory order are the
// little-endian forms of the three integers followed by the eight bytes, which is what ordering and the
// archive use. The text form is the registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.

#include "GuidValue.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CArchive;

// A new random (version 4) GUID; false when the system's random source fails.
bool CreateNewGuid(GUID& guid);
// The 38-character braced, upper-case text form. Always succeeds.
bool GuidToString(const GUID& guid, std::string& text);
// A braced GUID ("{" 8-4-4-4-12 hexadecimal digits "}", either case), or else a program identifier
// registered under HKEY_CURRENT_USER\Software\Classes\<text>\CLSID. False, and guid untouched, otherwise.
bool StringToGuid(std::string_view text, GUID& guid);

class CGuid {
public:
    CGuid() = default;
    CGuid(const CGuid&) = default;
    explicit CGuid(const GUID& guid) : value(guid) {}
    // Parses without the length test of SetFromString; a text that does not parse gives the zero value.
    explicit CGuid(const char* text);
    explicit CGuid(const std::string& text);
    ~CGuid() = default;

    CGuid& operator=(const CGuid& other) = default;
    CGuid& operator=(const GUID& guid);

    bool IsEqual(const GUID& guid) const;
    bool operator==(const CGuid& other) const { return IsEqual(other.value); }
    bool operator!=(const CGuid& other) const { return !IsEqual(other.value); }
    bool operator!=(const GUID& guid) const { return !IsEqual(guid); }
    // Byte-wise order of the memory form, not the order of the text form.
    bool operator<(const CGuid& other) const;
    bool operator>(const CGuid& other) const { return other < *this; }

    const GUID& GetGuid() const { return value; }
    GUID& GetGuid() { return value; }
    bool IsZero() const;

    bool Create();
    void ToString(std::string& text) const;
    std::string ToString() const;
    // Texts of 35 characters or fewer leave the value unchanged, as does a text that does not parse.
    void SetFromString(const std::string& text);
    // The 16 bytes in memory order, with no header.
    void Serialize(CArchive& ar);

private:
    GUID value;
};
