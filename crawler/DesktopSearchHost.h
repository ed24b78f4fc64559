#pragma once
// The desktop-search host's interfaces as the indexing plug-in uses them: the registrar that records a
// component and the file extensions it indexes, and the event factory and events through which the
// plug-in hands the host one document per outline item. Only the methods the plug-in calls are
// declared; each is a dual interface, so its first own method is slot 7.

#include "Com.h"

// The host's registrar: CLSID {AC129136-EB1C-4FFF-B0A2-6D6761BE4138}.
inline constexpr CLSID CLSID_GoogleDesktopRegistrar{
    0xAC129136, 0xEB1C, 0x4FFF, {0xB0, 0xA2, 0x6D, 0x67, 0x61, 0xBE, 0x41, 0x38}};
inline constexpr IID IID_IGoogleDesktopRegistrar{
    0xB7BC8A9B, 0xDC73, 0x42D4, {0xAB, 0x7D, 0x17, 0x17, 0x86, 0x19, 0xC8, 0xE4}};
inline constexpr IID IID_IGoogleDesktopEventFactory{
    0xA79E51C6, 0xDB2D, 0x4A44, {0x84, 0x8E, 0xA8, 0xEB, 0xB2, 0x2E, 0x53, 0x37}};
// The event interface of this system's stand-in host.
inline constexpr IID IID_IGoogleDesktopEvent{
    0x3A3628B8, 0x1982, 0x4AB8, {0x8C, 0xF9, 0x5E, 0xAD, 0xC3, 0x15, 0xA3, 0x12}};

// The registration interface for indexing plug-ins ("GoogleDesktop.IndexingRegistration").
class IGoogleDesktopRegisterIndexingPlugin : public IDispatch {
public:
    virtual HRESULT RegisterExtension(const BSTR& extension) = 0;

protected:
    ~IGoogleDesktopRegisterIndexingPlugin() = default;
};

class IGoogleDesktopRegistrar : public IDispatch {
public:
    // description: an array of VARIANT strings, name and value pairs.
    virtual HRESULT StartComponentRegistration(const BSTR& componentId, const VARIANT& description) = 0;
    virtual HRESULT GetRegistrationInterface(const BSTR& registrationType,
                                             IGoogleDesktopRegisterIndexingPlugin** registration) = 0;
    virtual HRESULT FinishComponentRegistration() = 0;
    virtual HRESULT UnregisterComponent(const BSTR& componentId) = 0;

protected:
    ~IGoogleDesktopRegistrar() = default;
};

class IGoogleDesktopEventFactory : public IDispatch {
public:
    virtual HRESULT CreateEvent(const BSTR& componentId, const BSTR& schemaName, IDispatch** event) = 0;

protected:
    ~IGoogleDesktopEventFactory() = default;
};

class IGoogleDesktopEvent : public IDispatch {
public:
    virtual HRESULT AddProperty(const BSTR& name, const VARIANT& value) = 0;
    virtual HRESULT Send(std::int32_t flags) = 0;

protected:
    ~IGoogleDesktopEvent() = default;
};
