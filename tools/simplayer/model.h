// The simulated player's playlist and transport, shared by every protocol. Plain C++ without Win32:
// the clock comes in as milliseconds, so the model can be driven by hand.
#pragma once

#include <cstdint>
#include <string>

#include "transport.h"

namespace sim {

struct Track {
    const char* name;  // "Artist - Title", in UTF-8
    int seconds;
};

// The fixed playlist every simulated player plays unless told otherwise: plain ASCII.
constexpr Track kPlaylist[] = {
    {"Nadia Vell - Harbour Lights", 215},
    {"The Copper Lanterns - Slow Tide", 187},
    {"Orrin Dale - Paper Satellites", 242},
    {"Mira Kestane - Northbound", 166},
};
constexpr int kTrackCount = sizeof(kPlaylist) / sizeof(kPlaylist[0]);

// The second playlist (--playlist unicode): titles that no single ANSI code page holds, so that an
// ANSI read loses something on every system. Czech and Hungarian letters outside cp1252, Cyrillic,
// Japanese, and a character beyond the BMP (U+1F3B5, a surrogate pair in UTF-16).
constexpr Track kUnicodePlaylist[] = {
    {"Zdeňka Řehořová - Kőhíd", 204},
    {"Ирина Волкова - Северный ветер", 231},
    {"春野さくら - 夜明けの歌", 178},
    {"Kateřina Sólyom - Hvězdy 🎵 星", 193},
};
static_assert(sizeof(kUnicodePlaylist) == sizeof(kPlaylist), "one track count for --track");

class Model : public Transport {
  public:
    // playlist: kTrackCount tracks; track is 0-based; position in milliseconds. frozen keeps the
    // position where it is.
    Model(const Track* playlist, PlayState state, int track, int positionMs, bool repeat, bool shuffle,
          bool frozen, std::uint64_t nowMs);

    // Brings the position up to nowMs, moving on to the next track at the end of one.
    void Advance(std::uint64_t nowMs) override;

    // A stopped player starts its track from the beginning, a paused one resumes.
    void Play() override;
    // Pauses a playing player; anything else is left alone.
    void Pause() override;
    // The pause button of players that toggle with it: pauses when playing, resumes when paused.
    void TogglePause() override;
    void Stop() override;
    // Next and previous wrap around the playlist and keep the play state, from the track's start.
    void Next() override;
    void Prev() override;

    PlayState state() const override { return state_; }
    int track() const override { return track_; }
    const char* title() const override { return playlist_[track_].name; }
    int lengthMs() const override { return playlist_[track_].seconds * 1000; }
    int positionMs() const override { return positionMs_; }

    bool repeat() const override { return repeat_; }
    bool shuffle() const override { return shuffle_; }
    void setRepeat(bool on) override { repeat_ = on; }
    void setShuffle(bool on) override { shuffle_ = on; }

  private:
    int ShuffledTrack();
    void StartTrack(int track);

    const Track* playlist_;
    PlayState state_;
    int track_;
    int positionMs_;
    bool repeat_;
    bool shuffle_;
    bool frozen_;
    std::uint64_t lastMs_;
    std::uint32_t random_ = 0x2545F491u;  // fixed seed: a shuffled run is the same every time
};

}  // namespace sim
