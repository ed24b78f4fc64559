// The HotSync progress box, created and driven as a conduit would: presets per product, the setters on
// the shared form, dispatch by id, the form's life from OnStart to OnEnd, and registration.

#include "companions/CompanionTestSupport.h"

#include "KelsimProgressBox.h"
#include "ProgressBox.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <thread>

namespace {

const char* const kProgBoxLibrary = "progbox/libKelProgBox.so";
// The braced text form of the class id, as the registry names the key under CLSID. It has to stay
// equal to CLSID_KelsimProgressBox, or the registration test looks in the wrong key.
const std::string kClsid = "{F9734DD0-2CCD-494E-8BC6-AAF780AB260C}";

// Qt allows one application object per process and needs it before the first widget, so every test
// gets the same one from here. QApplication keeps references to argc and argv, which is why both
// are static; the object itself is never deleted.
QApplication& Application()
{
    static int argc = 1;
    static char name[] = "tests_progbox";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The form the library shows, found as a host would find a window of its process.
QWidget* SharedForm()
{
    // Null means that no form exists, and the tests rely on that to see when it was created or
    // destroyed. A hidden form is found too, since topLevelWidgets lists windows whether shown or
    // not.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("ProgressBox"))
            return w;
    return nullptr;
}

QString LabelText(QWidget* form, const char* name)
{
    const auto* label = form->findChild<QLabel*>(QString::fromUtf8(name));
    // A missing label gives a text that no test expects, so the comparison fails with a readable
    // message instead of a crash on a null pointer.
    return label != nullptr ? label->text() : QStringLiteral("<missing>");
}

// QImage equality takes the pixel format into account, and the trip through a pixmap may change
// it. Converting to one fixed format leaves only the picture to compare with LogoImage.
QImage Logo(QWidget* form)
{
    const auto* image = form->findChild<QLabel*>(QStringLiteral("HeaderImg"));
    return image->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What one product id must put on the form; logo is the index to pass to LogoImage.
struct Preset {
    int prodId;
    const char* caption;
    const char* header;
    const char* primary;
    const char* secondary;
    int logo;
};
// The rows are applied one after another to the same form, so a row also shows that the values of
// the row before it are replaced. Their logo indexes 2, 4, 1, 3 and 0 use each of the five images
// once.
const Preset kPresets[] = {
    {17, "Kelsim Orvex HotSync", "Orvex", "Step:", "Item:", 2},
    {37, "Kelsim Gantrel 2 HotSync", "Gantrel 2 MSP", "Project:", "Action:", 4},
    {47, "Kelsim Tarvik HotSync", "Tarvik", "Outline File:", "Action:", 1},
    {57, "Kelsim Lindquo HotSync", "Lindquo Desktop", "Step:", "Item:", 3},
    {12, "Kelsim HotSync", "Kelsim Hotsync", "Action:", "Step:", 0},
};

class ProgressBoxTest : public ::testing::Test {
protected:
    // The application object comes first because OnStart creates widgets. A failed ASSERT here
    // keeps the test body from running, so the tests can use box without a null check.
    void SetUp() override
    {
        Application();
        ASSERT_TRUE(library.IsLoaded()) << library.GetLoadError();
        ASSERT_EQ(library.Create(CLSID_KelsimProgressBox, IID_IKelsimProgressBox, box), S_OK);
    }
    // The form outlives the object that started it, so it is ended here, or the next test would
    // find it already there. This also runs after a failed SetUp, when box can still be null.
    void TearDown() override
    {
        if (box)
            box->OnEnd();
    }

    // Members are destroyed in reverse order: box lets go of its object first, then library, then
    // home. Moving box above library would release the object after the library's wrapper is gone.
    CTestHome home;
    CTestLibrary library{TestLibraryPath(kProgBoxLibrary)};
    CComPtr<IKelsimProgressBox> box;
};

}  // namespace

// Works on the form class directly, without the COM object, so it can read widgets and the logo
// index that the interface does not return.
TEST(ProgressBoxFormTest, StartsAsDesignedAndAppliesEachProductsPresets)
{
    Application();
    TProgressBox form;
    EXPECT_EQ(form.windowTitle(), "ProgressBox");
    EXPECT_EQ(form.size(), QSize(404, 216));
    EXPECT_EQ(form.HeaderPanel->text(), "Gantrel 2 MSP");
    EXPECT_EQ(form.PrimaryLabel->text(), "Project:");
    EXPECT_EQ(form.SecondaryLabel->text(), "Action:");
    // isHidden is asked instead of isVisible because this form is never shown: isVisible would be
    // false for every child, while isHidden is true only for those hidden explicitly.
    EXPECT_TRUE(form.ExtraTextLabel->isHidden());
    EXPECT_TRUE(form.CancelBtn->isHidden());
    EXPECT_EQ(form.CancelBtn->text(), "Cancel");
    EXPECT_EQ(form.ImageList1.size(), 5u);

    for (const Preset& p : kPresets) {
        SCOPED_TRACE(p.prodId);
        form.SetPredefinedProduct(p.prodId);
        EXPECT_EQ(form.windowTitle(), p.caption);
        EXPECT_EQ(form.HeaderPanel->text(), p.header);
        EXPECT_EQ(form.PrimaryLabel->text(), p.primary);
        EXPECT_EQ(form.SecondaryLabel->text(), p.secondary);
        EXPECT_EQ(form.GetLogoIndex(), p.logo);
    }
    // The count is the first index past the last image, -3 lies before the first; either one
    // selects image 0.
    form.SetLogo(TProgressBox::GetImageCount());
    EXPECT_EQ(form.GetLogoIndex(), 0);
    form.SetLogo(-3);
    EXPECT_EQ(form.GetLogoIndex(), 0);
    EXPECT_NE(TProgressBox::LogoImage(1), TProgressBox::LogoImage(2));
}

// Without a form the calls still report success, so a caller need not keep track of whether
// OnStart has run. None of them may create the form as a side effect, which the last check shows.
TEST_F(ProgressBoxTest, SettersBeforeOnStartSucceedAndChangeNothing)
{
    EXPECT_EQ(box->put_Visible(VARIANT_TRUE), S_OK);
    EXPECT_EQ(box->put_PrimaryText(u"text"), S_OK);
    EXPECT_EQ(box->ResetProgressBar(10), S_OK);
    EXPECT_EQ(box->SetPredefinedProduct(47), S_OK);
    EXPECT_EQ(box->put_IconIndex(2), S_OK);
    EXPECT_EQ(box->OnEnd(), S_OK);
    EXPECT_EQ(SharedForm(), nullptr);
}

TEST_F(ProgressBoxTest, OnStartCreatesTheHiddenFormWithTheProductsPresets)
{
    for (const Preset& p : kPresets) {
        SCOPED_TRACE(p.prodId);
        // Nothing calls OnEnd inside the loop: the first round creates the form, the later rounds
        // find it and replace its presets.
        ASSERT_EQ(box->OnStart(p.prodId), S_OK);
        QWidget* form = SharedForm();
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->windowTitle(), p.caption);
        EXPECT_EQ(LabelText(form, "HeaderPanel"), p.header);
        EXPECT_EQ(LabelText(form, "PrimaryLabel"), p.primary);
        EXPECT_EQ(LabelText(form, "SecondaryLabel"), p.secondary);
        EXPECT_EQ(Logo(form), TProgressBox::LogoImage(p.logo));
    }
    // A second OnStart while the box exists keeps the form and only re-applies the presets.
    QWidget* form = SharedForm();
    // The title is changed first so that the presets can be seen to return: "Changed" has to give
    // way to the title of product 17.
    ASSERT_EQ(box->put_TitleBarText(u"Changed"), S_OK);
    ASSERT_EQ(box->OnStart(17), S_OK);
    EXPECT_EQ(SharedForm(), form);
    EXPECT_EQ(form->windowTitle(), "Kelsim Orvex HotSync");
}

TEST_F(ProgressBoxTest, SettersChangeTheSharedForm)
{
    ASSERT_EQ(box->OnStart(47), S_OK);
    QWidget* form = SharedForm();
    ASSERT_NE(form, nullptr);
    auto* bar = form->findChild<QProgressBar*>(QStringLiteral("ProgBar"));
    ASSERT_NE(bar, nullptr);

    // VARIANT_TRUE is -1, but a plain 1 must count as true as well. The form is shown this early
    // because a child's isVisible is true only while its window is visible, and the checks on the
    // extra text and the Cancel button depend on that.
    EXPECT_EQ(box->put_Visible(1), S_OK);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(box->put_PrimaryLabel(u"File:"), S_OK);
    EXPECT_EQ(box->put_SecondaryLabel(u"Doing:"), S_OK);
    EXPECT_EQ(box->put_PrimaryText(u"Plan.otl"), S_OK);
    // The text goes in as UTF-16 and is compared with the same characters decoded from UTF-8, so
    // accented letters must survive the way to the label.
    EXPECT_EQ(box->put_SecondaryText(u"Reading \u00e9t\u00e9"), S_OK);
    EXPECT_EQ(box->put_TitleBarText(u"Title"), S_OK);
    EXPECT_EQ(box->put_HeaderText(u"Header"), S_OK);
    EXPECT_EQ(box->put_ExtraText(u"Careful"), S_OK);
    EXPECT_EQ(LabelText(form, "PrimaryLabel"), "File:");
    EXPECT_EQ(LabelText(form, "SecondaryLabel"), "Doing:");
    EXPECT_EQ(LabelText(form, "PrimaryText"), "Plan.otl");
    EXPECT_EQ(LabelText(form, "SecondaryText"), QString::fromUtf8("Reading \xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(form->windowTitle(), "Title");
    EXPECT_EQ(LabelText(form, "HeaderPanel"), "Header");
    EXPECT_EQ(LabelText(form, "ExtraTextLabel"), "Careful");

    auto* extra = form->findChild<QLabel*>(QStringLiteral("ExtraTextLabel"));
    auto* cancel = form->findChild<QPushButton*>(QStringLiteral("CancelBtn"));
    EXPECT_EQ(box->put_ShowExtraText(VARIANT_TRUE), S_OK);
    EXPECT_EQ(box->put_AllowCancel(VARIANT_TRUE), S_OK);
    EXPECT_TRUE(extra->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(box->put_ShowExtraText(VARIANT_FALSE), S_OK);
    EXPECT_EQ(box->put_AllowCancel(VARIANT_FALSE), S_OK);
    EXPECT_FALSE(extra->isVisible());
    EXPECT_FALSE(cancel->isVisible());

    // A range of 0 to 0 makes a QProgressBar show a busy indicator instead of a percentage.
    EXPECT_EQ(box->ResetProgressBar(0), S_OK);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(box->ResetProgressBar(20), S_OK);
    EXPECT_EQ(box->put_ProgressPosition(7), S_OK);
    EXPECT_EQ(bar->value(), 7);
    // QProgressBar ignores a value outside its range, so the bar would stay at 7 if 50 were handed
    // on unchanged. It has to be cut to the maximum, 20, first.
    EXPECT_EQ(box->put_ProgressPosition(50), S_OK);
    EXPECT_EQ(bar->value(), 20);
    EXPECT_EQ(box->ResetProgressBar(5), S_OK);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(box->put_ShowPercentCompletionText(VARIANT_FALSE), S_OK);
    EXPECT_FALSE(bar->isTextVisible());
    EXPECT_EQ(box->put_EnableProgressBar(VARIANT_FALSE), S_OK);
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_EQ(box->put_ShowProgressBar(VARIANT_FALSE), S_OK);
    EXPECT_FALSE(bar->isVisible());

    EXPECT_EQ(box->put_IconIndex(3), S_OK);
    EXPECT_EQ(Logo(form), TProgressBox::LogoImage(3));
    // Image 3 is showing at this point, so the fall back to image 0 for an index past the end is a
    // visible change.
    EXPECT_EQ(box->put_IconIndex(TProgressBox::GetImageCount()), S_OK);
    EXPECT_EQ(Logo(form), TProgressBox::LogoImage(0));

    EXPECT_EQ(box->put_Visible(VARIANT_FALSE), S_OK);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ProgressBoxTest, DispatchUsesTheFixedIds)
{
    ASSERT_EQ(box->OnStart(0), S_OK);
    QWidget* form = SharedForm();
    ASSERT_NE(form, nullptr);

    struct Name {
        const char16_t* name;
        DISPID id;
    };
    // "onend" is written in lower case on purpose: names are matched without regard to case, and
    // it still gives id 21. The ids are fixed numbers that callers may have stored, so renumbering
    // the members would break them.
    for (const Name& n : {Name{u"SecondaryLabel", 3}, Name{u"Visible", 6}, Name{u"PrimaryLabel", 7},
                          Name{u"ExtraText", 16}, Name{u"ShowPercentCompletionText", 15}, Name{u"onend", 21}}) {
        const BSTR name = n.name;
        DISPID id = 0;
        EXPECT_EQ(box->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        EXPECT_EQ(id, n.id);
    }

    // A property put passes its new value as an argument named DISPID_PROPERTYPUT; hence one
    // argument and one named id in putText and putBool. A method call has no named ids.
    DISPID put = DISPID_PROPERTYPUT;
    VARIANT text(BSTR(u"Second"));
    DISPPARAMS putText{&text, &put, 1, 1};
    EXPECT_EQ(box->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYPUT, &putText, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(LabelText(form, "SecondaryLabel"), "Second");
    // The same VARIANT serves several calls, so Invoke must leave its arguments intact. Ids 3 and
    // 7 are tried with one text because the secondary label has the lower number and the two are
    // easily swapped.
    EXPECT_EQ(box->Invoke(7, IID_NULL, 0, DISPATCH_PROPERTYPUT, &putText, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(LabelText(form, "PrimaryLabel"), "Second");

    VARIANT yes = VARIANT::FromBool(true);
    DISPPARAMS putBool{&yes, &put, 1, 1};
    EXPECT_EQ(box->Invoke(6, IID_NULL, 0, DISPATCH_PROPERTYPUT, &putBool, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(form->isVisible());

    VARIANT product(std::int32_t{57});
    DISPPARAMS call{&product, nullptr, 1, 0};
    EXPECT_EQ(box->Invoke(13, IID_NULL, 0, DISPATCH_METHOD, &call, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(form->windowTitle(), "Kelsim Lindquo HotSync");

    // A property is set with a put, a method called as a method; a text is no number.
    EXPECT_EQ(box->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &call, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // The start value 9 shows that Invoke really writes the index of the argument it could not
    // convert, here 0.
    unsigned argError = 9;
    DISPPARAMS textCall{&text, nullptr, 1, 0};
    EXPECT_EQ(box->Invoke(8, IID_NULL, 0, DISPATCH_METHOD, &textCall, nullptr, nullptr, &argError),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, 0u);
    EXPECT_EQ(box->Invoke(22, IID_NULL, 0, DISPATCH_METHOD, &call, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);

    DISPPARAMS none{};
    EXPECT_EQ(box->Invoke(21, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(SharedForm(), nullptr);
}

TEST_F(ProgressBoxTest, TheFormBelongsToTheProcessFromOnStartToOnEnd)
{
    ASSERT_EQ(box->OnStart(47), S_OK);
    QWidget* form = SharedForm();
    ASSERT_NE(form, nullptr);

    // Another object works on the same form; releasing objects leaves it.
    CComPtr<IKelsimProgressBox> other;
    ASSERT_EQ(library.Create(CLSID_KelsimProgressBox, IID_IKelsimProgressBox, other), S_OK);
    EXPECT_EQ(other->put_HeaderText(u"Shared"), S_OK);
    EXPECT_EQ(LabelText(form, "HeaderPanel"), "Shared");
    other.Release();
    box.Release();
    EXPECT_EQ(SharedForm(), form);
    // The library's code draws the form: it stays loaded while the form exists.
    EXPECT_EQ(library.CanUnloadNow(), S_FALSE);

    // A new object can end a form that another one started, since the form is tied to the process
    // and not to an object.
    ASSERT_EQ(library.Create(CLSID_KelsimProgressBox, IID_IKelsimProgressBox, box), S_OK);
    EXPECT_EQ(box->OnEnd(), S_OK);
    EXPECT_EQ(SharedForm(), nullptr);
    EXPECT_EQ(box->put_PrimaryText(u"after the end"), S_OK);
    EXPECT_EQ(SharedForm(), nullptr);
    // A living object keeps the library loaded just as the form does, so both must be gone before
    // CanUnloadNow may answer S_OK.
    box.Release();
    EXPECT_EQ(library.CanUnloadNow(), S_OK);

    // Calls from a thread other than the application's do not touch the widgets.
    ASSERT_EQ(library.Create(CLSID_KelsimProgressBox, IID_IKelsimProgressBox, box), S_OK);
    // Starts as S_OK so that the error can only come from the call. The join comes before the
    // checks, which makes reading the variable from this thread sound.
    HRESULT fromThread = S_OK;
    std::thread([&] { fromThread = box->OnStart(47); }).join();
    EXPECT_EQ(fromThread, RPC_E_WRONG_THREAD);
    EXPECT_EQ(SharedForm(), nullptr);
}

TEST_F(ProgressBoxTest, KeepsTheScriptingContextBetweenStartPageAndEndPage)
{
    CComPtr<CTestObject<IDispatch>> context;
    // Attach takes over the reference the object starts with, so 1 is the count at rest.
    // OnStartPage adds one to make 2, and OnEndPage has to give it back.
    context.Attach(new CTestObject<IDispatch>({}));
    EXPECT_EQ(box->OnStartPage(context), S_OK);
    EXPECT_EQ(context->References(), 2u);
    EXPECT_EQ(box->OnEndPage(), S_OK);
    EXPECT_EQ(context->References(), 1u);
    CComPtr<IUnknown> aggregated;
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(library.GetClassObject(CLSID_KelsimProgressBox, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    // IUnknown is the one interface COM lets an outer object ask for, so the refusal can only be
    // due to the aggregation.
    EXPECT_EQ(factory->CreateInstance(context, IID_IUnknown, reinterpret_cast<void**>(&aggregated)),
              CLASS_E_NOAGGREGATION);
}

TEST_F(ProgressBoxTest, RegistersItsClassAndProgramId)
{
    ASSERT_EQ(library.RegisterServer(), S_OK);
    {
        // This registry object ends with the block, before UnregisterServer changes the keys; a
        // second one reads the state afterwards.
        CTestRegistry registry;
        const std::string classKey = CTestRegistry::Classes("CLSID\\" + kClsid);
        EXPECT_EQ(CTestRegistry::Value(classKey), "KelsimProgressBox Object");
        EXPECT_EQ(CTestRegistry::Value(classKey + "\\ProgID"), "KelProgBox.KelsimProgressBox");
        EXPECT_EQ(CTestRegistry::Value(classKey + "\\InprocServer32"), library.GetPath());
        EXPECT_EQ(CTestRegistry::Value(classKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_EQ(CTestRegistry::Value(CTestRegistry::Classes("KelProgBox.KelsimProgressBox")),
                  "KelsimProgressBox Object");
        CLSID clsid{};
        // Goes from the program id to the class id through the public lookup, the way a client
        // would, instead of reading the keys directly.
        ASSERT_EQ(CLSIDFromProgID("KelProgBox.KelsimProgressBox", &clsid), S_OK);
        EXPECT_TRUE(IsEqualGUID(clsid, CLSID_KelsimProgressBox));
    }
    ASSERT_EQ(library.UnregisterServer(), S_OK);
    CTestRegistry registry;
    EXPECT_FALSE(CTestRegistry::KeyExists(CTestRegistry::Classes("CLSID\\" + kClsid)));
    EXPECT_FALSE(CTestRegistry::KeyExists(CTestRegistry::Classes("KelProgBox.KelsimProgressBox")));
}

// The font configuration library keeps a cache for the life of the process that the leak checker
// cannot see as reachable; it is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its exact name, hence extern "C". The pattern matches
    // any leak whose call stack passes through that library.
    return "leak:libfontconfig.so\n";
}
