// What a protocol window plays: the simulator's own model, or, in the session bridge, the system's
// current media session. The protocol windows (companion.cpp, winamp.cpp, nerine.cpp) ask and steer
// only this, so that one answering serves both programs.
#pragma once

#include <cstdint>

namespace sim {

enum class PlayState { Stopped, Paused, Playing };

class Transport {
  public:
    virtual ~Transport() = default;

    // Brings the state up to nowMs (GetTickCount64). Every command and query is answered right after
    // a call to Advance.
    virtual void Advance(std::uint64_t nowMs) = 0;

    // A stopped player starts its track from the beginning, a paused one resumes.
    virtual void Play() = 0;
    // Pauses a playing player; anything else is left alone.
    virtual void Pause() = 0;
    // The pause button of players that toggle with it: pauses when playing, resumes when paused.
    virtual void TogglePause() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual void Prev() = 0;

    virtual PlayState state() const = 0;
    // 0-based; -1 where there is no playlist (a media session).
    virtual int track() const = 0;
    int trackNumber() const { return track() + 1; }
    virtual const char* title() const = 0;  // "Artist - Title", in UTF-8
    virtual int lengthMs() const = 0;
    virtual int positionMs() const = 0;
    int remainingMs() const { return lengthMs() - positionMs(); }

    virtual bool repeat() const = 0;
    virtual bool shuffle() const = 0;
    virtual void setRepeat(bool on) = 0;
    virtual void setShuffle(bool on) = 0;
};

}  // namespace sim
