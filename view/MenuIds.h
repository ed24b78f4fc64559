#pragma once
// Command ids of the grid's context menus that only the menus use: the ranges whose entries are built
// from the outline and the user's data, and the date menus' commands in their order.

#include "CommandIds.h"

namespace MenuRange {
// Each list is cut at its range's size, so no id of one range lands in the next.
constexpr unsigned categoryFirst = 4100;  // categories by name
constexpr unsigned categoryLast = 4139;
constexpr unsigned outlineFirst = 4180;  // link with an outline of the user's list
constexpr unsigned outlineLast = 4499;
constexpr unsigned filterFirst = 4700;  // the outline's filters
constexpr unsigned filterLast = 4999;
constexpr unsigned viewFirst = 5000;  // the outline's views
constexpr unsigned viewLast = 5099;
constexpr unsigned contactFirst = 5100;  // contacts
constexpr unsigned contactLast = 5999;
constexpr unsigned keywordFirst = 6000;  // keywords of the user's keyword database
constexpr unsigned keywordLast = 9999;

struct CRange {
    unsigned first;
    unsigned last;
};
// Every range the grid answers (the ids between them belong to the Outline Manager and the templates).
constexpr CRange gridRanges[] = {{categoryFirst, categoryLast}, {outlineFirst, outlineLast}, {filterFirst, filterLast},
                                 {viewFirst, viewLast},         {contactFirst, contactLast}, {keywordFirst, keywordLast}};
}  // namespace MenuRange

namespace MenuCmd {
// Date menus: "&Select Date...", "&No Date", "&Yesterday", "&Today", "T&omorrow", "End of &Week",
// "End of &Month", "Ne&xt Month" (the completed-date menu has the first five).
constexpr unsigned startDates[8] = {Cmd::startSelectDate, Cmd::startNoDate,    Cmd::startYesterday,  Cmd::startToday,
                                    Cmd::startTomorrow,   Cmd::startEndOfWeek, Cmd::startEndOfMonth, Cmd::startNextMonth};
constexpr unsigned dueDates[8] = {Cmd::dueSelectDate, Cmd::dueNoDate,    Cmd::dueYesterday,  Cmd::dueToday,
                                  Cmd::dueTomorrow,   Cmd::dueEndOfWeek, Cmd::dueEndOfMonth, Cmd::dueNextMonth};
constexpr unsigned completedDates[5] = {Cmd::completedSelectDate, Cmd::completedNoDate, Cmd::completedYesterday,
                                        Cmd::completedToday, Cmd::completedTomorrow};
}  // namespace MenuCmd

// Messages to the grid.
namespace ViewMsg {
constexpr unsigned outlineLinkDrop = 1146;  // an outline dropped from the Outline Manager
}  // namespace ViewMsg
