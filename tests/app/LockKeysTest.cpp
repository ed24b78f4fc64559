// The lock-key lights: the panes' texts, no state where the platform tells none (the tests run
// offscreen), and the XKB reader against a real X server (a private Xvfb).

#include "AppTestSupport.h"

#include "LockKeys.h"
#include "StatusPanes.h"
#include "XcbXkb.h"

#include <QLabel>
#include <QStatusBar>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

TEST(LockKeyPanes, ShowTheLightsThatAreOnAndStayEmptyWhereThePlatformCannotTell)
{
    TestQApp();
    QStatusBar bar;
    CStatusPanes panes(bar);
    // Offscreen there is no keyboard state to read.
    EXPECT_FALSE(panes.GetLockKeyWatcher().IsAvailable());
    const auto texts = [&] {
        return panes.GetPane(CStatusPanes::kCapsPane)->text() + "|" + panes.GetPane(CStatusPanes::kNumPane)->text() + "|" +
               panes.GetPane(CStatusPanes::kScrollPane)->text();
    };
    EXPECT_EQ(texts(), "||");
    const struct {
        CLockKeyState state;
        const char* shown;
    } cases[] = {
        {{true, false, false}, "CAP||"},
        {{true, true, true}, "CAP|NUM|SCRL"},
        {{false, true, false}, "|NUM|"},
        {{false, false, true}, "||SCRL"},
        {{}, "||"},
    };
    for (const auto& c : cases) {
        panes.ShowLockKeys(c.state);
        EXPECT_EQ(texts(), c.shown);
    }
}

// A private X server on a display it picks itself; stopped with the object.
class CPrivateXServer {
public:
    CPrivateXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            pid = -1;
            close(fds[0]);
            return;
        }
        // The server writes its display number once it listens.
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display = ":" + number;
    }
    ~CPrivateXServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return display; }

private:
    pid_t pid = -1;
    std::string display;
};

class XkbIndicators : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start: scripts/deps.sh installs it (xvfb)";
        connection = xcb_connect(server.Display().c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(connection), 0);
    }
    void TearDown() override
    {
        if (connection != nullptr)
            xcb_disconnect(connection);
    }
    void LockModifiers(std::uint8_t mask, bool on)
    {
        xcb_xkb_latch_lock_state(connection, XCB_XKB_ID_USE_CORE_KBD, mask, on ? mask : 0, 0, 0, 0, 0, 0);
        xcb_flush(connection);
    }
    // Feeds the connection's events to the reader until one changes its state (false after 5 s).
    bool NextChange(CXkbIndicators& indicators)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                const bool changed = indicators.HandleEvent(event);
                std::free(event);
                if (changed)
                    return true;
            }
            pollfd wait{xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&wait, 1, 100);
        }
        return false;
    }

    CPrivateXServer server;
    xcb_connection_t* connection = nullptr;
};

TEST_F(XkbIndicators, LightsFollowTheLockedModifiersThroughEvents)
{
    CXkbIndicators indicators;
    ASSERT_TRUE(indicators.Attach(connection));
    EXPECT_EQ(indicators.GetState(), CLockKeyState{});

    // Caps Lock on: the event brings the light, and reading asks the server the same.
    LockModifiers(XCB_MOD_MASK_LOCK, true);
    ASSERT_TRUE(NextChange(indicators));
    EXPECT_EQ(indicators.GetState(), (CLockKeyState{true, false, false}));
    EXPECT_EQ(indicators.Read(), (CLockKeyState{true, false, false}));

    // Num Lock is the second modifier of the server's keymap.
    LockModifiers(XCB_MOD_MASK_2, true);
    ASSERT_TRUE(NextChange(indicators));
    EXPECT_EQ(indicators.GetState(), (CLockKeyState{true, true, false}));

    // Both off again: the lights go out.
    LockModifiers(XCB_MOD_MASK_LOCK, false);
    ASSERT_TRUE(NextChange(indicators));
    EXPECT_EQ(indicators.GetState(), (CLockKeyState{false, true, false}));
    LockModifiers(XCB_MOD_MASK_2, false);
    ASSERT_TRUE(NextChange(indicators));
    EXPECT_EQ(indicators.Read(), CLockKeyState{});
}

TEST_F(XkbIndicators, OtherEventsAndNoServerChangeNothing)
{
    CXkbIndicators detached;
    EXPECT_FALSE(detached.Attach(nullptr));
    EXPECT_FALSE(detached.IsAttached());
    EXPECT_EQ(detached.Read(), CLockKeyState{});

    CXkbIndicators indicators;
    ASSERT_TRUE(indicators.Attach(connection));
    xcb_generic_event_t other{};
    other.response_type = XCB_KEY_PRESS;
    EXPECT_FALSE(indicators.HandleEvent(&other));
    EXPECT_FALSE(indicators.HandleEvent(nullptr));
    EXPECT_EQ(indicators.GetState(), CLockKeyState{});
}

}  // namespace
