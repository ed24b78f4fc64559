/*
 * Turns the keyboard's indicator bits into three lock flags and reports when they change. Attach
 * negotiates XKB, matches indicator names to bits, selects the events and reads the first state;
 * Read and HandleEvent do nothing until it has succeeded. The watcher joins Qt's native event
 * filters only after that success. From then on xcb events pass through HandleEvent, and Changed
 * goes out only when the flags differ from the stored ones.
 */
#include "LockKeys.h"

#include "XcbXkb.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#endif

#include <cstdlib>
#include <cstring>

namespace {

// An xcb reply, freed with free() as the library asks.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> Take(T* reply)
{
    return Reply<T>(reply, &std::free);
}

xcb_atom_t ExistingAtom(xcb_connection_t* connection, const char* name)
{
    // The 1 asks for an existing atom only. A name nobody has interned gives XCB_ATOM_NONE, and no
    // indicator can bear it.
    const auto cookie = xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
    const auto reply = Take(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

bool CXkbIndicators::Attach(xcb_connection_t* target)
{
    connection = nullptr;
    if (target == nullptr || xcb_connection_has_error(target) != 0)
        return false;
    // The server expects this version handshake before other XKB requests on a connection, so it
    // comes first.
    const auto use = Take(xcb_xkb_use_extension_reply(
        target, xcb_xkb_use_extension(target, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(target, &xcb_xkb_id);
    if (!use || !use->supported || extension == nullptr || !extension->present)
        return false;
    firstEvent = extension->first_event;

    // Which light is which: the keyboard names its indicators, one name per bit it uses.
    capsBit = numBit = scrollBit = 0;
    const auto names = Take(xcb_xkb_get_names_reply(
        target, xcb_xkb_get_names(target, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_INDICATOR_NAMES), nullptr));
    if (names) {
        xcb_xkb_get_names_value_list_t list{};
        xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(names.get()), names->nTypes, names->indicators,
                                            names->virtualMods, names->groupNames, names->nKeys, names->nKeyAliases,
                                            names->nRadioGroups, names->which, &list);
        const xcb_atom_t caps = ExistingAtom(target, "Caps Lock");
        const xcb_atom_t num = ExistingAtom(target, "Num Lock");
        const xcb_atom_t scroll = ExistingAtom(target, "Scroll Lock");
        int n = 0;
        for (std::uint32_t bit = 1; bit != 0 && list.indicatorNames != nullptr; bit <<= 1) {
            if ((names->indicators & bit) == 0)
                continue;
            // Names are packed for the used bits only, so n advances apart from the bit. With
            // indicators 0b1011, bits 0, 1 and 3 take names 0, 1 and 2.
            const xcb_atom_t name = list.indicatorNames[n++];
            // A lock name that was not found is also XCB_ATOM_NONE; without this test an unnamed
            // light would match it.
            if (name == XCB_ATOM_NONE)
                continue;
            if (name == caps)
                capsBit = bit;
            else if (name == num)
                numBit = bit;
            else if (name == scroll)
                scrollBit = bit;
        }
    }

    // Only the indicator events are touched: the selections Qt made on its connection stay.
    xcb_xkb_select_events(target, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY, 0,
                          XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY, 0, 0, nullptr);
    xcb_flush(target);
    // Set only once all checks have passed, so a failed attach leaves the object detached. Read
    // needs it, and supplies the state that holds before the first change event.
    connection = target;
    Read();
    return true;
}

CLockKeyState CXkbIndicators::FromBits(std::uint32_t lights) const
{
    CLockKeyState result;
    result.caps = (lights & capsBit) != 0;
    result.num = (lights & numBit) != 0;
    result.scroll = (lights & scrollBit) != 0;
    return result;
}

CLockKeyState CXkbIndicators::Read()
{
    if (connection == nullptr)
        return state;
    const auto reply = Take(xcb_xkb_get_indicator_state_reply(
        connection, xcb_xkb_get_indicator_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (reply)
        state = FromBits(reply->state);
    return state;
}

bool CXkbIndicators::HandleEvent(const void* message)
{
    if (connection == nullptr || message == nullptr)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client and is masked off before the code is
    // compared.
    if ((event->response_type & 0x7F) != firstEvent)
        return false;
    // Every XKB event shares its first event code; the second byte tells them apart.
    const auto* notify = static_cast<const xcb_xkb_indicator_state_notify_event_t*>(message);
    if (notify->xkbType != XCB_XKB_INDICATOR_STATE_NOTIFY)
        return false;
    const CLockKeyState changed = FromBits(notify->state);
    // The event carries all indicators, so a change of some other light can leave these three
    // flags as they were.
    if (changed == state)
        return false;
    state = changed;
    return true;
}

CLockKeyWatcher::CLockKeyWatcher(QObject* parent) : QObject(parent)
{
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 != nullptr && indicators.Attach(x11->connection()))
        QCoreApplication::instance()->installNativeEventFilter(this);
#endif
}

CLockKeyWatcher::~CLockKeyWatcher()
{
    // The application object may already be gone when the watcher dies.
    if (IsAvailable() && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CLockKeyWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // The event goes on to Qt in any case.
    if (eventType == "xcb_generic_event_t" && indicators.HandleEvent(message))
        emit Changed(indicators.GetState());
    return false;
}
