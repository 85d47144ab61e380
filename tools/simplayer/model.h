// The simulated player's playlist and transport, shared by every protocol. Plain C++ without Win32:
// the clock comes in as milliseconds, so the model can be driven by hand.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

enum class PlayState { Stopped, Paused, Playing };

struct Track {
    const char* name;  // "Artist - Title"
    int seconds;
};

// The fixed playlist every simulated player plays.
constexpr Track kPlaylist[] = {
    {"Nadia Vell - Harbour Lights", 215},
    {"The Copper Lanterns - Slow Tide", 187},
    {"Orrin Dale - Paper Satellites", 242},
    {"Mira Kestane - Northbound", 166},
};
constexpr int kTrackCount = sizeof(kPlaylist) / sizeof(kPlaylist[0]);

class Model {
  public:
    // track is 0-based; position in milliseconds. frozen keeps the position where it is.
    Model(PlayState state, int track, int positionMs, bool repeat, bool shuffle, bool frozen,
          std::uint64_t nowMs);

    // Brings the position up to nowMs, moving on to the next track at the end of one. Every command
    // and query is answered right after a call to Advance.
    void Advance(std::uint64_t nowMs);

    // A stopped player starts its track from the beginning, a paused one resumes.
    void Play();
    // Pauses a playing player; anything else is left alone.
    void Pause();
    // The pause button of players that toggle with it: pauses when playing, resumes when paused.
    void TogglePause();
    void Stop();
    // Next and previous wrap around the playlist and keep the play state, from the track's start.
    void Next();
    void Prev();

    PlayState state() const { return state_; }
    int track() const { return track_; }  // 0-based
    int trackNumber() const { return track_ + 1; }
    const char* title() const { return kPlaylist[track_].name; }
    int lengthMs() const { return kPlaylist[track_].seconds * 1000; }
    int positionMs() const { return positionMs_; }
    int remainingMs() const { return lengthMs() - positionMs_; }

    bool repeat() const { return repeat_; }
    bool shuffle() const { return shuffle_; }
    void setRepeat(bool on) { repeat_ = on; }
    void setShuffle(bool on) { shuffle_ = on; }

  private:
    int ShuffledTrack();
    void StartTrack(int track);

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
