#pragma once
// Typing or an insertion refused because the text is at its length limit. The bell alone often says
// nothing (many desktops keep it silent, and an X server without a speaker has none), so the status
// bar gives the reason for a few seconds too.

void SignalTextLimit();
