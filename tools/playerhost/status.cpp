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

// What the twenty exports cannot show of a shipped driver (that it has no options at all, that its
// ClosePlayer leaves the player open) comes from its row of the driver table, found by the two names
// it hands out; a driver the table does not know is taken at its word.
Limits LimitsOf(const std::string& player, const std::string& exe) {
    for (const DriverInfo& d : kDrivers)
        if (player == d.playerName && exe == d.exeName)
            return {d.options == ::OptionForm::None, !d.closesPlayer};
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
    if (repeat.value != kUnwritten) return OptionForm::Pointer;
    return LimitsOf(identity.player, identity.exe).noOptions ? OptionForm::None : OptionForm::Result;
}

std::optional<bool> Value(OptionForm form, int option, const Answer& a) {
    if (!Readable(form, option)) return {};
    if (form == OptionForm::Result) return a.result != 0;
    if (a.value == kUnwritten) return {};  // the player went away between two calls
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
    Status s = ReadIdentity(d);
    s.title = ReadTitle(d);
    s.position = api.GetPlaybackPos(ctx);
    s.length = api.GetTrackLen(ctx);
    s.paused = api.isPaused(ctx) != 0;
    const int volume = api.GetVolume(ctx);
    if (volume != -1) s.volume = volume;
    s.repeat = ReadOption(d, s, kOptionRepeat);
    s.shuffle = ReadOption(d, s, kOptionShuffle);
    return s;
}

}  // namespace playerhost
