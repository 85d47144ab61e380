// Nerine player's main window: one command message whose wParam is the command code, and a separate
// title window whose text is the current song title.
#include "sim_window.h"

namespace sim {

namespace {

constexpr UINT NERINE_COMMAND = WM_USER + 3;
constexpr WPARAM kCmdClose = 40001;  // WM_COMMAND

enum : WPARAM {
    NERINE_GETSTATE = 1,
    NERINE_PREV = 10,
    NERINE_STOP = 11,
    NERINE_PLAY = 12,
    NERINE_PAUSE = 13,  // pauses when playing, resumes when paused
    NERINE_NEXT = 14,
    NERINE_GETPOSITION = 19,
    NERINE_SETVOLUME = 20,
    NERINE_GETVOLUME = 21,
    NERINE_GETTITLEWINDOW = 25,
    NERINE_GETREMAINING = 33,
};

constexpr char kTitleClass[] = "Nerine - Title";

class NerineWindow : public PlayerWindow {
  public:
    // Multiplying by 257 spreads 0 to 255 over the whole 0 to 65535: 255 becomes 65535 and the
    // default 200 becomes 51400.
    NerineWindow(const DriverInfo& row, std::unique_ptr<Transport> transport, const Options& options)
        : PlayerWindow(row.windowClass, std::move(transport), options), volume_(options.volume * 257) {}

    bool Create(HINSTANCE instance, int show) override {
        // A window of its own, not a child: the driver only ever sees its handle.
        if (!RegisterClassOnce(instance, kTitleClass, TitleProc)) return false;
        // Made before the main window, because the base Create calls Refresh, which already writes
        // the first title into it.
        title_ = CreateWindowExW(0, Wide(kTitleClass).c_str(), L"", WS_POPUP, 0, 0, 300, 20, nullptr, nullptr,
                                 instance, nullptr);
        if (!title_) return false;
        // TitleProc finds the player through this slot. Messages sent during creation come before
        // it is set and go straight to DefWindowProcW.
        SetWindowLongPtrW(title_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return PlayerWindow::Create(instance, show);
    }

  protected:
    bool Visible() const override { return true; }
    int NativeVolume() const override { return volume_; }

    void Refresh() override {
        // Each window has its own record of the text last set, so a tick within the same track
        // sets nothing.
        SetText(title_, titleShown_, model_.title());
        SetText(hwnd_, caption_, std::string("Nerine - ") + model_.title());
    }

    void OnDestroy() override {
        // The title window has no owner or parent, so Windows does not destroy it along with the
        // main window.
        if (title_) DestroyWindow(title_);
        title_ = nullptr;
    }

    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        // Only the low word holds the command code; the high word of a WM_COMMAND carries the
        // notification code.
        if (message == WM_COMMAND && LOWORD(wParam) == kCmdClose) {
            if (!options_.standIn) DestroyWindow(hwnd_);
            return true;
        }
        if (message != NERINE_COMMAND) return false;
        // A command answers 1. The queries below put their own value in its place, and an unknown
        // code answers 0 but still counts as handled.
        result = 1;
        switch (wParam) {
        case NERINE_GETSTATE:
            result = model_.state() == PlayState::Playing ? 1 : model_.state() == PlayState::Paused ? 2 : 0;
            break;
        case NERINE_PREV: model_.Prev(); break;
        case NERINE_STOP: model_.Stop(); break;
        case NERINE_PLAY: model_.Play(); break;
        case NERINE_PAUSE: model_.TogglePause(); break;
        case NERINE_NEXT: model_.Next(); break;
        // Milliseconds, already current because Handle advances the model before it calls
        // OnMessage.
        case NERINE_GETPOSITION: result = model_.positionMs(); break;
        case NERINE_SETVOLUME:
            if (!options_.standIn) volume_ = static_cast<int>(lParam);
            break;
        case NERINE_GETVOLUME: result = volume_; break;
        case NERINE_GETTITLEWINDOW:
            result = options_.titleWindow ? reinterpret_cast<LRESULT>(title_) : 0;
            break;
        case NERINE_GETREMAINING: result = model_.remainingMs(); break;
        default: result = 0; break;
        }
        return true;
    }

  private:
    // The driver reads the title with WM_GETTEXT: bring the title up to the moment of asking.
    static LRESULT CALLBACK TitleProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<NerineWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // The length is usually asked for before the text, so both bring the title up to date.
        // Sync may set this window's text, which comes back here as WM_SETTEXT; that message is
        // not matched, so the call does not recurse.
        if (self && (message == WM_GETTEXT || message == WM_GETTEXTLENGTH)) self->Sync();
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    int volume_;  // 0 to 65535
    HWND title_ = nullptr;
    std::string titleShown_;
    std::string caption_;
};

}  // namespace

std::unique_ptr<PlayerWindow> MakeNerine(const DriverInfo& row, std::unique_ptr<Transport> transport,
                                         const Options& options) {
    return std::make_unique<NerineWindow>(row, std::move(transport), options);
}

}  // namespace sim
