// The companion plug-ins' remote-control windows. One message set, under each row's window class;
// each companion has its own state numbers, time unit, volume scale and option messages, which
// kCompanions keeps for each companion-window row of the driver table.
#include <cstring>

#include "sim_window.h"

namespace sim {

namespace {

constexpr UINT RCM_PLAY = WM_USER + 1;
constexpr UINT RCM_STOP = WM_USER + 2;
constexpr UINT RCM_PAUSE = WM_USER + 3;
constexpr UINT RCM_NEXT = WM_USER + 4;
constexpr UINT RCM_PREV = WM_USER + 5;
constexpr UINT RCM_EJECT = WM_USER + 6;
constexpr UINT RCM_SETVOLUME = WM_USER + 7;
constexpr UINT RCM_GETSTATE = WM_USER + 8;
constexpr UINT RCM_GETLENGTH = WM_USER + 9;
constexpr UINT RCM_GETPOSITION = WM_USER + 10;
constexpr UINT RCM_GETVOLUME = WM_USER + 11;
constexpr UINT RCM_GETREPEAT = WM_USER + 12;
constexpr UINT RCM_SETREPEAT = WM_USER + 13;
constexpr UINT RCM_SHUFFLE = WM_USER + 14;
constexpr UINT RCM_UPDATETITLE = WM_USER + 15;
constexpr UINT RCM_SETSHUFFLE = WM_USER + 16;

struct Companion {
    const char* driver;
    int stopped, paused, playing;  // the companion's own state numbers
    int msPerUnit;                 // 1000: times in seconds; 1: in milliseconds
    int (*volumeFromInterface)(int volume);
    // Windows Media Player's companion: RCM_SETREPEAT and RCM_SETSHUFFLE carry the new value and
    // RCM_SHUFFLE is the shuffle query. The others take RCM_SETREPEAT and RCM_SHUFFLE as toggles.
    bool valueOptions;
};

int FoobarVolume(int v) {
    return -((255 - v) * 10000 / 255);
}  // -10000 silent .. 0 full
int SameVolume(int v) {
    return v;
}
int PercentVolume(int v) {
    return v * 100 / 255;
}

constexpr Companion kCompanions[] = {
    {"grebe", 0, 1, 2, 1000, FoobarVolume, false},
    {"sorbet", 0, -1, 1, 1, SameVolume, false},
    {"gxp", 1, 2, 3, 1000, PercentVolume, true},  // WMP's own numbering
    {"rzx", 0, 1, 2, 1000, PercentVolume, false},
};

class CompanionWindow : public PlayerWindow {
  public:
    CompanionWindow(const Companion& kind, const DriverInfo& row, std::unique_ptr<Transport> transport,
                    const Options& options)
        : PlayerWindow(row.windowClass, std::move(transport), options),
          kind_(kind),
          volume_(kind.volumeFromInterface(options.volume)) {}

  protected:
    int NativeVolume() const override { return volume_; }

    bool OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) override {
        result = 1;
        switch (message) {
        case RCM_PLAY: model_.Play(); break;
        case RCM_STOP: model_.Stop(); break;
        case RCM_PAUSE: model_.Pause(); break;
        case RCM_NEXT: model_.Next(); break;
        case RCM_PREV: model_.Prev(); break;
        case RCM_EJECT: CountEject(); break;
        case RCM_SETVOLUME:
            if (!options_.standIn) volume_ = static_cast<int>(wParam);
            break;
        case RCM_GETVOLUME: result = volume_; break;
        case RCM_GETSTATE: result = StateCode(); break;
        case RCM_GETLENGTH: result = model_.lengthMs() / kind_.msPerUnit; break;
        case RCM_GETPOSITION: result = model_.positionMs() / kind_.msPerUnit; break;
        case RCM_GETREPEAT: result = model_.repeat(); break;
        case RCM_UPDATETITLE:
            // The driver reads the text with GetWindowText, which for another process's window
            // returns the stored text without asking us: it must be set before we answer.
            SetText(hwnd_, model_.title());
            break;
        case RCM_SETREPEAT:
            model_.setRepeat(kind_.valueOptions ? wParam != 0 : !model_.repeat());
            result = model_.repeat();
            break;
        case RCM_SHUFFLE:
            if (!kind_.valueOptions) model_.setShuffle(!model_.shuffle());
            result = model_.shuffle();
            break;
        case RCM_SETSHUFFLE:
            if (!kind_.valueOptions) return false;
            model_.setShuffle(wParam != 0);
            break;
        default: return false;
        }
        return true;
    }

  private:
    int StateCode() const {
        switch (model_.state()) {
        case PlayState::Stopped: return kind_.stopped;
        case PlayState::Paused: return kind_.paused;
        case PlayState::Playing: return kind_.playing;
        }
        return kind_.stopped;
    }

    const Companion& kind_;
    int volume_;
};

}  // namespace

std::unique_ptr<PlayerWindow> MakeCompanion(const DriverInfo& row, std::unique_ptr<Transport> transport,
                                            const Options& options, std::string& why) {
    for (const Companion& kind : kCompanions)
        if (!std::strcmp(row.name, kind.driver))
            return std::make_unique<CompanionWindow>(kind, row, std::move(transport), options);
    why = std::string("no companion of ") + row.name + " in tools/simplayer/companion.cpp's kCompanions";
    return nullptr;
}

}  // namespace sim
