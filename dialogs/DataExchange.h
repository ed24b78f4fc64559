#pragma once
// Data exchange between a page's controls and the values they edit, in the role of MFC's DDX: a page
// lists its bindings once (DoDataExchange) and runs the list one way to load and the other to store,
// in the order listed, which is the order the values are stored in. A binding names either a variable
// or a getter and a setter of the object that keeps the value:
//
//     dx.Check(numbers, settings, &CTarvikAppSettings::GetExportNumbers, &CTarvikAppSettings::SetExportNumbers);
//     dx.Combo(level, settings, &CTarvikAppSettings::GetExportLevel, &CTarvikAppSettings::SetExportLevel);

#include <functional>
#include <string>
#include <type_traits>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class CDataExchange {
public:
    explicit CDataExchange(bool storing) : storing(storing) {}
    bool IsStoring() const { return storing; }

    // A check box and a flag.
    void Check(QCheckBox* box, bool& value) const;
    // A check box that shows the opposite of a flag ("Show Numbers" for numbers hidden).
    void CheckInverted(QCheckBox* box, bool& value) const;
    // A line edit and a text in the ANSI code page.
    void Text(QLineEdit* edit, std::string& value) const;
    // A spin box and a number.
    void Spin(QSpinBox* spin, int& value) const;
    // A combo and the stored number of its entry; a number the entries do not cover is shown as
    // shownInstead and kept (SetComboValue).
    void Combo(QComboBox* combo, int& value, int shownInstead = 0) const;
    // The same for a code kept in another integer type.
    template <class Int>
        requires(std::is_integral_v<Int> && !std::is_same_v<Int, int> && !std::is_same_v<Int, bool>)
    void Combo(QComboBox* combo, Int& value, int shownInstead = 0) const
    {
        int code = static_cast<int>(value);
        Combo(combo, code, shownInstead);
        if (storing)
            value = static_cast<Int>(code);
    }

    template <class Object, class Get, class Set>
    void Check(QCheckBox* box, Object& object, Get get, Set set) const
    {
        Through<bool>(object, get, set, [&](bool& value) { Check(box, value); });
    }
    template <class Object, class Get, class Set>
    void Text(QLineEdit* edit, Object& object, Get get, Set set) const
    {
        Through<std::string>(object, get, set, [&](std::string& value) { Text(edit, value); });
    }
    template <class Object, class Get, class Set>
    void Spin(QSpinBox* spin, Object& object, Get get, Set set) const
    {
        Through<int>(object, get, set, [&](int& value) { Spin(spin, value); });
    }
    template <class Object, class Get, class Set>
    void Combo(QComboBox* combo, Object& object, Get get, Set set, int shownInstead = 0) const
    {
        Through<int>(object, get, set, [&](int& value) { Combo(combo, value, shownInstead); });
    }

private:
    template <class Value, class Object, class Get, class Set, class Exchange>
    void Through(Object& object, Get get, Set set, Exchange exchange) const
    {
        Value value{};
        if (!storing)
            value = static_cast<Value>(std::invoke(get, object));
        exchange(value);
        if (storing)
            std::invoke(set, object, value);
    }

    bool storing;
};

// A combo bound to a stored number that the combo's entries may not cover (a value from a newer file or a
// hand-edited profile): such a value is shown as shownInstead and written back unchanged unless the user
// picks an entry. A combo with no selection gives the stored value, never -1.
void SetComboValue(QComboBox* combo, int stored, int shownInstead);
int GetComboValue(const QComboBox* combo);
