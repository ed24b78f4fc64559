#pragma once
// What the application-wide settings and fonts ask of the application object, the main frame and the
// system. The shell installs its implementation with SetAppServices; without one, the calls do nothing
// and the system values are the usual defaults.

#include <cstdint>
#include <string>

class IAppServices {
public:
    virtual ~IAppServices() = default;

    // Every open document's update broadcast with this hint (0x4002A after font and colour changes).
    virtual void UpdateAllDocuments(std::uint32_t /*hint*/) {}
    // Attaches or detaches the MDI tab window.
    virtual void ShowMdiTabs(bool /*show*/) {}
    // Every child frame rebuilds its splitter layout.
    virtual void RelayoutChildFrames() {}
    // Switches the skin by name ("Office 2003", "Office XP").
    virtual void SwitchSkin(const std::string& /*name*/) {}
    // The folder of the running program; empty means "ask the system".
    virtual std::string GetProgramFolder() { return {}; }
    // The system's window background and info-tip background colours (0x00BBGGRR).
    virtual std::uint32_t GetWindowColor() { return 0xFFFFFF; }
    virtual std::uint32_t GetInfoBackgroundColor() { return 0xE1FFFF; }
};

// The hint of every appearance change.
constexpr std::uint32_t hintAppearanceChanged = 0x4002A;

// Not owned; null restores the do-nothing default.
void SetAppServices(IAppServices* services);
IAppServices& GetAppServices();
