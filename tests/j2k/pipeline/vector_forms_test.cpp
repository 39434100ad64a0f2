// Every row kernel must give the same bits in its vector forms as when it is run on two samples at
// a time, which is too few for any vector loop.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "j2k/pipeline/bitmap/pixel_kernels.h"
#include "j2k/pipeline/colour/mct_kernels.h"
#include "j2k/pipeline/dispatch.h"
#include "j2k/pipeline/subbands/quantisation_kernels.h"
#include "j2k/pipeline/wavelet/lifting_kernels.h"

namespace j2k {
namespace {

using std::int16_t, std::int32_t, std::uint16_t, std::uint32_t, std::uint8_t;

// Runs row kernels over identical pseudo-random arenas and compares the arenas byte by byte. Check
// does the work: it feeds the kernel two samples at a time for the baseline, then runs the
// complete count through the kernel and its AVX2 form and expects equal memory. The other Check
// helpers only turn an offset and a count into the arguments that a family of kernels takes.
// Offsets must stay inside a row of 600, which the largest use, four interleaved planes of 147
// samples, nearly fills with 588.
constexpr int kRow = 600;

// The four rows lie back to back, so a write past the end of one of the first three lands in the
// next and shows in the comparison.
template <class T>
using Rows = std::array<std::array<T, kRow>, 4>;

// What a kernel may read and write. The values reach beyond the nominal ranges.
struct Arena {
    Arena() {
        // The fixed seed makes all arenas start alike; otherwise the comparison would report
        // differences that no kernel made.
        std::mt19937 random(1);
        for (int row = 0; row < 4; ++row) {
            for (int i = 0; i < kRow; ++i) {
                Bytes[row][i] = static_cast<uint8_t>(random());
                Words[row][i] = static_cast<uint16_t>(random());
                // Shifts of 0 to 8 bits mix full-range values with small ones: 32767 becomes 127
                // where i % 9 is 8.
                Shorts[row][i] = static_cast<int16_t>(static_cast<int16_t>(random()) >> i % 9);
                // Shifts of 12 to 25 leave 20 down to 7 bits including the sign, so magnitudes
                // reach from 524288 down to at most 64.
                Ints[row][i] = static_cast<int32_t>(random()) >> (12 + i % 14);
                Signs[row][i] = static_cast<uint32_t>(random());
                // The largest magnitude is 32768 / 50000, about 0.66.
                Floats[row][i] = static_cast<float>(static_cast<int16_t>(random())) / 50000;
            }
        }
    }

    Rows<uint8_t> Bytes;
    Rows<uint16_t> Words;
    Rows<int16_t> Shorts;
    Rows<int32_t> Ints;
    Rows<uint32_t> Signs;
    Rows<float> Floats;
    // Holds what value-returning kernels return, so that it is compared along with the rows. At 32
    // bits it also leaves no padding in the struct, whose bytes memcmp would read.
    uint32_t Result = 0;
};

// `call` runs the form that it is given on `count` samples of the arena, from an even `first` on.
template <auto Kernel, class Call>
void Check(const char* name, Call call) {
    // 7 is less than one 256-bit vector of 32-bit samples, 32 is a whole number of them, and 65
    // and 147 leave a remainder for the code after a vector loop.
    for (const int count : {7, 32, 65, 147}) {
        Arena plain;
        // The step of two keeps i even, which the calls that halve the index rely on. An odd count
        // ends with a single sample: 7 runs as 2, 2, 2, 1.
        for (int i = 0; i < count; i += 2) call(Kernel, plain, i, std::min(count - i, 2));
        // The kernel itself must also cope with the full count. Without AVX2 on the processor it
        // stands in for the AVX2 form and is simply checked twice.
        for (const auto form : {Kernel, HasAvx2() ? Avx2Form<Kernel>::Run : Kernel}) {
            Arena whole;
            call(form, whole, 0, count);
            // Comparing everything also catches writes outside the requested samples and changed
            // inputs, and it tells 0.0f from -0.0f.
            EXPECT_EQ(std::memcmp(&plain, &whole, sizeof whole), 0) << name << " of " << count;
        }
    }
}

// A kernel over rows of one type, as (row 0, row 1, row 2, count, rest...).
template <auto Kernel, class T>
void CheckRows(const char* name, Rows<T> Arena::*rows, auto... rest) {
    // Nothing here needs to know which of the three rows is the output, since the whole arena is
    // compared.
    Check<Kernel>(name, [&](auto form, Arena& a, int i, int n) {
        form(&(a.*rows)[0][i], &(a.*rows)[1][i], &(a.*rows)[2][i], n, rest...);
    });
}

// A kernel from one type to another, as (from, to, count, rest...).
template <auto Kernel, class From, class To>
void CheckConversion(const char* name, Rows<From> Arena::*from, Rows<To> Arena::*to, auto... rest) {
    Check<Kernel>(name, [&](auto form, Arena& a, int i, int n) {
        form(&(a.*from)[0][i], &(a.*to)[1][i], n, rest...);
    });
}

// A kernel over two rows of a block, as (from, to, size, scale).
template <auto Kernel, class From, class To>
void CheckBlock(const char* name, Rows<From> Arena::*from, Rows<To> Arena::*to, auto scale) {
    Check<Kernel>(name, [&](auto form, Arena& a, int i, int n) {
        const auto run = [&] {
            // The stride is half a row, so the two block rows start 300 samples apart and even 147
            // samples leave a gap between them that must stay untouched.
            return form({&(a.*from)[0][i], kRow / 2}, {&(a.*to)[1][i], kRow / 2}, {2, n}, scale);
        };
        if constexpr (std::is_void_v<decltype(run())>) {
            run();
        } else {
            // OR makes the pairwise calls add up to the value of one long call, provided that the
            // kernel's result is itself an OR over its samples.
            a.Result |= run();
        }
    });
}

TEST(VectorForms, Wavelet) {
    CheckRows<LiftFloat>("LiftFloat", &Arena::Floats, -1.586f);
    for (const IntegerStep step : {IntegerStep{-1, 1, false}, {1, 2, true}}) {
        CheckRows<LiftInt32>("LiftInt32", &Arena::Ints, step);
        CheckRows<LiftInt16>("LiftInt16", &Arena::Shorts, step);
    }
    CheckRows<LiftFixed16>("LiftFixed16", &Arena::Shorts, MakeLiftingStep(-1.586f));
    Check<Shift16>("Shift16",
                   [](auto form, Arena& a, int i, int n) { form(&a.Shorts[0][i], n, -2); });
    // The halves advance by i / 2 while the woven row advances by i: the pair at i = 6 comes from
    // index 3 of both halves.
    Check<Interleave<float>>("Interleave", [](auto form, Arena& a, int i, int n) {
        form(&a.Floats[0][i / 2], &a.Floats[1][i / 2], &a.Floats[2][i], n);
    });
    Check<Deinterleave<int32_t>>("Deinterleave", [](auto form, Arena& a, int i, int n) {
        form(&a.Ints[0][i], &a.Ints[1][i / 2], &a.Ints[2][i / 2], n);
    });
}

TEST(VectorForms, Quantisation) {
    CheckBlock<DequantizeIntegers<int32_t>>("to Int32", &Arena::Signs, &Arena::Ints, 19);
    CheckBlock<DequantizeIntegers<int16_t>>("to Int16", &Arena::Signs, &Arena::Shorts, 15);
    CheckBlock<DequantizeFloats>("to Float", &Arena::Signs, &Arena::Floats, 3e-10f);
    CheckBlock<DequantizeBlock16>("to Fixed16", &Arena::Signs, &Arena::Shorts, 2e-5f);
    // From here on the roles swap: Signs was the source of the dequantisers and is now the
    // destination.
    CheckBlock<QuantizeIntegers<int32_t>>("from Int32", &Arena::Ints, &Arena::Signs, 11);
    CheckBlock<QuantizeIntegers<int16_t>>("from Int16", &Arena::Shorts, &Arena::Signs, 15);
    CheckBlock<QuantizeReals<float>>("from Float", &Arena::Floats, &Arena::Signs, 4e9f);
    CheckBlock<QuantizeReals<int16_t>>("from Fixed16", &Arena::Shorts, &Arena::Signs, 3e4f);
}

TEST(VectorForms, ColourTransforms) {
    CheckRows<TransformRows<int32_t, ForwardRct>>("ForwardRct", &Arena::Ints);
    CheckRows<TransformRows<int16_t, ForwardRct>>("ForwardRct, 16 bits", &Arena::Shorts);
    CheckRows<TransformRows<int32_t, InverseRct>>("InverseRct", &Arena::Ints);
    CheckRows<TransformRows<int16_t, InverseRct16>>("InverseRct16", &Arena::Shorts);
    CheckRows<TransformRows<float, ForwardIct>>("ForwardIct", &Arena::Floats);
    CheckRows<TransformRows<float, InverseIct>>("InverseIct", &Arena::Floats);
    CheckRows<TransformRows<int32_t, InverseIctOfIntegers>>("InverseIctOfIntegers", &Arena::Ints);
    CheckRows<TransformRows<int16_t, ForwardIct16>>("ForwardIct16", &Arena::Shorts);
    CheckRows<TransformRows<int16_t, InverseIct16>>("InverseIct16", &Arena::Shorts);
}

TEST(VectorForms, Samples) {
    // These lie below, at and above the eight bits that a byte can hold.
    for (const int precision : {4, 8, 12}) {
        CheckConversion<Int32RowToBytes>("Int32RowToBytes", &Arena::Ints, &Arena::Bytes, precision);
        CheckConversion<Int16RowToBytes>("Int16RowToBytes", &Arena::Shorts, &Arena::Bytes,
                                         precision);
        CheckConversion<Fixed16RowToBytes>("Fixed16RowToBytes", &Arena::Shorts, &Arena::Bytes,
                                           precision);
        CheckConversion<FloatRowToBytes>("FloatRowToBytes", &Arena::Floats, &Arena::Bytes,
                                         precision);
    }
    CheckConversion<Int32RowToWords>("Int32RowToWords", &Arena::Ints, &Arena::Words, 14);
    CheckConversion<FloatRowToWords>("FloatRowToWords", &Arena::Floats, &Arena::Words, 14);
    // A scale of 2^-8 maps the 256 byte levels onto a span of one, as 2^-16 does for words below.
    CheckConversion<LevelShift<uint8_t, float>>("bytes to Float", &Arena::Bytes, &Arena::Floats, 8,
                                                0x1p-8f);
    CheckConversion<LevelShift<uint8_t, int32_t>>("bytes to Int32", &Arena::Bytes, &Arena::Ints, 8,
                                                  1);
    CheckConversion<LevelShift<uint8_t, int16_t>>("bytes to Fixed16", &Arena::Bytes, &Arena::Shorts,
                                                  8, int16_t{32});
    CheckConversion<LevelShift<uint16_t, float>>("words to Float", &Arena::Words, &Arena::Floats,
                                                 16, 0x1p-16f);
    CheckConversion<LevelShift<uint16_t, int32_t>>("words to Int32", &Arena::Words, &Arena::Ints,
                                                   16, 1);
}

// The planes are quarters of row 0, starting at 0, 150, 300 and 450, so 147 samples fit in each
// without overlap. The woven output advances by Planes bytes per sample.
template <int Planes>
void CheckWeave() {
    Check<WeavePlanes<Planes>>("WeavePlanes", [](auto form, Arena& a, int i, int n) {
        form(&a.Bytes[0][i], kRow / 4, &a.Bytes[1][Planes * i], n);
    });
}

TEST(VectorForms, Pixels) {
    CheckWeave<2>();
    CheckWeave<3>();
    CheckWeave<4>();
    Check<SplitBgr>("SplitBgr", [](auto form, Arena& a, int i, int n) {
        form(&a.Bytes[0][3 * i], &a.Bytes[1][i], &a.Bytes[2][i], &a.Bytes[3][i], n);
    });
    Check<WeaveUyvy>("WeaveUyvy", [](auto form, Arena& a, int i, int n) {
        form(&a.Bytes[0][i], &a.Bytes[1][i], &a.Bytes[2][i], &a.Bytes[3][2 * i], n);
    });
    // Two 12-bit samples share three bytes, so sample 4 starts at byte 6. Only an even i falls on
    // such a boundary.
    Check<WordsToPacked12>("WordsToPacked12", [](auto form, Arena& a, int i, int n) {
        form(&a.Words[0][i], &a.Bytes[0][i / 2 * 3], n);
    });
    Check<Packed12ToWords>("Packed12ToWords", [](auto form, Arena& a, int i, int n) {
        form(&a.Bytes[0][i / 2 * 3], &a.Words[0][i], n);
    });
}

}  // namespace
}  // namespace j2k
