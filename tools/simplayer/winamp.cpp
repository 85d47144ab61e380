// Winamp 2.x's main window: WM_COMMAND button ids, WM_USER queries with the query id in lParam, and
// a caption that carries the title before the "- Winamp" marker.
#include "sim_window.h"

namespace sim {

namespace {

constexpr WPARAM kCmdClose = 40001;
constexpr WPARAM kCmdOpenFiles = 40029;  // the eject button
constexpr WPARAM kCmdPrev = 40044;
constexpr WPARAM kCmdPlay = 40045;
constexpr WPARAM kCmdPause = 40046;  // toggles
constexpr WPARAM kCmdStop = 40047;
constexpr WPARAM kCmdNext = 40048;

constexpr LPARAM kQueryState = 104;
constexpr LPARAM kQueryTime = 105;
constexpr LPARAM kSetVolume = 122;
constexpr LPARAM kGetShuffle = 250;
constexpr LPARAM kGetRepeat = 251;
constexpr LPARAM kSetShuffle = 252;
constexpr LPARAM kSetRepeat = 253;

class WinampWindow : public PlayerWindow {
  public:
    WinampWindow(const DriverInfo& row, std::unique_ptr<Transport> transport, const Options& options)
        : PlayerWindow(row.windowClass, std::move(transport), options), volume_(options.volume) {}

  protected:
    bool Visible() const override { return true; }
    int NativeVolume() const override { return volume_; }

    // "<n>. <Artist - Title> - Winamp", with the state after the marker as Winamp shows it; without
    // a playlist (a media session) no number.
    void Refresh() override {
        std::string caption = model_.title() + std::string(" - Winamp");
        if (model_.trackNumber() > 0) caption = std::to_string(model_.trackNumber()) + ". " + caption;
        if (model_.state() == PlayState::Paused) caption += " [Paused]";
        if (model_.state() == PlayState::Stopped) caption += " [Stopped]";
        SetText(hwnd_, caption_, caption);
    }

    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == WM_COMMAND) return Command(LOWORD(wParam));
        if (message != WM_USER) return false;
        result = Query(lParam, wParam);
        return true;
    }

  private:
    bool Command(WPARAM id) {
        switch (id) {
        case kCmdClose:
            if (!options_.standIn) DestroyWindow(hwnd_);
            break;
        case kCmdOpenFiles: CountEject(); break;
        case kCmdPrev: model_.Prev(); break;
        case kCmdPlay: model_.Play(); break;
        case kCmdPause: model_.TogglePause(); break;
        case kCmdStop: model_.Stop(); break;
        case kCmdNext: model_.Next(); break;
        default: return false;
        }
        return true;
    }

    LRESULT Query(LPARAM id, WPARAM datum) {
        switch (id) {
        case kQueryState:
            return model_.state() == PlayState::Playing ? 1 : model_.state() == PlayState::Paused ? 3 : 0;
        case kQueryTime:
            if (datum == 1) return model_.lengthMs() / 1000;
            // Winamp has no position to give while stopped.
            return model_.state() == PlayState::Stopped ? -1 : model_.positionMs();
        case kSetVolume:
            if (!options_.standIn) volume_ = static_cast<int>(datum);
            return 0;
        case kGetShuffle: return model_.shuffle();
        case kGetRepeat: return model_.repeat();
        case kSetShuffle: model_.setShuffle(datum != 0); return 0;
        case kSetRepeat: model_.setRepeat(datum != 0); return 0;
        default: return 0;
        }
    }

    int volume_;  // Winamp's scale is 0 to 255
    std::string caption_;
};

}  // namespace

std::unique_ptr<PlayerWindow> MakeWinamp(const DriverInfo& row, std::unique_ptr<Transport> transport,
                                         const Options& options) {
    return std::make_unique<WinampWindow>(row, std::move(transport), options);
}

}  // namespace sim
