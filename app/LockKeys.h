#pragma once
// The keyboard's lock-key lights (Caps, Num and Scroll Lock) for the status bar. On X11 they are read
// through the XKB extension on the X connection Qt already holds, and every change arrives as an XKB
// indicator event, so nothing is polled. Where the platform cannot tell (Wayland, offscreen) no state
// is known and the panes stay empty.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <memory>

struct xcb_connection_t;

struct CLockKeyState {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool operator==(const CLockKeyState&) const = default;
};

// The XKB side, on any X connection: finds which indicator is which by its name, reads them, and takes
// the indicator events of that connection.
class CXkbIndicators {
public:
    // False when the server has no XKB (the object then knows nothing). Selects the indicator events
    // of the core keyboard on the connection.
    bool Attach(xcb_connection_t* connection);
    bool IsAttached() const { return connection != nullptr; }
    // Asks the server for the lights now.
    CLockKeyState Read();
    // One event of the connection: true when it was an indicator event that changed the state.
    bool HandleEvent(const void* event);
    const CLockKeyState& GetState() const { return state; }

private:
    CLockKeyState FromBits(std::uint32_t lights) const;

    xcb_connection_t* connection = nullptr;
    std::uint8_t firstEvent = 0;
    // The indicator bit of each light; 0 when the keyboard has no light of that name.
    std::uint32_t capsBit = 0;
    std::uint32_t numBit = 0;
    std::uint32_t scrollBit = 0;
    CLockKeyState state;
};

// The program's watcher: attaches to Qt's X connection when there is one and reports each change.
class CLockKeyWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit CLockKeyWatcher(QObject* parent = nullptr);
    ~CLockKeyWatcher() override;

    // Whether the platform tells the lock keys' state at all.
    bool IsAvailable() const { return indicators.IsAttached(); }
    const CLockKeyState& GetState() const { return indicators.GetState(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void Changed(const CLockKeyState& state);

private:
    CXkbIndicators indicators;
};
