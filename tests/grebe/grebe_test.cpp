// The foobar2000 driver against a scripted companion: its three play states and the numbers outside
// them, position and length asked for only while not stopped, and the double-precision volume
// conversion, which must come out the same whatever x87 precision the host left set.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "rcm.h"
#include "recorder.h"

namespace {

using rcm::To;

class Grebe : public RecordedDriverTest {
  protected:
    Grebe() : RecordedDriverTest("grebe", "MVS_REMOTE_CONTROL") {}
};

// Each row: the state the companion reports, isPaused, PlayPause's message (0: none, the state is
// returned), and whether position and length are asked for.
TEST_F(Grebe, PlayStates) {
    const rcm::StateRow rows[] = {
        {0, 1, rcm::PLAY, false}, {1, 1, rcm::PLAY, true}, {2, 0, rcm::PAUSE, true}, {3, 1, 0, true},
        {-1, 1, 0, true},         {100, 1, 0, true},       {INT_MIN, 1, 0, true},    {INT_MAX, 1, 0, true},
    };
    for (const rcm::StateRow& row : rows)
        rcm::ExpectStateRow(d(), world(), ctx, row, {61, 215, 61, 215, true});
}

TEST_F(Grebe, TimesAreWholeSecondsUnchanged) {
    for (LRESULT answer : {0, 59, 3600, -1, INT_MIN, INT_MAX}) {
        world().reply = [&](UINT m, WPARAM, LPARAM) -> LRESULT { return m == rcm::GETSTATE ? 1 : answer; };
        EXPECT_EQ(d().GetPlaybackPos(ctx), answer);
        EXPECT_EQ(d().GetTrackLen(ctx), answer);
    }
}

// The x87 precision a host may leave set. The driver does its arithmetic in SSE2, so none of them
// may change a result; an x87 build would differ at 24 bits (51 and 102 read back unchanged) and at
// 64 bits (153 and 204 read back one lower). The control word is set directly, since _controlfp
// cannot set the precision in 64-bit code, where the 64-bit build of the driver runs the same test.
struct Precision {
    const char* name;
    unsigned short bits;  // the precision field of the x87 control word
};
const Precision kPrecisions[] = {{"24-bit", 0x000}, {"53-bit", 0x200}, {"64-bit", 0x300}};

unsigned short X87ControlWord() {
    unsigned short word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void SetX87ControlWord(unsigned short word) {
    __asm__ volatile("fldcw %0" : : "m"(word));
}

// Runs body with the FPU at this precision and restores the host's setting afterwards. Nothing in
// body may use gtest, which might compute in floating point itself.
template <typename Body>
void AtPrecision(const Precision& p, Body body) {
    unsigned short saved = X87ControlWord();
    SetX87ControlWord(static_cast<unsigned short>((saved & ~0x300) | p.bits));
    unsigned short word = X87ControlWord();
    body();
    SetX87ControlWord(saved);
    ASSERT_EQ(word & 0x300, p.bits) << p.name << " was not set";
}

TEST_F(Grebe, SetVolumeConversion) {
    struct {
        int volume;
        int sent;
    } rows[] = {
        {0, -10000},
        {1, -9960},
        {127, -5019},
        {128, -4980},
        {254, -39},
        {255, 0},
        {256, 39},
        {300, 1764},
        {-1, -10039},
        {-54000000, -2117657058},
        // Beyond 32 bits the conversion gives the x86 instruction's INT_MIN.
        {-60000000, INT_MIN},
        {INT_MAX, INT_MIN},
        {INT_MIN, INT_MIN},
    };
    world().Answer(rcm::SETVOLUME, 33);
    for (const Precision& p : kPrecisions) {
        std::vector<int> results;
        size_t logged = 0;
        AtPrecision(p, [&] {
            for (auto& row : rows) results.push_back(d().SetVolume(ctx, row.volume));
            logged = world().log.size();
        });
        ASSERT_EQ(results.size(), std::size(rows));
        std::vector<Sent> expected;
        for (size_t i = 0; i < std::size(rows); ++i) {
            EXPECT_EQ(results[i], 33) << "the send's result";
            expected.push_back(To(rcm::SETVOLUME, static_cast<WPARAM>(rows[i].sent)));
        }
        EXPECT_EQ(logged, 2 * std::size(rows)) << "a lookup and a send each";
        ExpectMessages(world(), expected, p.name);
    }
}

// GetVolume reads, writes the first reading back, reads again and converts the second reading.
TEST_F(Grebe, GetVolumeConversion) {
    struct {
        int answer;
        int volume;
    } rows[] = {
        {0, 255},
        {-1, 254},
        {-39, 254},
        {-40, 253},
        {-5000, 127},
        {-9960, 1},
        {-9961, 0},
        {-10000, 0},
        {1, 255},
        {100, 257},
        {-20000, -255},
        {-2000, 204},
        {-4000, 153},         // where x87 extended precision truncates one lower
        {INT_MIN, 54761088},  // the negation wraps
        {INT_MAX, 54761087},
    };
    constexpr int kFirst = -1234;
    for (const Precision& p : kPrecisions) {
        std::vector<int> results;
        AtPrecision(p, [&] {
            for (auto& row : rows) {
                int readings = 0;
                world().reply = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
                    if (m != rcm::GETVOLUME) return 0;
                    return ++readings == 1 ? kFirst : row.answer;
                };
                results.push_back(d().GetVolume(ctx));
            }
        });
        ASSERT_EQ(results.size(), std::size(rows));
        std::vector<Sent> expected;
        for (size_t i = 0; i < std::size(rows); ++i) {
            EXPECT_EQ(results[i], rows[i].volume) << p.name << ", answer " << rows[i].answer;
            expected.insert(
                expected.end(),
                {To(rcm::GETVOLUME), To(rcm::SETVOLUME, static_cast<WPARAM>(kFirst)), To(rcm::GETVOLUME)});
        }
        EXPECT_EQ(world().Count("FindWindowA"), static_cast<int>(std::size(rows))) << "one lookup per call";
        ExpectMessages(world(), expected, p.name);
    }
}

// Against a companion that keeps what it is sent, every volume comes back unchanged but 51 and 102.
TEST_F(Grebe, VolumeRoundTrip) {
    int stored = 0;
    world().reply = [&](UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == rcm::SETVOLUME) stored = static_cast<int>(w);
        return m == rcm::GETVOLUME ? stored : 0;
    };
    for (const Precision& p : kPrecisions) {
        int back[256];
        AtPrecision(p, [&] {
            for (int v = 0; v < 256; ++v) {
                d().SetVolume(ctx, v);
                back[v] = d().GetVolume(ctx);
            }
        });
        for (int v = 0; v < 256; ++v) {
            int expected = v == 51 ? 50 : v == 102 ? 101 : v;
            EXPECT_EQ(back[v], expected) << p.name << ", volume " << v;
        }
        world().Clear();
    }
}

// The sends after the lookup fail and answer 0, which converts to full volume.
TEST_F(Grebe, GetVolumeAfterTheWindowClosed) {
    world().reply = [](UINT, WPARAM, LPARAM) -> LRESULT { return -5000; };
    world().lookupsLeft = 1;
    EXPECT_EQ(d().GetVolume(ctx), 255);
    ExpectMessages(world(), {To(rcm::GETVOLUME), To(rcm::SETVOLUME, 0), To(rcm::GETVOLUME)},
                   "to the dead handle");
}

}  // namespace
