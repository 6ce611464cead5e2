// DOS date and time words against host time. The words are local time,
// two-second steps, 1980 to 2107; host times outside are clamped to the ends.
// Words that name no moment (month or day 0, a day past its month's end,
// hour over 23, minute over 59, seconds over 58) stand for 1980-01-01 00:00.
#ifndef PACKLY_PLATFORM_DOS_DOS_CLOCK_H
#define PACKLY_PLATFORM_DOS_DOS_CLOCK_H

#include <ctime>

#include "platform/win16.h"

void DosClockFromHost(time_t moment, WORD* time, WORD* date);
bool DosClockNamesMoment(WORD time, WORD date);
time_t HostFromDosClock(WORD time, WORD date);

#endif
