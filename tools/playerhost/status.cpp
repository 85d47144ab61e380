#include "status.h"

#include "driver_table.h"
#include "text.h"

namespace playerhost {

namespace {

constexpr int kTitleCapacity = 1024;  // bytes of the A form, UTF-16 units of the W form
// The longest name a driver hands out is 21 bytes; the rest is headroom for a foreign driver.
constexpr int kNameCapacity = 256;

// Drivers come in three option forms that a host cannot tell apart up front: the value stored
// through the pointer with result 1; the repeat value returned as the result with the pointer left
// alone (shuffle then reads 0 whatever it is); or 0 for every id. So the pointer is pre-set to a
// sentinel that no player answers with: if it changed, the value is what was stored; if not, the
// result itself is the repeat value, and shuffle cannot be read.
constexpr int kUnwritten = static_cast<int>(0x8BADF00Du);

}  // namespace

// What the twenty exports cannot show of a shipped driver (its option form, which a driver without
// options or one whose value is unknown could hide; that its ClosePlayer leaves the player open)
// comes from its row of the driver table, found by the two names it hands out; a driver the table
// does not know is taken at its word.
Limits LimitsOf(const std::string& player, const std::string& exe) {
    for (const DriverInfo& d : kDrivers) {
        if (player != d.playerName || exe != d.exeName) continue;
        const OptionForm form = d.options == ::OptionForm::ThroughPointer   ? OptionForm::Pointer
                                : d.options == ::OptionForm::RepeatAsResult ? OptionForm::Result
                                                                            : OptionForm::None;
        return {form, !d.closesPlayer};
    }
    return {};
}

std::string ReadName(int(PLAYER_CALL* get)(char*, int)) {
    char buffer[kNameCapacity] = {};
    get(buffer, kNameCapacity);
    buffer[kNameCapacity - 1] = 0;
    return Utf8FromAnsi(buffer);
}

namespace {

// One read of an option with the sentinel set; the form it shows, when it is the repeat read.
struct Answer {
    int value = kUnwritten;
    int result = 0;
};
Answer Ask(const Driver& d, int option) {
    Answer a;
    a.result = d.api().GetPlayerOptions(d.ctx(), option, &a.value);
    return a;
}

OptionForm FormOf(const Answer& repeat, const Status& identity) {
    if (const std::optional<OptionForm> known = LimitsOf(identity.player, identity.exe).form) return *known;
    return repeat.value != kUnwritten ? OptionForm::Pointer : OptionForm::Result;
}

std::optional<bool> Value(OptionForm form, int option, const Answer& a) {
    if (!Readable(form, option)) return {};
    if (form == OptionForm::Result) return a.result != 0;
    // Stored with the result 1 is a value; the result 0 says the player did not tell (a session that
    // has no repeat mode), and an unwritten pointer that it went away between two calls.
    if (a.value == kUnwritten || a.result == 0) return {};
    return a.value != 0;
}

// Without the player a driver of the pointer form may store nothing: the form is kept only once it
// has been read from a running player.
OptionForm Keep(Driver& d, const Status& identity, OptionForm form) {
    if (identity.running) d.form = form;
    return form;
}

}  // namespace

bool Readable(OptionForm form, int option) {
    return form == OptionForm::Pointer || (form == OptionForm::Result && option == kOptionRepeat);
}

OptionForm ReadForm(Driver& d, const Status& identity) {
    return d.form ? *d.form : Keep(d, identity, FormOf(Ask(d, kOptionRepeat), identity));
}

std::optional<bool> ReadOption(Driver& d, const Status& identity, int option) {
    if (!d.form && option == kOptionRepeat) {
        // The read that shows the form gives the value too.
        const Answer a = Ask(d, option);
        return Value(Keep(d, identity, FormOf(a, identity)), option, a);
    }
    const OptionForm form = ReadForm(d, identity);
    if (!Readable(form, option)) return {};  // nothing to ask the driver for
    return Value(form, option, Ask(d, option));
}

std::string ReadTitle(const Driver& d) {
    if (d.api().GetSongTitleW) {
        wchar_t title[kTitleCapacity];
        title[0] = 0;
        d.api().GetSongTitleW(d.ctx(), title, kTitleCapacity);
        title[kTitleCapacity - 1] = 0;
        return Utf8(title);
    }
    char title[kTitleCapacity];
    title[0] = 0;
    d.api().GetSongTitle(d.ctx(), title, kTitleCapacity);
    title[kTitleCapacity - 1] = 0;
    return Utf8FromAnsi(title);
}

Status ReadIdentity(const Driver& d) {
    Status s;
    s.driver = d.name();
    s.player = ReadName(d.api().GetPlayerName);
    s.exe = ReadName(d.api().GetEXE);
    s.running = d.api().isPlayerOpened(d.ctx()) != 0;
    return s;
}

Status ReadStatus(Driver& d) {
    const player_host::Api& api = d.api();
    PlayerContext* ctx = d.ctx();
    Status identity = ReadIdentity(d);
    if (!identity.running) return identity;
    Status s = identity;
    s.title = ReadTitle(d);
    s.position = api.GetPlaybackPos(ctx);
    s.length = api.GetTrackLen(ctx);
    s.paused = api.isPaused(ctx) != 0;
    const int volume = api.GetVolume(ctx);
    if (volume != -1) s.volume = volume;
    s.repeat = ReadOption(d, s, kOptionRepeat);
    s.shuffle = ReadOption(d, s, kOptionShuffle);
    // A player that closed during the reads answered some of them with the driver's fall-backs.
    if (api.isPlayerOpened(ctx)) return s;
    Status gone = identity;
    gone.running = false;
    return gone;
}

}  // namespace playerhost
