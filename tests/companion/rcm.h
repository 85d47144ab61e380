// The companion remote-control messages as the tests know them, written out independently of the
// drivers' own header so that a wrong number there shows up as a wrong message here.
#pragma once

#include <windows.h>

#include "recorder.h"

namespace rcm {

constexpr UINT PLAY = 1025;
constexpr UINT STOP = 1026;
constexpr UINT PAUSE = 1027;
constexpr UINT NEXT = 1028;
constexpr UINT PREV = 1029;
constexpr UINT EJECT = 1030;
constexpr UINT SETVOLUME = 1031;
constexpr UINT GETSTATE = 1032;
constexpr UINT GETLENGTH = 1033;
constexpr UINT GETPOSITION = 1034;
constexpr UINT GETVOLUME = 1035;
constexpr UINT GETREPEAT = 1036;
constexpr UINT SETREPEAT = 1037;
constexpr UINT SHUFFLE = 1038;
constexpr UINT UPDATETITLE = 1039;
constexpr UINT SETSHUFFLE = 1040;

// One message sent to the companion window, lParam 0.
inline Sent To(UINT msg, WPARAM wp = 0) {
    return {kPlayerWnd, msg, wp, 0};
}

}  // namespace rcm
