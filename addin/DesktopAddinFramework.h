/*
 * Declares the binary contract between the add-in and Palm Desktop. From the host application the
 * add-in obtains the services object, the date book and the To Do list, and from the latter two
 * the selected record and its texts. Objects are handed over as plain IDispatch pointers, so the
 * add-in queries each for its interface by the ids below before calling it. The add-in manager and
 * its entries stand apart from this path and serve registration.
 */
#pragma once
// The Palm Desktop add-in framework as the add-in knows it: the two interfaces an add-in implements
// (declared again in the add-in's own type library) and the host's objects it calls. The host's objects
// are known only by interface id and method slot, so each is declared with its slots in order; slots
// the add-in never calls are placeholders that answer E_NOTIMPL. Every interface here is dual: slot 7
// is its first own method.

#include "Com.h"

#include <cstdint>

// The ids are tied to the classes below only where QueryAs and GetInterface are written. A wrong
// pair compiles, and the calls then go through the wrong table of methods.
inline constexpr IID IID_IDesktopAddin{0x5B5B8648, 0x42E9, 0x11D4, {0x80, 0xF2, 0x00, 0xC0, 0x4F, 0xA0, 0x37, 0x55}};
inline constexpr IID IID_IDesktopCommand{
    0x5BC6D01A, 0x42E9, 0x11D4, {0x80, 0xF2, 0x00, 0xC0, 0x4F, 0xA0, 0x37, 0x55}};
inline constexpr IID IID_IDesktopHostApplication{
    0x5C42CA62, 0x42E9, 0x11D4, {0x80, 0xF2, 0x00, 0xC0, 0x4F, 0xA0, 0x37, 0x55}};
inline constexpr IID IID_IDesktopAddinServices{
    0x5BFDA630, 0x42E9, 0x11D4, {0x80, 0xF2, 0x00, 0xC0, 0x4F, 0xA0, 0x37, 0x55}};
inline constexpr IID IID_IDesktopDateBook{
    0xDBB9E436, 0x4F89, 0x11D4, {0x81, 0x01, 0x00, 0xC0, 0x4F, 0xA0, 0x37, 0x55}};
inline constexpr IID IID_IDesktopDateBookEvent{
    0xDD991CE0, 0x4F89, 0x11D4, {0x81, 0x01, 0x00, 0xC0, 0x4F, 0xA0, 0x37, 0x55}};
inline constexpr IID IID_IDesktopToDoList{
    0xAFD681C0, 0x6F29, 0x11D4, {0x81, 0x1E, 0x00, 0xC0, 0x4F, 0xA0, 0x37, 0x55}};
inline constexpr IID IID_IDesktopToDoSelection{
    0xB25577F8, 0x6F29, 0x11D4, {0x81, 0x1E, 0x00, 0xC0, 0x4F, 0xA0, 0x37, 0x55}};
inline constexpr IID IID_IDesktopToDoRecord{
    0xB21EA1E2, 0x6F29, 0x11D4, {0x81, 0x1E, 0x00, 0xC0, 0x4F, 0xA0, 0x37, 0x55}};
// The one class here that the add-in creates itself, through CoCreateInstance; the other host
// objects are reached from a pointer it was given.
inline constexpr CLSID CLSID_DesktopAddinManager{
    0xBE44897A, 0xEB38, 0x11D5, {0x82, 0x3F, 0x00, 0xC0, 0x4F, 0xA0, 0x37, 0x55}};
inline constexpr IID IID_IDesktopAddinManager{
    0xBE448979, 0xEB38, 0x11D5, {0x82, 0x3F, 0x00, 0xC0, 0x4F, 0xA0, 0x37, 0x55}};
inline constexpr IID IID_IDesktopAddinEntry{
    0x5DBF9006, 0xEE9F, 0x11D5, {0x82, 0x41, 0x00, 0xC0, 0x4F, 0xA0, 0x37, 0x55}};

// Four-character codes of the host's views, as the host returns them.
constexpr std::uint32_t kViewDateBook = 0x50446174;     // 'PDat'
// A second code for the same view: RunCommand accepts either one and then reads the date book in
// the same way.
constexpr std::uint32_t kViewDateBookAlt = 0x64617465;  // 'date'
constexpr std::uint32_t kViewToDo = 0x50546F64;         // 'PTod'
// Treated like kViewToDo. A code outside these four leads to the message about an unsupported
// view.
constexpr std::uint32_t kViewToDoAlt = 0x746F646F;      // 'todo'

// ---- implemented by the add-in ----
class IDesktopAddin : public IDispatch {
public:
    // The host may call through the table or through Invoke, which leads to the same methods. The
    // order of the declarations therefore counts here as much as in the host's interfaces.
    virtual HRESULT OnInitialize(IDispatch* pUnk, std::int32_t dwCookie, std::int32_t dwDesktopVersion,
                                 std::int32_t lParam, std::int32_t* pbSuccess) = 0;
    virtual HRESULT OnUninitialize() = 0;
    virtual HRESULT GetFrameworkVersion(std::int32_t* plVersion) = 0;
    virtual HRESULT ShowAboutBox(std::int32_t hWndParent) = 0;
    virtual HRESULT ShowProperties(std::int32_t hWndParent) = 0;

protected:
    // Protected and not virtual: nobody can delete an object through this interface, since its
    // life ends by Release, and no destructor takes up a slot in the table.
    ~IDesktopAddin() = default;
};

class IDesktopCommand : public IDispatch {
public:
    // It gets no arguments, so the command has to ask the host for the view and the selection
    // itself.
    virtual HRESULT OnCommand() = 0;

protected:
    ~IDesktopCommand() = default;
};

// ---- the host's objects ----
class IDesktopHostApplication : public IDispatch {
public:
    // Slots count from 0: IUnknown takes 0 to 2 and IDispatch 3 to 6, which makes this one 7.
    virtual HRESULT GetAddinServices(IDispatch** services) = 0;  // 7
    // Deleting or moving a placeholder shifts all methods after it: without this one GetDateBook
    // would land in slot 10 and the add-in would call the wrong method. To use such a slot,
    // replace its placeholder on the spot with the real signature.
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT Reserved10() { return E_NOTIMPL; }
    virtual HRESULT GetDateBook(IDispatch** dateBook) = 0;  // 11
    virtual HRESULT Reserved12() { return E_NOTIMPL; }
    virtual HRESULT GetToDoList(IDispatch** toDo) = 0;            // 13
    // The window becomes the owner of the command's message boxes.
    virtual HRESULT GetMainWindow(OLE_HANDLE* window) = 0;        // 14
    virtual HRESULT GetCurrentView(std::uint32_t* viewCode) = 0;  // 15

protected:
    ~IDesktopHostApplication() = default;
};

class IDesktopAddinServices : public IDispatch {
public:
    // The cookie is the one the host passed to OnInitialize. The id written to commandId is needed
    // for AddCommandMenuItem, so this call comes first.
    virtual HRESULT AddCommand(std::int32_t cookie, const BSTR& name, IDispatch* command,
                               std::int32_t* commandId) = 0;  // 7
    // The module and bitmapId together name a bitmap resource, which the add-in adds to the module
    // before it calls this.
    virtual HRESULT AddCommandMenuItem(std::int32_t commandId, HINSTANCE module, std::int32_t bitmapId,
                                       const BSTR& menuText, std::int32_t flags) = 0;  // 8

protected:
    ~IDesktopAddinServices() = default;
};

class IDesktopDateBook : public IDispatch {
public:
    // Six placeholders, 7 to 12, bring GetSelectedEvent to slot 13.
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT Reserved10() { return E_NOTIMPL; }
    virtual HRESULT Reserved11() { return E_NOTIMPL; }
    virtual HRESULT Reserved12() { return E_NOTIMPL; }
    // Null when no event is selected.
    virtual HRESULT GetSelectedEvent(IDispatch** event) = 0;  // 13

protected:
    ~IDesktopDateBook() = default;
};

class IDesktopDateBookEvent : public IDispatch {
public:
    // Thirteen placeholders, 7 to 19, bring GetDescription to slot 20.
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT Reserved10() { return E_NOTIMPL; }
    virtual HRESULT Reserved11() { return E_NOTIMPL; }
    virtual HRESULT Reserved12() { return E_NOTIMPL; }
    virtual HRESULT Reserved13() { return E_NOTIMPL; }
    virtual HRESULT Reserved14() { return E_NOTIMPL; }
    virtual HRESULT Reserved15() { return E_NOTIMPL; }
    virtual HRESULT Reserved16() { return E_NOTIMPL; }
    virtual HRESULT Reserved17() { return E_NOTIMPL; }
    virtual HRESULT Reserved18() { return E_NOTIMPL; }
    virtual HRESULT Reserved19() { return E_NOTIMPL; }
    virtual HRESULT GetDescription(BSTR* text) = 0;  // 20
    // A single unused slot lies between the two texts and keeps GetNote at 22.
    virtual HRESULT Reserved21() { return E_NOTIMPL; }
    virtual HRESULT GetNote(BSTR* text) = 0;  // 22

protected:
    ~IDesktopDateBookEvent() = default;
};

class IDesktopToDoList : public IDispatch {
public:
    // Four placeholders, 7 to 10, bring GetSelection to slot 11.
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT Reserved10() { return E_NOTIMPL; }
    virtual HRESULT GetSelection(IDispatch** selection) = 0;  // 11

protected:
    ~IDesktopToDoList() = default;
};

class IDesktopToDoSelection : public IDispatch {
public:
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    // RunCommand asks for the count first and calls GetItem only when it is above 0.
    virtual HRESULT GetCount(std::int32_t* count) = 0;                   // 9
    virtual HRESULT GetItem(std::int32_t index, IDispatch** record) = 0;  // 10

protected:
    ~IDesktopToDoSelection() = default;
};

class IDesktopToDoRecord : public IDispatch {
public:
    // An event offers the same two texts in slots 20 and 22, a To Do in 10 and 20. Despite equal
    // names the interfaces cannot stand in for each other, which is why the command has two search
    // methods.
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT GetDescription(BSTR* text) = 0;  // 10
    // Nine placeholders, 11 to 19, separate the two texts.
    virtual HRESULT Reserved11() { return E_NOTIMPL; }
    virtual HRESULT Reserved12() { return E_NOTIMPL; }
    virtual HRESULT Reserved13() { return E_NOTIMPL; }
    virtual HRESULT Reserved14() { return E_NOTIMPL; }
    virtual HRESULT Reserved15() { return E_NOTIMPL; }
    virtual HRESULT Reserved16() { return E_NOTIMPL; }
    virtual HRESULT Reserved17() { return E_NOTIMPL; }
    virtual HRESULT Reserved18() { return E_NOTIMPL; }
    virtual HRESULT Reserved19() { return E_NOTIMPL; }
    virtual HRESULT GetNote(BSTR* text) = 0;  // 20

protected:
    ~IDesktopToDoRecord() = default;
};

class IDesktopAddinEntry : public IDispatch {
public:
    // Ten placeholders, 7 to 16, bring Remove to slot 17.
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT Reserved10() { return E_NOTIMPL; }
    virtual HRESULT Reserved11() { return E_NOTIMPL; }
    virtual HRESULT Reserved12() { return E_NOTIMPL; }
    virtual HRESULT Reserved13() { return E_NOTIMPL; }
    virtual HRESULT Reserved14() { return E_NOTIMPL; }
    virtual HRESULT Reserved15() { return E_NOTIMPL; }
    virtual HRESULT Reserved16() { return E_NOTIMPL; }
    // Called on the entry that FindAddin returned, both when unregistering and before a new entry
    // is added.
    virtual HRESULT Remove() = 0;  // 17

protected:
    ~IDesktopAddinEntry() = default;
};

class IDesktopAddinManager : public IDispatch {
public:
    // Ten placeholders, 7 to 16, bring AddAddin to slot 17.
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT Reserved10() { return E_NOTIMPL; }
    virtual HRESULT Reserved11() { return E_NOTIMPL; }
    virtual HRESULT Reserved12() { return E_NOTIMPL; }
    virtual HRESULT Reserved13() { return E_NOTIMPL; }
    virtual HRESULT Reserved14() { return E_NOTIMPL; }
    virtual HRESULT Reserved15() { return E_NOTIMPL; }
    virtual HRESULT Reserved16() { return E_NOTIMPL; }
    // The new entry comes back with a reference that the caller has to release; registration holds
    // it in a CComPtr and makes no further use of it.
    virtual HRESULT AddAddin(const BSTR& clsid, const BSTR& name, IDispatch** entry) = 0;  // 17
    // Keeps FindAddin at 19.
    virtual HRESULT Reserved18() { return E_NOTIMPL; }
    // Null when the class has no entry.
    virtual HRESULT FindAddin(const BSTR& clsid, IDispatch** entry) = 0;  // 19

protected:
    ~IDesktopAddinManager() = default;
};
