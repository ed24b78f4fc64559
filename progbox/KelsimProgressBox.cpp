/*
 * Serves a COM automation object whose calls drive one Qt form shared by the whole process. A call
 * comes in through the interface directly or through Invoke, which checks and converts the
 * argument and then calls the same method. Methods that touch the form go through Guarded or
 * WithForm, which check the thread and turn exceptions into result codes. OnStart creates the form
 * and OnEnd deletes it; setters called outside that span succeed without effect. The entry points
 * at the end hand out the class object, write or remove the registry keys, and keep the library
 * loaded while the form exists.
 */
#include "KelsimProgressBox.h"

#include "CodePage.h"
#include "ComRegistration.h"
#include "ProgressBox.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <new>

namespace {

constexpr const char* kClassDescription = "KelsimProgressBox Object";

// Serves name lookup only. Invoke has its own switch over the ids, so a new member must be added
// in both places.
constexpr CDispatchMember kMembers[] = {
    {DISPID_OnStartPage, "OnStartPage"},
    {DISPID_OnEndPage, "OnEndPage"},
    {DISPID_Visible, "Visible"},
    {DISPID_PrimaryLabel, "PrimaryLabel"},
    {DISPID_SecondaryLabel, "SecondaryLabel"},
    {DISPID_PrimaryText, "PrimaryText"},
    {DISPID_SecondaryText, "SecondaryText"},
    {DISPID_ResetProgressBar, "ResetProgressBar"},
    {DISPID_ProgressPosition, "ProgressPosition"},
    {DISPID_AllowCancel, "AllowCancel"},
    {DISPID_TitleBarText, "TitleBarText"},
    {DISPID_HeaderText, "HeaderText"},
    {DISPID_SetPredefinedProduct, "SetPredefinedProduct"},
    {DISPID_ShowExtraText, "ShowExtraText"},
    {DISPID_ExtraText, "ExtraText"},
    {DISPID_ShowPercentCompletionText, "ShowPercentCompletionText"},
    {DISPID_ShowProgressBar, "ShowProgressBar"},
    {DISPID_EnableProgressBar, "EnableProgressBar"},
    {DISPID_IconIndex, "IconIndex"},
    {DISPID_OnStart, "OnStart"},
    {DISPID_OnEnd, "OnEnd"},
};

// QPointer turns null by itself when the form is destroyed by any route, so the users of this
// reference see either a live form or null.
QPointer<TProgressBox>& SharedForm()
{
    static QPointer<TProgressBox> form;
    return form;
}

// Without an application there is no thread to compare with, so the call passes; OnStart then
// makes its own test for a QApplication before it creates a widget.
bool OnApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

// Runs a form operation: an exception becomes the method's failure result, as a safecall method's does.
template <class F>
HRESULT Guarded(F&& operation)
{
    // Tested before the operation runs, so a call from another thread touches neither the widgets
    // nor the shared pointer.
    if (!OnApplicationThread())
        return RPC_E_WRONG_THREAD;
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        // Needs its own handler ahead of the catch-all, which would otherwise report a lack of
        // memory as E_UNEXPECTED.
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// A setter: nothing to do (and success) while no form exists.
template <class F>
HRESULT WithForm(F&& change)
{
    // The form is looked up inside Guarded, after the thread check. A call from the wrong thread
    // therefore fails even when no form exists.
    return Guarded([&]() -> HRESULT {
        if (TProgressBox* form = SharedForm().data())
            change(*form);
        return S_OK;
    });
}

// The text a BSTR argument gives, through the ANSI code page as the form receives its texts.
QString FormText(const BSTR& value)
{
    return QString::fromStdString(AnsiToUtf8(WideToAnsi(value)));
}

// Registering and unregistering both build their keys here, so the two cannot drift apart. Parent
// keys come before their subkeys.
CComRegScript ClassScript(const std::string& modulePath)
{
    const std::string clsid = ComGuidToString(CLSID_KelsimProgressBox);
    const std::string classKey = "CLSID\\" + clsid;
    CComRegScript script;
    script.push_back(ComRegKey(kProgressBoxProgId, kClassDescription));
    script.push_back(ComRegKey(std::string(kProgressBoxProgId) + "\\CLSID", clsid));
    // The CLSID key is shared with other registered classes, so it carries kNoRemove, while this
    // class's own key below it is the one marked kForceRemove.
    script.push_back(ComRegEmptyKey("CLSID", CComRegKey::kNoRemove));
    script.push_back(ComRegKey(classKey, kClassDescription, CComRegKey::kForceRemove));
    script.push_back(ComRegKey(classKey + "\\ProgID", kProgressBoxProgId));
    CComRegKey server = ComRegKey(classKey + "\\InprocServer32", modulePath);
    // "Apartment" ties an object to one thread, in line with the thread rule that Guarded
    // enforces.
    server.values.emplace_back("ThreadingModel", "Apartment");
    script.push_back(std::move(server));
    return script;
}

}  // namespace

// Makes no thread check, unlike the COM methods that use the form. The pointer must not be kept
// past OnEnd, which deletes the form.
TProgressBox* GetSharedProgressBox()
{
    return SharedForm().data();
}

TKelsimProgressBox::TKelsimProgressBox(IUnknown* outer) : CComObjectRoot(outer) {}

HRESULT TKelsimProgressBox::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    return ComCreateObject<TKelsimProgressBox>(outer, iid, object, false);
}

void* TKelsimProgressBox::GetInterface(REFIID iid)
{
    // One pointer answers for all three ids because the interface derives from IDispatch, which is
    // itself an IUnknown. The cast matters: the result travels as void*, so it must already be the
    // address of the interface part and not of the CComObjectRoot part.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) ||
        IsEqualGUID(iid, IID_IKelsimProgressBox))
        return static_cast<IKelsimProgressBox*>(this);
    return nullptr;
}

HRESULT TKelsimProgressBox::GetTypeInfoCount(unsigned* count)
{
    // A count of zero tells automation clients that there is no type information, so they have to
    // work through GetIDsOfNames and Invoke.
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TKelsimProgressBox::GetTypeInfo(unsigned, LCID, void** typeInfo)
{
    if (typeInfo != nullptr)
        *typeInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT TKelsimProgressBox::GetIDsOfNames(REFIID, const BSTR* names, unsigned count, LCID, DISPID* ids)
{
    return DispGetIDsOfNames(kMembers, names, count, ids);
}

// Late-bound entry to the methods below. The helper lambdas each pair a call kind with an argument
// type, and the switch picks the helper for the member.
HRESULT TKelsimProgressBox::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, unsigned* argError)
{
    // Cleared before any check, so a failed call leaves no old value behind. Nothing fills it
    // later, as no member returns a value.
    if (result != nullptr)
        result->Clear();
    using BoolSetter = HRESULT (TKelsimProgressBox::*)(VARIANT_BOOL);
    using TextSetter = HRESULT (TKelsimProgressBox::*)(const BSTR&);
    using IntCall = HRESULT (TKelsimProgressBox::*)(std::int32_t);
    // Checks the call kind and the count of one argument first, then converts the argument to vt,
    // then calls. The converted value lives only until the call returns, so a setter must not keep
    // a reference to its text.
    auto withArgument = [&](WORD allowed, VARTYPE vt, auto call) -> HRESULT {
        HRESULT hr = DispCheckCall(flags, allowed, params, 1);
        if (FAILED(hr))
            return hr;
        VARIANT value;
        if (FAILED(hr = DispGetParam(params, 0, vt, value, argError)))
            return hr;
        return call(value);
    };
    auto putBool = [&](BoolSetter setter) {
        return withArgument(DISPATCH_PROPERTYPUT, VT_BOOL,
                            [&](const VARIANT& v) { return (this->*setter)(v.boolVal); });
    };
    auto putText = [&](TextSetter setter) {
        return withArgument(DISPATCH_PROPERTYPUT, VT_BSTR,
                            [&](const VARIANT& v) { return (this->*setter)(v.bstrVal); });
    };
    auto putInt = [&](IntCall setter) {
        return withArgument(DISPATCH_PROPERTYPUT, VT_I4, [&](const VARIANT& v) { return (this->*setter)(v.lVal); });
    };
    // Differs from putInt only in the call kind: ResetProgressBar, SetPredefinedProduct and
    // OnStart are methods that take a number, not properties.
    auto callInt = [&](IntCall method) {
        return withArgument(DISPATCH_METHOD, VT_I4, [&](const VARIANT& v) { return (this->*method)(v.lVal); });
    };
    auto callNone = [&](HRESULT (TKelsimProgressBox::*method)()) {
        const HRESULT hr = DispCheckCall(flags, DISPATCH_METHOD, params, 0);
        return FAILED(hr) ? hr : (this->*method)();
    };

    switch (member) {
    case DISPID_OnStartPage:
        return withArgument(DISPATCH_METHOD, VT_UNKNOWN, [&](const VARIANT& v) { return OnStartPage(v.punkVal); });
    case DISPID_OnEndPage:
        return callNone(&TKelsimProgressBox::OnEndPage);
    case DISPID_Visible:
        return putBool(&TKelsimProgressBox::put_Visible);
    case DISPID_PrimaryLabel:
        return putText(&TKelsimProgressBox::put_PrimaryLabel);
    case DISPID_SecondaryLabel:
        return putText(&TKelsimProgressBox::put_SecondaryLabel);
    case DISPID_PrimaryText:
        return putText(&TKelsimProgressBox::put_PrimaryText);
    case DISPID_SecondaryText:
        return putText(&TKelsimProgressBox::put_SecondaryText);
    case DISPID_ResetProgressBar:
        return callInt(&TKelsimProgressBox::ResetProgressBar);
    case DISPID_ProgressPosition:
        return putInt(&TKelsimProgressBox::put_ProgressPosition);
    case DISPID_AllowCancel:
        return putBool(&TKelsimProgressBox::put_AllowCancel);
    case DISPID_TitleBarText:
        return putText(&TKelsimProgressBox::put_TitleBarText);
    case DISPID_HeaderText:
        return putText(&TKelsimProgressBox::put_HeaderText);
    case DISPID_SetPredefinedProduct:
        return callInt(&TKelsimProgressBox::SetPredefinedProduct);
    case DISPID_ShowExtraText:
        return putBool(&TKelsimProgressBox::put_ShowExtraText);
    case DISPID_ExtraText:
        return putText(&TKelsimProgressBox::put_ExtraText);
    case DISPID_ShowPercentCompletionText:
        return putBool(&TKelsimProgressBox::put_ShowPercentCompletionText);
    case DISPID_ShowProgressBar:
        return putBool(&TKelsimProgressBox::put_ShowProgressBar);
    case DISPID_EnableProgressBar:
        return putBool(&TKelsimProgressBox::put_EnableProgressBar);
    case DISPID_IconIndex:
        return putInt(&TKelsimProgressBox::put_IconIndex);
    case DISPID_OnStart:
        return callInt(&TKelsimProgressBox::OnStart);
    case DISPID_OnEnd:
        return callNone(&TKelsimProgressBox::OnEnd);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// Works on this object's own state and not on the shared form, so it needs neither a form nor the
// application's thread check.
HRESULT TKelsimProgressBox::OnStartPage(IUnknown* AScriptingContext)
{
    scriptingContext = AScriptingContext;
    return S_OK;
}

HRESULT TKelsimProgressBox::OnEndPage()
{
    scriptingContext.Release();
    return S_OK;
}

HRESULT TKelsimProgressBox::put_Visible(VARIANT_BOOL value)
{
    // COM's usual true is -1, so the test is for non-zero and not for 1.
    return WithForm([&](TProgressBox& form) { form.setVisible(value != 0); });
}

HRESULT TKelsimProgressBox::put_PrimaryLabel(const BSTR& value)
{
    return WithForm([&](TProgressBox& form) {
        form.PrimaryLabel->setText(FormText(value));
        // Must follow setText, since the new size is computed from the new text.
        form.PrimaryLabel->adjustSize();
    });
}

HRESULT TKelsimProgressBox::put_SecondaryLabel(const BSTR& value)
{
    return WithForm([&](TProgressBox& form) {
        form.SecondaryLabel->setText(FormText(value));
        form.SecondaryLabel->adjustSize();
    });
}

HRESULT TKelsimProgressBox::put_PrimaryText(const BSTR& value)
{
    return WithForm([&](TProgressBox& form) { form.PrimaryText->setText(FormText(value)); });
}

HRESULT TKelsimProgressBox::put_SecondaryText(const BSTR& value)
{
    return WithForm([&](TProgressBox& form) { form.SecondaryText->setText(FormText(value)); });
}

HRESULT TKelsimProgressBox::ResetProgressBar(std::int32_t MaxPosition)
{
    return WithForm([&](TProgressBox& form) {
        // With a MaxPosition of 0 the range is 0 to 0, which QProgressBar shows as a busy
        // indicator. A negative value ends the same way, because Qt raises a maximum below the
        // minimum up to it.
        form.ProgBar->setRange(0, MaxPosition);
        form.ProgBar->setValue(0);
    });
}

HRESULT TKelsimProgressBox::put_ProgressPosition(std::int32_t value)
{
    // A position outside the range shows as its nearest end.
    return WithForm([&](TProgressBox& form) {
        // QProgressBar ignores a value outside its range, so without the clamp the bar would stay
        // where it was. With a range of 0 to 100, 120 becomes 100 and -5 becomes 0.
        form.ProgBar->setValue(std::clamp(value, form.ProgBar->minimum(), form.ProgBar->maximum()));
    });
}

HRESULT TKelsimProgressBox::put_AllowCancel(VARIANT_BOOL value)
{
    return WithForm([&](TProgressBox& form) { form.CancelBtn->setVisible(value != 0); });
}

HRESULT TKelsimProgressBox::put_TitleBarText(const BSTR& value)
{
    return WithForm([&](TProgressBox& form) { form.setWindowTitle(FormText(value)); });
}

HRESULT TKelsimProgressBox::put_HeaderText(const BSTR& value)
{
    return WithForm([&](TProgressBox& form) { form.HeaderPanel->setText(FormText(value)); });
}

HRESULT TKelsimProgressBox::SetPredefinedProduct(std::int32_t ProdID)
{
    return WithForm([&](TProgressBox& form) { form.SetPredefinedProduct(ProdID); });
}

HRESULT TKelsimProgressBox::put_ShowExtraText(VARIANT_BOOL value)
{
    return WithForm([&](TProgressBox& form) { form.ExtraTextLabel->setVisible(value != 0); });
}

HRESULT TKelsimProgressBox::put_ExtraText(const BSTR& value)
{
    return WithForm([&](TProgressBox& form) { form.ExtraTextLabel->setText(FormText(value)); });
}

HRESULT TKelsimProgressBox::put_ShowPercentCompletionText(VARIANT_BOOL value)
{
    // Hides only the text on the bar; put_ShowProgressBar hides the bar itself.
    return WithForm([&](TProgressBox& form) { form.ProgBar->setTextVisible(value != 0); });
}

HRESULT TKelsimProgressBox::put_ShowProgressBar(VARIANT_BOOL value)
{
    return WithForm([&](TProgressBox& form) { form.ProgBar->setVisible(value != 0); });
}

HRESULT TKelsimProgressBox::put_EnableProgressBar(VARIANT_BOOL value)
{
    return WithForm([&](TProgressBox& form) { form.ProgBar->setEnabled(value != 0); });
}

HRESULT TKelsimProgressBox::put_IconIndex(std::int32_t value)
{
    return WithForm([&](TProgressBox& form) { form.SetLogo(value); });
}

// A second OnStart, from this or another object, keeps the existing form with its texts and bar
// position and only applies the product again.
HRESULT TKelsimProgressBox::OnStart(std::int32_t ProdID)
{
    const HRESULT hr = Guarded([&]() -> HRESULT {
        if (SharedForm().isNull()) {
            // Widgets need the process's QApplication (the host's message loop).
            if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
                return E_UNEXPECTED;
            // Created without a parent, so no other widget deletes it; OnEnd has to.
            SharedForm() = new TProgressBox(nullptr);
        }
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    // Stands outside the Guarded block because SetPredefinedProduct brings its own guard, and is
    // reached only when a form exists.
    return SetPredefinedProduct(ProdID);
}

// OnStart calls are not counted: one OnEnd removes the form for all objects of the process.
// Calling it with no form succeeds.
HRESULT TKelsimProgressBox::OnEnd()
{
    return Guarded([&]() -> HRESULT {
        if (TProgressBox* form = SharedForm().data()) {
            form->close();
            delete form;
        }
        SharedForm().clear();
        return S_OK;
    });
}

// ---- the library ----

HRESULT ProgBoxGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    // A further class would need an entry here and its own keys in ClassScript.
    static constexpr CComClassEntry objectMap[] = {{&CLSID_KelsimProgressBox, &TKelsimProgressBox::CreateInstance}};
    return ComGetClassObject(objectMap, clsid, iid, object);
}

HRESULT ProgBoxCanUnloadNow()
{
    // The form's code lives in this library: it must stay while a form exists.
    if (!SharedForm().isNull())
        return S_FALSE;
    // Reached only without a form; the module then answers for what it counts itself. A client
    // that releases its object after OnStart but never calls OnEnd is held by the form test above.
    return ComModule().CanUnloadNow();
}

HRESULT ProgBoxRegisterServer()
{
    return ComRegisterScript(ClassScript(ComModule().GetModulePath()));
}

HRESULT ProgBoxUnregisterServer()
{
    // No key name in the script depends on the module path, so an empty path still names the same
    // keys.
    return ComUnregisterScript(ClassScript(std::string()));
}
