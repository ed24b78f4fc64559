#pragma once
// The named fields of a synchronisation record. Each field holds one attribute of an item and knows how
// to show its value, compare it with the other side's field of the same class and take over the other
// side's value; the merge works through these operations only.

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>

class CSyncField {
public:
    explicit CSyncField(int type = 0) : type(static_cast<std::uint16_t>(type)) {}
    virtual ~CSyncField() = default;

    // The value as display text.
    virtual std::string GetText() const = 0;
    virtual std::ostream& WriteTrace(std::ostream& stream) const = 0;
    // other is the same field of the other side's record (same class and type).
    virtual bool Equals(const CSyncField& other) const = 0;
    virtual void CopyFrom(const CSyncField& other) = 0;

    // The long name of the field from the string table ("short;long").
    std::string GetName() const;
    // Takes the other field's value and all of its flags and type.
    void Assign(const CSyncField& other);

    bool IsModified() const { return modified != 0; }
    void SetModified(bool flag) { modified = flag ? 1 : 0; }
    bool IsDirty() const { return dirty != 0; }
    void SetDirty(bool flag) { dirty = flag ? 1 : 0; }
    int GetType() const { return type; }
    void SetType(int value) { type = static_cast<std::uint16_t>(value); }
    bool IsQuiet() const { return quiet != 0; }
    void SetQuiet(bool flag) { quiet = flag ? 1 : 0; }
    bool IsSettled() const { return settled != 0; }
    void SetSettled(bool flag) { settled = flag ? 1 : 0; }

protected:
    CSyncField(const CSyncField&) = default;
    CSyncField& operator=(const CSyncField&) = default;

    // Packed into twelve bytes with the pointer to the class, so that a numeric field's value fills the
    // rest of sixteen: a record holds thirty-two fields and a merge a record per item of both outlines.
    std::uint16_t type = 0;      // type id, also the string id of its name
    std::uint8_t modified : 1 = 0;  // changed on its own side since the last synchronisation
    std::uint8_t dirty : 1 = 0;    // a value was assigned since the record was built
    std::uint8_t quiet : 1 = 0;    // no log lines, no conflict dialog
    std::uint8_t settled : 1 = 0;  // the field merge leaves it alone
    std::uint8_t hex : 1 = 0;      // numeric fields: shown as 0x and eight hex digits
    // What SameValue compares, for the classes whose Equals compares their plain values.
    enum Kind : std::uint8_t { otherKind, numberKind, dateKind, textKind };
    std::uint8_t kind : 3 = otherKind;
    std::int8_t decimals = 0;    // numeric fields: implied decimal places of the display text

public:
    // Equals for a field known to be of this field's own class (the same field of another record of
    // the same class), without a virtual call for the common classes: a merge compares every field of
    // every record. Defined below the classes.
    bool SameValue(const CSyncField& other) const;
};

class CSyncNumericField : public CSyncField {
public:
    explicit CSyncNumericField(int type = 0, std::int32_t initial = 0) : CSyncField(type), value(initial)
    {
        kind = numberKind;
    }

    std::string GetText() const override;
    std::ostream& WriteTrace(std::ostream& stream) const override;
    bool Equals(const CSyncField& other) const override;
    void CopyFrom(const CSyncField& other) override;

    void SetValue(std::int32_t v)
    {
        value = v;
        dirty = 1;
    }
    void SetValue(std::uint8_t v) { SetValue(static_cast<std::int32_t>(v)); }
    // The value a record is built with: not an assignment, so the field stays as clean as it was.
    void LoadValue(std::int32_t v) { value = v; }
    std::int32_t GetValue() const { return value; }
    void SetHex(bool flag) { hex = flag ? 1 : 0; }
    bool IsHex() const { return hex != 0; }
    void SetDecimals(int count) { decimals = static_cast<std::int8_t>(std::clamp(count, 0, 127)); }
    int GetDecimals() const { return decimals; }

protected:
    std::string GetNumericText() const;

    std::int32_t value = 0;
};

class CSyncPercentageField : public CSyncNumericField {
public:
    using CSyncNumericField::CSyncNumericField;
    std::string GetText() const override;
    std::ostream& WriteTrace(std::ostream& stream) const override;
};

// The item type in the low seven bits and the next-action-parent mark in bit 7.
class CTaskTypeField : public CSyncNumericField {
public:
    using CSyncNumericField::CSyncNumericField;
    std::string GetText() const override;
    std::ostream& WriteTrace(std::ostream& stream) const override;
    int GetItemType() const { return value & 0x7F; }
    bool IsNextActionParent() const { return (value & 0x80) != 0; }
};

class CSyncDateField : public CSyncField {
public:
    explicit CSyncDateField(int type = 0, double initial = 0.0) : CSyncField(type), value(initial) { kind = dateKind; }
    // From a calendar time; a zero time gives no date.
    CSyncDateField(int type, std::time_t time);

    std::string GetText() const override;
    std::ostream& WriteTrace(std::ostream& stream) const override;
    bool Equals(const CSyncField& other) const override;
    void CopyFrom(const CSyncField& other) override;

    void SetValue(double v)
    {
        value = v;
        dirty = 1;
    }
    void SetTime(std::time_t time);
    void LoadValue(double v) { value = v; }
    double GetValue() const { return value; }
    bool IsNull() const { return value == 0.0; }

private:
    double value = 0.0;
};

class CSyncStringField : public CSyncField {
public:
    explicit CSyncStringField(int type = 0) : CSyncField(type) { kind = textKind; }

    std::string GetText() const override;
    std::ostream& WriteTrace(std::ostream& stream) const override;
    bool Equals(const CSyncField& other) const override;
    void CopyFrom(const CSyncField& other) override;

    void SetValue(const char* text)
    {
        AssignText(text ? std::string(text) : std::string());
        dirty = 1;
    }
    void SetValue(const std::string& text)
    {
        AssignText(text);
        dirty = 1;
    }
    void SetValue(const CSyncStringField& other) { SetValue(other.GetValue()); }
    // The value a record is built with, read where it is instead of copied: text must stay alive (as
    // an item's own text does while its table's records live) until the field is destroyed or assigned.
    // Not an assignment, so the field stays as clean as it was.
    void BorrowValue(const std::string& text) { current = &text; }
    const std::string& GetValue() const { return *current; }

private:
    // A text of its own only once one is assigned: a merge holds a record of four texts per item of
    // both outlines, and most of them keep the item's.
    void AssignText(const std::string& text)
    {
        if (own)
            *own = text;
        else
            own = std::make_unique<std::string>(text);
        current = own.get();
    }

    static inline const std::string noText{};
    const std::string* current = &noText;
    std::unique_ptr<std::string> own;
};

// Keywords joined by '|'; the same keywords in another order are equal.
class CKeywordSetField : public CSyncStringField {
public:
    explicit CKeywordSetField(int type = 0) : CSyncStringField(type) { kind = otherKind; }
    std::string GetText() const override;
    std::ostream& WriteTrace(std::ostream& stream) const override;
    bool Equals(const CSyncField& other) const override;
};

inline bool CSyncField::SameValue(const CSyncField& other) const
{
    switch (kind) {
    case numberKind:
        return static_cast<const CSyncNumericField&>(*this).GetValue() ==
               static_cast<const CSyncNumericField&>(other).GetValue();
    case dateKind:
        return static_cast<const CSyncDateField&>(*this).GetValue() == static_cast<const CSyncDateField&>(other).GetValue();
    case textKind:
        return static_cast<const CSyncStringField&>(*this).GetValue() ==
               static_cast<const CSyncStringField&>(other).GetValue();
    default:
        return Equals(other);
    }
}
