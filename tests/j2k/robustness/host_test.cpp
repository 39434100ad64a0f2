// The codec runs on its host's terms: in its memory, on its stacks, with its arithmetic.
#include <gtest/gtest.h>

#ifdef __SSE2__
#include <xmmintrin.h>
#endif
#ifdef __unix__
#include <pthread.h>
#include <sys/mman.h>
#endif

#include "tests/j2k/robustness/crafted_stream.h"

namespace j2k::test {
namespace {

#ifdef __SSE2__

// The control word of the x87 unit and the control and status register of SSE, saved and restored
// as a pair.
struct FloatControls {
    static FloatControls Current() {
        std::uint16_t x87 = 0;
        asm volatile("fnstcw %0" : "=m"(x87));
        return {x87, _mm_getcsr()};
    }
    void Apply() const {
        // Pending x87 exceptions are cleared first: if the new word unmasked one, the next
        // floating-point instruction would trap.
        asm volatile("fnclex; fldcw %0" : : "m"(X87) : "memory");
        _mm_setcsr(Sse);
    }
    bool operator==(const FloatControls&) const = default;

    std::uint16_t X87;
    unsigned Sse;
};

TEST(Host, ItsFloatingPointModesChangeNothingAndStayAsTheyWere) {
    // Rounding towards zero, every exception unmasked, 24-bit precision, denormals flushed.
    constexpr FloatControls kUnusual{0x0C40, 0xE040};
    const Bitmap picture = Picture(90, 60, 24);
    const J2kStreamInfo info = StreamInfoFor(kRommRgb);
    const auto roundTrip = [&] {
        const Bytes stream = Encoded(picture, 3000);
        return std::pair(stream, Decoded(stream, picture, info).Data);
    };

    // These calls come first, so that they are the ones to build the tables of the process.
    const FloatControls usual = FloatControls::Current();
    kUnusual.Apply();
    const auto result = roundTrip();
    const FloatControls after = FloatControls::Current();
    // The usual modes return before the assertions, so that the test framework does not run with
    // exceptions unmasked.
    usual.Apply();

    // The SSE register also holds sticky exception flags, so a call that merely raised one would
    // fail here.
    EXPECT_TRUE(after == kUnusual);
    EXPECT_TRUE(result == roundTrip());
}

#endif

#ifdef __unix__

TEST(Host, ItsCodestreamIsNeitherWrittenNorReadPastTheEnd) {
    constexpr std::size_t kRoom = 1 << 20;
    void* const mapping = mmap(nullptr, 2 * kRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    // The second half of the mapping stays without access. A stream that stops exactly here makes
    // a read of even one byte beyond it fault at once.
    std::uint8_t* const end = static_cast<std::uint8_t*>(mapping) + kRoom;

    for (const ReferenceCase& reference : ReferenceCases()) {
        const Bytes& stream = reference.Codestream;
        // Whole, without EOC, and cut in the last packet.
        for (const int cut : {0, 2, 3}) {
            Bitmap bitmap = reference.Expected;
            const int length = bitmap.Params.ByteCount = static_cast<int>(stream.size()) - cut;
            // The room is opened for the copy and then made read-only, so that a write to the
            // codestream faults as well. The next round has to open it again.
            ASSERT_EQ(mprotect(mapping, kRoom, PROT_READ | PROT_WRITE), 0);
            std::copy_n(stream.begin(), length, end - length);
            ASSERT_EQ(mprotect(mapping, kRoom, PROT_READ), 0);
            EXPECT_EQ(DecodeImage(end - length, bitmap.Data.data(), &bitmap.Params, nullptr),
                      J2kStatus::Ok)
                << reference.Name;
        }
    }
    munmap(mapping, 2 * kRoom);
}

// The decoder recurses once for each level.
TEST(Host, ASmallStackIsEnough) {
    constexpr std::size_t kStackBytes = 128 << 10;
    const auto code = [](void*) -> void* {
        Bitmap bitmap(300, 200, 32);
        // The default claims have kMaxLevels levels, which is the deepest recursion, though the
        // one packet brings data to the lowest resolution alone.
        const Bytes deepest =
            CraftedStream({}).AddTilePart(0, 0, {}, PacketOfEveryPass(9)).GetBytes();
        EXPECT_EQ(Decode(deepest, bitmap), J2kStatus::Ok);
        Encoded(Picture(90, 60, 24), 3000);
        return nullptr;
    };

    pthread_attr_t attributes;
    pthread_t thread;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStackBytes), 0);
    // The thread's own stack is the one under test, so both decoding and encoding happen inside
    // `code`.
    ASSERT_EQ(pthread_create(&thread, &attributes, code, nullptr), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

#endif

}  // namespace
}  // namespace j2k::test
