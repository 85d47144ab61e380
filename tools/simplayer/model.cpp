/*
 * Keeps a playlist position without reading a clock itself: Advance turns the time since its last
 * call into position and walks over track ends, and the transport methods then change state, track
 * and position. Those methods take no time, so Advance has to run just before them, or the time
 * already passed would be counted under the new state.
 */
#include "model.h"

namespace sim {

Model::Model(const Track* playlist, PlayState state, int track, int positionMs, bool repeat, bool shuffle,
             bool frozen, std::uint64_t nowMs)
    : playlist_(playlist),
      state_(state),
      track_(track),
      positionMs_(positionMs),
      repeat_(repeat),
      shuffle_(shuffle),
      frozen_(frozen),
      lastMs_(nowMs) {}

void Model::Advance(std::uint64_t nowMs) {
    std::uint64_t elapsed = nowMs - lastMs_;
    // Moves on even while paused, stopped or frozen, so that resuming does not add the idle time
    // to the position.
    lastMs_ = nowMs;
    if (state_ != PlayState::Playing || frozen_) return;
    positionMs_ += static_cast<int>(elapsed);
    while (state_ == PlayState::Playing && positionMs_ >= lengthMs()) {
        // The excess carries over: 216000 ms into the 215 s first track starts the next one at
        // 1000 ms. The loop goes round again when a long gap spans several tracks.
        int overrun = positionMs_ - lengthMs();
        if (shuffle_) {
            StartTrack(ShuffledTrack());
        } else if (track_ + 1 < kTrackCount) {
            StartTrack(track_ + 1);
        } else if (repeat_) {
            StartTrack(0);
        } else {
            // The end of the playlist: stop on the last track, as a player does.
            state_ = PlayState::Stopped;
            positionMs_ = 0;
            return;
        }
        positionMs_ = overrun;
    }
}

void Model::Play() {
    if (state_ == PlayState::Stopped) positionMs_ = 0;
    state_ = PlayState::Playing;
}

void Model::Pause() {
    if (state_ == PlayState::Playing) state_ = PlayState::Paused;
}

void Model::TogglePause() {
    if (state_ == PlayState::Playing) state_ = PlayState::Paused;
    else if (state_ == PlayState::Paused) state_ = PlayState::Playing;
}

void Model::Stop() {
    state_ = PlayState::Stopped;
    positionMs_ = 0;
}

void Model::Next() {
    StartTrack(shuffle_ ? ShuffledTrack() : (track_ + 1) % kTrackCount);
}

void Model::Prev() {
    // Adding kTrackCount keeps the left side from going negative: from track 0, (0 + 4 - 1) % 4 is
    // 3.
    StartTrack((track_ + kTrackCount - 1) % kTrackCount);
}

void Model::StartTrack(int track) {
    track_ = track;
    positionMs_ = 0;
}

// Any track but the current one.
int Model::ShuffledTrack() {
    random_ = random_ * 1664525u + 1013904223u;
    // The step is 1 to 3 with four tracks, never 0 or a full round, so the result differs from
    // track_.
    int step = 1 + static_cast<int>((random_ >> 16) % (kTrackCount - 1));
    return (track_ + step) % kTrackCount;
}

}  // namespace sim
