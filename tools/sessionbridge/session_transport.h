// The media session as a protocol window plays it: the view's snapshot (players/tern/view.h), copied
// at every message and tick without waiting for the service, and the commands queued to the view's
// worker, answered at once.
#pragma once

#include <string>

#include "transport.h"
#include "view.h"

namespace bridge {

class SessionTransport : public sim::Transport {
  public:
    explicit SessionTransport(tern::View* view) : view_(view) {}

    // Copies the snapshot when it changed; the clock is the system's, as the snapshot's timeline is.
    void Advance(std::uint64_t nowMs) override;

    void Play() override { Queue(tern::Command::Play); }
    void Pause() override { Queue(tern::Command::Pause); }
    void TogglePause() override { Queue(tern::Command::PlayPause); }
    void Stop() override { Queue(tern::Command::Stop); }
    void Next() override { Queue(tern::Command::Next); }
    void Prev() override { Queue(tern::Command::Previous); }

    sim::PlayState state() const override;
    int track() const override { return -1; }  // a session has no playlist
    const char* title() const override { return title_.c_str(); }
    int lengthMs() const override;
    int positionMs() const override;

    // Repeat is on in either of the session's repeat modes, as tern reads it; an option just set
    // reads as set until the session's next change shows it, so that a companion that toggles
    // answers the new value.
    bool repeat() const override { return repeatSet_ >= 0 ? repeatSet_ != 0 : snapshot_.repeat > 0; }
    bool shuffle() const override { return shuffleSet_ >= 0 ? shuffleSet_ != 0 : snapshot_.shuffle > 0; }
    // On is the whole list's repeat, as tern sets it.
    void setRepeat(bool on) override;
    void setShuffle(bool on) override;

    bool current() const { return snapshot_.current; }

  private:
    static void Take(const tern::Snapshot& s, void* sink);
    void Queue(tern::Command c, int value = 0) { tern::Send(view_, c, value, 0); }

    tern::View* view_;
    tern::Snapshot snapshot_{};  // its text pointers are not kept: the text is in title_
    bool taken_ = false;
    std::string title_;  // UTF-8, as the protocol windows take it
    INT64 now_ = 0;      // FILETIME of the last Advance
    int repeatSet_ = -1, shuffleSet_ = -1;
};

// The system time as a FILETIME count, the snapshot's clock.
INT64 FileTimeNow();
// The session's UTF-16 text in UTF-8, as the protocol windows and the status take it.
std::string Utf8(const wchar_t* text, int length);

}  // namespace bridge
