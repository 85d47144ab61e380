// A player that publishes a system media session, as tern reaches it: a hidden window whose life is
// the session's, and the session's state in a named section that the service's stand-in
// (tools/sessionstand) reads; the stand-in's commands come back to the window (testkit/session_protocol.h).
// The timeline is a snapshot, as applications publish it: taken when the play state, the track or the
// options change (every tick when frozen, once with --session-rate or --session-snapshot once), so
// that a reader has to advance it by the time since.
#include <cstdlib>

#include "session_protocol.h"
#include "sim_window.h"

namespace sim {

namespace {

// FILETIME counts in units of 100 ns, 10000 to the millisecond. The timeline uses the same unit.
constexpr INT64 kTicksPerMs = 10000;

// What the --session-* options ask of the session. ParseScript fills it and Refresh copies most of
// it into the shared section for the reader to act on; title, nulls, disabled and snapshotOnce
// instead shape what Refresh publishes.
struct Script {
    SessionAnswer answer = SessionAnswer::Now;
    UINT32 scope = kScopeAll;
    UINT32 delayMs = 800;
    HRESULT errorCode = E_FAIL;
    UINT32 blockMs = 0;
    bool vanishing = false;
    bool nulls = false;           // null repeat, shuffle and rate
    std::string title = "track";  // track, title-only, empty, surrogate, huge
    UINT32 disabled = 0;          // SessionControl bits
    double rate = 0;              // 0: 1.0, refreshed snapshots
    bool snapshotOnce = false;
    bool events = true;
    UINT32 coldMs = 0;
    INT64 startSeconds = 0;                    // StartTime, the track's place on the timeline
    UINT32 silenceAfterMs = 0, silenceMs = 0;  // a silent service, from the player's start
};

// Base 0 takes decimal, 0x for hexadecimal and a leading 0 for octal, so 010 is 8. On failure out
// keeps its value, which leaves the callers' n at 0.
bool Number(const std::string& text, long long low, long long high, long long& out) {
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end || value < low || value > high) return false;
    out = value;
    return true;
}

// Finds one control's bit by its exact name, and leaves bit alone when there is no such name.
bool Control(const std::string& name, UINT32& bit) {
    static const struct {
        const char* name;
        UINT32 bit;
    } kNames[] = {{"play", kCtlPlay},       {"pause", kCtlPause},       {"stop", kCtlStop},
                  {"next", kCtlNext},       {"previous", kCtlPrevious}, {"toggle", kCtlToggle},
                  {"shuffle", kCtlShuffle}, {"repeat", kCtlRepeat}};
    for (const auto& n : kNames)
        if (name == n.name) {
            bit = n.bit;
            return true;
        }
    return false;
}

// The --session-* options, as pairs of name and value.
bool ParseScript(const std::vector<std::pair<std::string, std::string>>& options, Script& s,
                 std::string& error) {
    // Pairs apply in order, so a later one replaces an earlier one, except for --session-disable,
    // whose bits add up.
    for (const auto& [name, value] : options) {
        long long n = 0;
        bool ok = true;
        if (name == "--session-answer") {
            static const char* const kAnswers[] = {"now", "sync", "late", "never", "error", "fail"};
            ok = false;
            for (int i = 0; i < 6; ++i)
                if (value == kAnswers[i]) {
                    // The position in kAnswers becomes the enum value, so the list must keep the
                    // order of SessionAnswer.
                    s.answer = static_cast<SessionAnswer>(i);
                    ok = true;
                }
        } else if (name == "--session-scope") {
            if (value == "all") s.scope = kScopeAll;
            else if (value == "request") s.scope = kScopeRequest;
            else if (value == "properties") s.scope = kScopeProperties;
            else if (value == "commands") s.scope = kScopeCommands;
            else ok = false;
        } else if (name == "--session-delay") {
            ok = Number(value, 0, 600000, n);
            s.delayMs = static_cast<UINT32>(n);
        } else if (name == "--session-error") {
            // Only values with the top bit set pass, that is failure codes such as 0x80004005. The
            // step through UINT32 keeps the 32 bits as they are.
            ok = Number(value, 0x80000000LL, 0xFFFFFFFFLL, n);
            s.errorCode = static_cast<HRESULT>(static_cast<UINT32>(n));
        } else if (name == "--session-block") {
            ok = Number(value, 0, 600000, n);
            s.blockMs = static_cast<UINT32>(n);
        } else if (name == "--session-vanish") {
            ok = Number(value, 0, 1, n);
            s.vanishing = n;
        } else if (name == "--session-nulls") {
            ok = Number(value, 0, 1, n);
            s.nulls = n;
        } else if (name == "--session-title") {
            ok = value == "track" || value == "title-only" || value == "empty" || value == "surrogate" ||
                 value == "huge";
            s.title = value;
        } else if (name == "--session-disable") {
            size_t start = 0;
            // Walks a comma list: "play,stop" starts at 0, then at 5, then at 10, past the size of
            // 9. Because the test is <=, an empty value and the empty piece after a trailing comma
            // are looked at too, and refused as unknown names.
            while (ok && start <= value.size()) {
                size_t comma = value.find(',', start);
                std::string one =
                    value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                UINT32 bit = 0;
                ok = Control(one, bit);
                s.disabled |= bit;
                start = comma == std::string::npos ? value.size() + 1 : comma + 1;
            }
        } else if (name == "--session-rate") {
            char* end = nullptr;
            s.rate = std::strtod(value.c_str(), &end);
            // Zero is refused because Script uses it for no rate given. A NaN fails the
            // comparisons as well.
            ok = !value.empty() && !*end && s.rate > 0 && s.rate <= 16;
        } else if (name == "--session-events") {
            ok = value == "on" || value == "off";
            s.events = value == "on";
        } else if (name == "--session-cold") {
            ok = Number(value, 0, 600000, n);
            s.coldMs = static_cast<UINT32>(n);
        } else if (name == "--session-start") {
            ok = Number(value, 0, 100000000, n);
            s.startSeconds = n;
        } else if (name == "--session-silence") {
            // Two numbers of milliseconds, the wait and then the length: "2000,5000" is silent
            // from 2 s to 7 s after the start.
            size_t comma = value.find(',');
            long long length = 0;
            ok = comma != std::string::npos && Number(value.substr(0, comma), 0, 600000, n) &&
                 Number(value.substr(comma + 1), 0, 600000, length);
            s.silenceAfterMs = static_cast<UINT32>(n);
            s.silenceMs = static_cast<UINT32>(length);
        } else if (name == "--session-snapshot") {
            ok = value == "events" || value == "once";
            s.snapshotOnce = value == "once";
        } else {
            error = "unknown option " + name;
            return false;
        }
        // The field may already hold a value from the refused text, so a script must not be used
        // after a false return; MakeTern drops it.
        if (!ok) {
            error = "bad value '" + value + "' for " + name;
            return false;
        }
    }
    return true;
}

INT64 FileTimeNow() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return static_cast<INT64>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// Owns the shared section and the window that takes its commands. Create maps the section before
// it makes the window, Refresh publishes the model there after ticks and commands, and OnDestroy
// takes it down. The fields status_, track_, repeatShown_ and shuffleShown_ remember what was last
// published, so that Refresh can tell a change from mere passing time.
class SessionWindow : public PlayerWindow {
  public:
    SessionWindow(const Options& options, Script script)
        : PlayerWindow(kSessionClass, ModelOf(options), options),
          script_(std::move(script)),
          repeatMode_(options.repeat ? 2 : 0) {}

    bool Create(HINSTANCE instance, int show) override {
        // Backed by the paging file and not by a file on disk. A new section starts zeroed, which
        // gives sequence its even starting value.
        section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SessionState),
                                      kSessionSection);
        // For a name that already exists the call still returns a valid handle, and only the last
        // error tells the difference. It has to be read before another call can overwrite it.
        if (!section_ || GetLastError() == ERROR_ALREADY_EXISTS) return false;  // one session at a time
        if (script_.silenceMs) {
            // Turns the script's offsets into absolute times once, so that the reader can compare
            // them with its own system time. Without a silence both stay 0.
            silenceStart_ = FileTimeNow() + static_cast<INT64>(script_.silenceAfterMs) * kTicksPerMs;
            silenceEnd_ = silenceStart_ + static_cast<INT64>(script_.silenceMs) * kTicksPerMs;
        }
        state_ =
            static_cast<SessionState*>(MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, sizeof(SessionState)));
        if (!state_) return false;
        // Comes last because the base calls Refresh, which publishes the first state and needs the
        // mapping in place.
        return PlayerWindow::Create(instance, show);
    }

  protected:
    int NativeVolume() const override { return -1; }  // a session has no volume

    void OnDestroy() override {
        // The view goes before the handle. The named section disappears once no process holds it,
        // and the null pointer makes a later Refresh return at once.
        if (state_) UnmapViewOfFile(state_);
        if (section_) CloseHandle(section_);
        state_ = nullptr;
        section_ = nullptr;
    }

    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message != kSessionCommand) return false;
        result = 1;
        switch (wParam) {
        case kCmdPlay: model_.Play(); break;
        case kCmdPause: model_.Pause(); break;
        case kCmdStop: model_.Stop(); break;
        case kCmdToggle:
            // Model's TogglePause leaves a stopped player alone, so a toggle from stopped has to
            // go through Play.
            if (model_.state() == PlayState::Stopped) model_.Play();
            else model_.TogglePause();
            break;
        case kCmdNext: model_.Next(); break;
        case kCmdPrevious: model_.Prev(); break;
        case kCmdRepeat:
            // Keeps the mode as sent, for publishing, while the model learns only whether it is
            // nonzero.
            repeatMode_ = static_cast<int>(lParam);
            model_.setRepeat(repeatMode_ != 0);
            break;
        case kCmdShuffle: model_.setShuffle(lParam != 0); break;
        default: result = 0; break;
        }
        return true;
    }

    void Refresh() override {
        if (!state_) return;
        int status = model_.state() == PlayState::Playing ? 4 : model_.state() == PlayState::Paused ? 5 : 3;
        bool frozen = options_.frozen;
        // A script rate implies a single snapshot: the reader has to work out the position from it
        // at that rate, and fresh positions would hide the result.
        bool once = script_.snapshotOnce || script_.rate > 0;
        bool changed = !published_ || status != status_ || model_.track() != track_ ||
                       repeatMode_ != repeatShown_ || model_.shuffle() != shuffleShown_;
        // Passing time alone publishes nothing, so the snapshot ages while a track plays. A frozen
        // player goes on at every tick, which renews lastUpdated with the position unchanged.
        if (published_ && !changed && !frozen) return;
        // Seconds to 100 ns units: a start of 60 becomes 600000000.
        const INT64 start = script_.startSeconds * 10000000;
        // The count is odd while the fields are being written and even when they are done: 0, 1,
        // 2. A reader that sees an odd number, or a different one after copying, knows that its
        // copy may be mixed and can try again. An early return between the two increments would
        // leave it odd.
        InterlockedIncrement(&state_->sequence);
        // Keeps the writes below from becoming visible before the odd count.
        MemoryBarrier();
        // The first publication always sets a position. Later ones leave it alone in once mode,
        // though status, track length and texts still follow the player.
        if (!published_ || (!once && (changed || frozen))) {
            state_->position = start + static_cast<INT64>(model_.positionMs()) * kTicksPerMs;
            // Belongs with position: a reader adds the time since then, so the two must change
            // together.
            state_->lastUpdated = FileTimeNow();
        }
        state_->playerProcess = GetCurrentProcessId();
        state_->status = status;
        state_->startTime = start;
        // With a start of 60 s, the 215 s first track ends at 275 s on the timeline.
        state_->endTime = start + static_cast<INT64>(model_.lengthMs()) * kTicksPerMs;
        state_->rateKnown = !script_.nulls;
        state_->rate = script_.rate > 0 ? script_.rate : 1.0;
        // Minus 1 tells the reader that the value is null, for shuffle as well. A null rate is
        // marked by rateKnown, and rate itself is still filled in.
        state_->repeatMode = script_.nulls ? -1 : repeatMode_;
        state_->shuffle = script_.nulls ? -1 : model_.shuffle();
        // The script can only take controls away; a bit that kCtlDefault lacks stays off.
        state_->controls = kCtlDefault & ~script_.disabled;
        state_->answer = script_.answer;
        state_->scope = script_.scope;
        state_->delayMs = script_.delayMs;
        state_->errorCode = script_.errorCode;
        state_->blockMs = script_.blockMs;
        state_->vanishing = script_.vanishing;
        state_->events = script_.events;
        state_->coldMs = script_.coldMs;
        state_->silenceStart = silenceStart_;
        state_->silenceEnd = silenceEnd_;
        PublishTexts();
        // The texts and fields must be visible before the count turns even again.
        MemoryBarrier();
        InterlockedIncrement(&state_->sequence);
        published_ = true;
        // From here on the values count as published, and the next call compares against them.
        status_ = status;
        track_ = model_.track();
        repeatShown_ = repeatMode_;
        shuffleShown_ = model_.shuffle();
    }

  private:
    // Copies at most room characters and no terminator, so the reader has to go by length. What an
    // earlier, longer text left behind n stays in the buffer. A null text is marked by a length of
    // -1.
    void Put(const std::wstring& text, bool isNull, wchar_t* to, INT32& length, size_t room) {
        size_t n = text.size() < room ? text.size() : room;
        text.copy(to, n);
        length = isNull ? -1 : static_cast<INT32>(n);
    }

    // The track's "Artist - Title" apart, or the script's hostile title.
    void PublishTexts() {
        std::wstring whole = Wide(model_.title());
        // In "Nadia Vell - Harbour Lights" the separator is at 10, so the artist is the first 10
        // characters and the title starts at 13. A track name must contain the separator, as those
        // of both playlists do.
        size_t dash = whole.find(L" - ");
        std::wstring artist = whole.substr(0, dash), title = whole.substr(dash + 3);
        bool artistNull = false, titleNull = false;
        const std::string& kind = script_.title;
        if (kind == "title-only") {
            artistNull = true;
        } else if (kind == "empty") {
            title.clear();
            artist.clear();
            titleNull = artistNull = true;
        } else if (kind == "surrogate") {
            // A high surrogate with no low one after it, mid-title, and a lone low one at its end.
            title = L"Lone \xD83C surrogate \xDFB5";
        } else if (kind == "huge") {
            title.assign(65536, L'x');
            // Replaces five characters with five, so the length stays 65536 until Put cuts it to
            // its room.
            title.replace(0, 5, L"Huge ");
            artistNull = true;
        }
        Put(title, titleNull, state_->title, state_->titleLength, kSessionTextMax);
        // The room must not exceed the artist array in SessionState, because Put writes up to that
        // many characters.
        Put(artist, artistNull, state_->artist, state_->artistLength, 256);
    }

    Script script_;
    // The mode as a number, next to the model's plain on or off.
    int repeatMode_;
    HANDLE section_ = nullptr;
    SessionState* state_ = nullptr;
    bool published_ = false;
    INT64 silenceStart_ = 0, silenceEnd_ = 0;
    // The -1 values match no real track or repeat mode, though published_ alone already forces the
    // first publication.
    int status_ = 0, track_ = -1, repeatShown_ = -1;
    bool shuffleShown_ = false;
};

}  // namespace

std::unique_ptr<PlayerWindow> MakeTern(const Options& options, std::string& error) {
    Script script;
    // The script is checked before any window or section exists, so a bad option leaves nothing to
    // undo. The window keeps a reference to options, which must outlive it.
    if (!ParseScript(options.session, script, error)) return nullptr;
    return std::make_unique<SessionWindow>(options, std::move(script));
}

}  // namespace sim
