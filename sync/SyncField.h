#pragma once
// The named fields of a synchronisation record. Each field holds one attribute of an item and knows how
// to show its value, compare it with the other side's field of the same class and take over the other
// side's value; the merge works through these operations only.

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>

class CSyncField {
public:
    explicit CSyncField(int type = 0) : type(type) {}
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

    bool IsModified() const { return modified; }
    void SetModified(bool flag) { modified = flag; }
    bool IsDirty() const { return dirty; }
    void SetDirty(bool flag) { dirty = flag; }
    int GetType() const { return type; }
    void SetType(int value) { type = value; }
    bool IsQuiet() const { return quiet; }
    void SetQuiet(bool flag) { quiet = flag; }
    bool IsSettled() const { return settled; }
    void SetSettled(bool flag) { settled = flag; }

protected:
    CSyncField(const CSyncField&) = default;
    CSyncField& operator=(const CSyncField&) = default;

    bool modified = false;  // changed on its own side since the last synchronisation
    bool dirty = false;     // a value was assigned since the record was built
    int type = 0;           // type id, also the string id of its name
    bool quiet = false;     // no log lines, no conflict dialog
    bool settled = false;   // the field merge leaves it alone
};

class CSyncNumericField : public CSyncField {
public:
    explicit CSyncNumericField(int type = 0, std::int32_t initial = 0) : CSyncField(type), value(initial) {}

    std::string GetText() const override;
    std::ostream& WriteTrace(std::ostream& stream) const override;
    bool Equals(const CSyncField& other) const override;
    void CopyFrom(const CSyncField& other) override;

    void SetValue(std::int32_t v)
    {
        value = v;
        dirty = true;
    }
    void SetValue(std::uint8_t v) { SetValue(static_cast<std::int32_t>(v)); }
    std::int32_t GetValue() const { return value; }
    void SetHex(bool flag) { hex = flag; }
    bool IsHex() const { return hex; }
    void SetDecimals(int count) { decimals = count; }
    int GetDecimals() const { return decimals; }

protected:
    std::string GetNumericText() const;

    std::int32_t value = 0;
    bool hex = false;
    int decimals = 0;  // implied decimal places of the display text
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
    explicit CSyncDateField(int type = 0, double initial = 0.0) : CSyncField(type), value(initial) {}
    // From a calendar time; a zero time gives no date.
    CSyncDateField(int type, std::time_t time);

    std::string GetText() const override;
    std::ostream& WriteTrace(std::ostream& stream) const override;
    bool Equals(const CSyncField& other) const override;
    void CopyFrom(const CSyncField& other) override;

    void SetValue(double v)
    {
        value = v;
        dirty = true;
    }
    void SetTime(std::time_t time);
    double GetValue() const { return value; }
    bool IsNull() const { return value == 0.0; }

private:
    double value = 0.0;
};

class CSyncStringField : public CSyncField {
public:
    explicit CSyncStringField(int type = 0) : CSyncField(type) {}

    std::string GetText() const override;
    std::ostream& WriteTrace(std::ostream& stream) const override;
    bool Equals(const CSyncField& other) const override;
    void CopyFrom(const CSyncField& other) override;

    void SetValue(const char* text)
    {
        value = text ? text : "";
        dirty = true;
    }
    void SetValue(const std::string& text)
    {
        value = text;
        dirty = true;
    }
    void SetValue(const CSyncStringField& other) { SetValue(other.value); }
    const std::string& GetValue() const { return value; }

protected:
    std::string value;
};

// Keywords joined by '|'; the same keywords in another order are equal.
class CKeywordSetField : public CSyncStringField {
public:
    using CSyncStringField::CSyncStringField;
    std::string GetText() const override;
    std::ostream& WriteTrace(std::ostream& stream) const override;
    bool Equals(const CSyncField& other) const override;
};
