#pragma once
// The line-wrapping engine of the outline layout. LineWrap.cpp wraps a text into lines no wider than the
// room its row leaves, measuring a piece of the text at a time, and wraps an edited text again around its
// edit only: the layout's WrapItemText and RewrapRow are defined there.

// The wrap extent of text starting at left: the room the " Outline" column (right edge width) leaves
// it. Lines never reach past the column, where they would be cut off; where there is no room at all (very
// deep levels in a narrow column) every line holds one character.
int WrapExtent(int width, int left);
