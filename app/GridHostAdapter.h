#pragma once
// The grid's window services (view/GridHost.h) answered by the application: the main frame's
// accelerator tables and opening outline files the way the File menu does.

class IGridHost;

// The application's host, to register with SetGridHost once the main frame exists.
IGridHost& GetAppGridHost();
