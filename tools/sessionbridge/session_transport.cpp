/*
 * Turns the tern view's snapshots into what a protocol window asks for: play state, length and
 * position in milliseconds, and a UTF-8 title. Advance has the view call Take, which copies the
 * snapshot when the session changed, and then stamps the clock. positionMs works from both, so the
 * position stands still between two Advance calls. setRepeat and setShuffle note the wanted value
 * before they queue the command.
 */
#include "session_transport.h"

namespace bridge {

namespace {

constexpr INT64 kTicksPerMs = 10000;

}  // namespace

std::string Utf8(const wchar_t* text, int length) {
    if (length <= 0) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

INT64 FileTimeNow() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return static_cast<INT64>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

void SessionTransport::Take(const tern::Snapshot& s, void* sink) {
    auto* self = static_cast<SessionTransport*>(sink);
    if (self->taken_ && s.current == self->snapshot_.current && s.generation == self->snapshot_.generation)
        return;
    self->taken_ = true;
    self->snapshot_ = s;
    // The caller's text is not kept past this call, so no pointer to it may stay in the copy.
    self->snapshot_.title = nullptr;
    self->snapshot_.app = nullptr;
    // Only the copy runs under the view's lock; the text is converted once per change.
    self->title_ = s.current ? Utf8(s.title, s.titleLength) : std::string();
    // -1 hands repeat() and shuffle() back to the snapshot.
    self->repeatSet_ = self->shuffleSet_ = -1;
}

void SessionTransport::Advance(std::uint64_t) {
    tern::Read(view_, Take, this, 0);
    now_ = FileTimeNow();
}

sim::PlayState SessionTransport::state() const {
    if (!snapshot_.current) return sim::PlayState::Stopped;
    switch (snapshot_.status) {
    case tern::Status::Playing: return sim::PlayState::Playing;
    case tern::Status::Paused: return sim::PlayState::Paused;
    default: return sim::PlayState::Stopped;
    }
}

int SessionTransport::lengthMs() const {
    INT64 length = snapshot_.end - snapshot_.start;
    return snapshot_.current && length > 0 ? static_cast<int>(length / kTicksPerMs) : 0;
}

// As tern::PositionSeconds, in milliseconds: the protocols that count them get them.
int SessionTransport::positionMs() const {
    if (!snapshot_.current) return 0;
    INT64 length = snapshot_.end - snapshot_.start;
    if (length < 0) length = 0;
    INT64 at = snapshot_.position - snapshot_.start;
    if (snapshot_.status == tern::Status::Playing && snapshot_.updated > 0 && now_ > snapshot_.updated) {
        double rate = snapshot_.rateKnown ? snapshot_.rate : 1.0;
        // Ticks are 100 ns: at rate 1.5, 20,000,000 ticks since the update add 30,000,000, or 3000
        // ms.
        at += static_cast<INT64>(static_cast<double>(now_ - snapshot_.updated) * rate);
    }
    if (at < 0) at = 0;
    // Without a timeline length is 0, and so is the position.
    if (at > length) at = length;
    return static_cast<int>(at / kTicksPerMs);
}

void SessionTransport::setRepeat(bool on) {
    repeatSet_ = on;
    Queue(tern::Command::Repeat, on ? 2 : 0);
}

void SessionTransport::setShuffle(bool on) {
    shuffleSet_ = on;
    Queue(tern::Command::Shuffle, on ? 1 : 0);
}

}  // namespace bridge
