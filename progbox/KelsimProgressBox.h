#pragma once
// KelProgBox, the HotSync progress box server: HotSync conduits create TKelsimProgressBox by its program
// id, start the box for a product, set its texts, drive its bar and end it. All objects of a process
// work on one shared form, which belongs to the process rather than to an object: it exists from
// OnStart to OnEnd, and the setters do nothing (and succeed) while there is none.
//
// Calls must arrive on the thread of the process's QApplication, which runs the message loop that paints
// the form (the apartment of the object); a call from another thread gets RPC_E_WRONG_THREAD.

#include "Com.h"

#include <cstdint>

inline constexpr CLSID CLSID_KelsimProgressBox{
    0xF9734DD0, 0x2CCD, 0x494E, {0x8B, 0xC6, 0xAA, 0xF7, 0x80, 0xAB, 0x26, 0x0C}};
inline constexpr IID IID_IKelsimProgressBox{
    0xBA7B24DB, 0xC7B4, 0x4CAA, {0x8B, 0x11, 0x56, 0xAB, 0x66, 0xFD, 0x33, 0x76}};
constexpr const char* kProgressBoxProgId = "KelProgBox.KelsimProgressBox";

// Dispatch ids of IKelsimProgressBox (not in slot order).
enum : DISPID {
    DISPID_OnStartPage = 1,
    DISPID_OnEndPage = 2,
    DISPID_SecondaryLabel = 3,
    DISPID_PrimaryText = 4,
    DISPID_SecondaryText = 5,
    DISPID_Visible = 6,
    DISPID_PrimaryLabel = 7,
    DISPID_ResetProgressBar = 8,
    DISPID_ProgressPosition = 9,
    DISPID_AllowCancel = 10,
    DISPID_TitleBarText = 11,
    DISPID_HeaderText = 12,
    DISPID_SetPredefinedProduct = 13,
    DISPID_ShowExtraText = 14,
    DISPID_ShowPercentCompletionText = 15,
    DISPID_ExtraText = 16,
    DISPID_ShowProgressBar = 17,
    DISPID_EnableProgressBar = 18,
    DISPID_IconIndex = 19,
    DISPID_OnStart = 20,
    DISPID_OnEnd = 21,
};

// The dual interface, methods in slot order; "put_" methods set a property. A VARIANT_BOOL counts as
// true when it is non-zero.
class IKelsimProgressBox : public IDispatch {
public:
    virtual HRESULT OnStartPage(IUnknown* AScriptingContext) = 0;
    virtual HRESULT OnEndPage() = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL value) = 0;
    virtual HRESULT put_PrimaryLabel(const BSTR& value) = 0;
    virtual HRESULT put_SecondaryLabel(const BSTR& value) = 0;
    virtual HRESULT put_PrimaryText(const BSTR& value) = 0;
    virtual HRESULT put_SecondaryText(const BSTR& value) = 0;
    virtual HRESULT ResetProgressBar(std::int32_t MaxPosition) = 0;
    virtual HRESULT put_ProgressPosition(std::int32_t value) = 0;
    virtual HRESULT put_AllowCancel(VARIANT_BOOL value) = 0;
    virtual HRESULT put_TitleBarText(const BSTR& value) = 0;
    virtual HRESULT put_HeaderText(const BSTR& value) = 0;
    virtual HRESULT SetPredefinedProduct(std::int32_t ProdID) = 0;
    virtual HRESULT put_ShowExtraText(VARIANT_BOOL value) = 0;
    virtual HRESULT put_ExtraText(const BSTR& value) = 0;
    virtual HRESULT put_ShowPercentCompletionText(VARIANT_BOOL value) = 0;
    virtual HRESULT put_ShowProgressBar(VARIANT_BOOL value) = 0;
    virtual HRESULT put_EnableProgressBar(VARIANT_BOOL value) = 0;
    virtual HRESULT put_IconIndex(std::int32_t value) = 0;
    virtual HRESULT OnStart(std::int32_t ProdID) = 0;
    virtual HRESULT OnEnd() = 0;

protected:
    ~IKelsimProgressBox() = default;
};

class TProgressBox;

class TKelsimProgressBox final : public IKelsimProgressBox, public CComObjectRoot {
public:
    explicit TKelsimProgressBox(IUnknown* outer);
    static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object);

    HRESULT QueryInterface(REFIID iid, void** object) override { return ExternalQueryInterface(iid, object); }
    ULONG AddRef() override { return ExternalAddRef(); }
    ULONG Release() override { return ExternalRelease(); }

    HRESULT GetTypeInfoCount(unsigned* count) override;
    HRESULT GetTypeInfo(unsigned index, LCID lcid, void** typeInfo) override;
    HRESULT GetIDsOfNames(REFIID iid, const BSTR* names, unsigned count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, unsigned* argError) override;

    HRESULT OnStartPage(IUnknown* AScriptingContext) override;
    HRESULT OnEndPage() override;
    HRESULT put_Visible(VARIANT_BOOL value) override;
    HRESULT put_PrimaryLabel(const BSTR& value) override;
    HRESULT put_SecondaryLabel(const BSTR& value) override;
    HRESULT put_PrimaryText(const BSTR& value) override;
    HRESULT put_SecondaryText(const BSTR& value) override;
    HRESULT ResetProgressBar(std::int32_t MaxPosition) override;
    HRESULT put_ProgressPosition(std::int32_t value) override;
    HRESULT put_AllowCancel(VARIANT_BOOL value) override;
    HRESULT put_TitleBarText(const BSTR& value) override;
    HRESULT put_HeaderText(const BSTR& value) override;
    HRESULT SetPredefinedProduct(std::int32_t ProdID) override;
    HRESULT put_ShowExtraText(VARIANT_BOOL value) override;
    HRESULT put_ExtraText(const BSTR& value) override;
    HRESULT put_ShowPercentCompletionText(VARIANT_BOOL value) override;
    HRESULT put_ShowProgressBar(VARIANT_BOOL value) override;
    HRESULT put_EnableProgressBar(VARIANT_BOOL value) override;
    HRESULT put_IconIndex(std::int32_t value) override;
    HRESULT OnStart(std::int32_t ProdID) override;
    HRESULT OnEnd() override;

    // The scripting context OnStartPage keeps (null when none).
    IUnknown* GetScriptingContext() const { return scriptingContext.Get(); }

protected:
    void* GetInterface(REFIID iid) override;

private:
    CComPtr<IUnknown> scriptingContext;
};

// The process's shared form; null when no box exists.
TProgressBox* GetSharedProgressBox();

// The library's entry points over the current registry store (the exports load and save the user's
// registry file around them). The library can unload only while no object, lock or form exists.
HRESULT ProgBoxGetClassObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT ProgBoxCanUnloadNow();
HRESULT ProgBoxRegisterServer();
HRESULT ProgBoxUnregisterServer();
