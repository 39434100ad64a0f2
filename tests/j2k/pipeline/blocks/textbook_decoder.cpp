/*
 * Decodes one code block, pass by pass, into sign-magnitude samples. Run opens a Segment wherever
 * a terminated stretch of bytes begins, then lets RunPass visit the samples in stripes of four
 * rows. Each decision goes through Bit, which takes a raw or an arithmetically coded one from the
 * current segment. The passes communicate through the cells, whose sign, last coded plane and
 * refinement flag decide what later passes do with a sample.
 */
#include "tests/j2k/pipeline/blocks/textbook_decoder.h"

#include <numeric>

#include "j2k/pipeline/blocks/mq/mq_context.h"

namespace j2k::test {
namespace {

struct Context {
    int State = 0;
    int Mps = 0;
};

class Segment {
public:
    Segment() = default;
    Segment(const std::uint8_t* bytes, std::size_t length, bool raw)
        : bytes_(bytes, bytes + length) {
        if (raw) return;
        // With no bytes at all, even the first one loaded into C is made up.
        madeUpBytes_ = bytes_.empty();
        c_ = At(0) << 16;
        ByteIn();
        c_ <<= 7;
        ct_ -= 7;
    }

    int Decode(Context& context) {
        const MqState& state = kMqStates[context.State];
        a_ -= state.Qe;
        // Once the rest of the interval is smaller than Qe, the two symbols trade places: at
        // 0x8000 with a Qe of 0x5601, only 0x29FF is left, and the part of size Qe then means the
        // likelier symbol.
        bool lps = a_ < state.Qe;
        if (c_ >> 16 < state.Qe) {
            lps = !lps;
            a_ = state.Qe;
        } else {
            c_ -= std::uint32_t{state.Qe} << 16;
            if (a_ & 0x8000) return context.Mps;
        }
        const int decision = context.Mps ^ lps;
        // In these states an LPS also swaps the likelier symbol. This must come after decision is
        // taken and before State changes.
        if (lps && (context.State == 0 || context.State == 6 || context.State == 14)) {
            context.Mps ^= 1;
        }
        context.State = lps ? state.NextLps : state.NextMps;
        for (; !(a_ & 0x8000); a_ <<= 1, c_ <<= 1, --ct_) {
            if (ct_ == 0) ByteIn();
        }
        return decision;
    }

    int RawBit() {
        if (ct_ == 0) {
            // After 0xFF the top bit of the next byte is stuffing and is skipped.
            ct_ = c_ == 0xFF ? 7 : 8;
            c_ = At(position_++);
        }
        return c_ >> --ct_ & 1;
    }

    // Of the bytes that were made up, the bits that have entered the upper half of C.
    int MadeUpBits() const { return std::max(8 * madeUpBytes_ - ct_, 0); }

private:
    std::uint32_t At(std::size_t i) const { return i < bytes_.size() ? bytes_[i] : 0xFF; }

    // Feeds the next byte into the low half of C. A byte after 0xFF enters one bit higher, where
    // its top bit can carry, and lasts for 7 shifts. If it is above 0x8F it counts as a marker:
    // position_ stays, and ones are fed from then on.
    void ByteIn() {
        ct_ = 8;
        if (At(position_) != 0xFF) {
            c_ += At(++position_) << 8;
            madeUpBytes_ += position_ >= bytes_.size();
        } else if (At(position_ + 1) > 0x8F) {
            c_ += 0xFF00;
            ++madeUpBytes_;
        } else {
            c_ += At(++position_) << 9;
            ct_ = 7;
        }
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::uint32_t a_ = 0x8000;
    std::uint32_t c_ = 0;
    int ct_ = 0;
    int madeUpBytes_ = 0;
};

class Decoder {
public:
    explicit Decoder(const CodeBlockBuffer& block)
        : block_(block), size_(block.GetSize()), style_(block.GetStyle()), cells_(size_.Area()) {}

    std::vector<std::uint32_t> Run(int passes, int madeUpBitsAllowed) {
        const std::uint32_t* lengths = block_.PassLengths();
        for (int pass = 0, segmentEnd = 0; pass < passes; ++pass) {
            raw_ = (style_ & kBypass) && pass >= 10 && pass % 3 != 0;
            // With kBypass alone, passes 0 to 9 form one segment, 10 and 11 a raw one, and 12
            // stands by itself.
            if (pass == segmentEnd) {
                while (++segmentEnd < passes && !IsTerminated(segmentEnd - 1)) continue;
                segment_ = {block_.Bytes() + std::accumulate(lengths, lengths + pass, 0),
                            std::accumulate(lengths + pass, lengths + segmentEnd, 0u), raw_};
            }
            RunPass(pass);
            if (!raw_ && segment_.MadeUpBits() > madeUpBitsAllowed) break;
        }
        std::vector<std::uint32_t> samples;
        for (const Cell& cell : cells_) {
            // A significant sample is put in the middle of the range that its undecoded planes
            // leave open: last coded in plane 5, it gets bit 4.
            const std::uint32_t half = cell.Sign ? 1u << (cell.CodedPlane - 1) : 0;
            samples.push_back((cell.Sign < 0 ? kSignBit : 0) | cell.Magnitude | half);
        }
        return samples;
    }

private:
    static constexpr int kRunLength = 17;
    static constexpr int kUniform = 18;

    struct Cell {
        int Sign = 0;  // 0 while insignificant.
        std::uint32_t Magnitude = 0;
        int CodedPlane = -1;
        bool Refined = false;
    };

    bool IsTerminated(int pass) const {
        return (style_ & kTerminateEachPass) || ((style_ & kBypass) && pass >= 9 && pass % 3 != 1);
    }

    void RunPass(int pass) {
        if (pass == 0 || (style_ & kResetContexts)) {
            contexts_ = {};
            contexts_[0].State = 4;
            contexts_[kRunLength].State = 3;
            contexts_[kUniform].State = 46;
        }
        // Pass 0 has the top plane to itself, then three passes share each plane: with no missing
        // MSBs, pass 0 is in plane 30 and passes 1 to 3 are in plane 29.
        plane_ = 30 - block_.GetMissingMsbs() - (pass + 2) / 3;
        for (int top = 0; top < size_.Height; top += 4) {
            const int bottom = std::min(top + 4, size_.Height);
            for (int x = 0; x < size_.Width; ++x) {
                for (int y = pass % 3 == 0 ? DecodeRun(top, x) : top; y < bottom; ++y) {
                    if (At(y, x).CodedPlane == plane_) continue;
                    if (At(y, x).Sign) {
                        if (pass % 3 == 2) Refine(y, x);
                    } else if (pass % 3 == 0 || (pass % 3 == 1 && ZeroContext(y, x) != 0)) {
                        // Set even if the decision is 0, so that the cleanup pass does not code
                        // the sample again in this plane.
                        At(y, x).CodedPlane = plane_;
                        if (Bit(ZeroContext(y, x))) DecodeSign(y, x);
                    }
                }
            }
        }
        if (pass % 3 == 0 && (style_ & kSegmentationSymbols)) {
            // The symbols are read to keep the decoder in step; their values are not checked.
            for (int i = 0; i < 4; ++i) Bit(kUniform);
        }
    }

    // Returns the first row that is left to code on its own.
    int DecodeRun(int top, int x) {
        // A run needs four rows without significance in or around them. CodedPlane needs no look:
        // a sample already coded in this plane had a significant neighbour then, and signs never
        // return to 0.
        for (int y = top; y < top + 4; ++y) {
            if (y >= size_.Height || At(y, x).Sign || ZeroContext(y, x) != 0) return top;
        }
        if (!Bit(kRunLength)) return top + 4;
        // Bits 1 and 0 pick row 2 of the stripe, whose significance is thereby known; only its
        // sign is read, and coding resumes at row 3.
        int y = top + 2 * Bit(kUniform);
        y += Bit(kUniform);
        DecodeSign(y, x);
        return y + 1;
    }

    void DecodeSign(int y, int x) {
        constexpr int kLabels[3][3] = {{13, 12, 11}, {10, 9, 10}, {11, 12, 13}};
        const int h = std::clamp(Sign(y, x, 0, -1) + Sign(y, x, 0, 1), -1, 1);
        const int v = std::clamp(Sign(y, x, -1, 0) + Sign(y, x, 1, 0), -1, 1);
        // The label table is symmetric about its centre, so opposite neighbourhoods share a label
        // and flip restores the sign. A raw bit is the sign itself.
        const bool flip = !raw_ && (h < 0 || (h == 0 && v < 0));
        At(y, x) = {Bit(kLabels[h + 1][v + 1]) ^ flip ? -1 : 1, 1u << plane_, plane_};
    }

    void Refine(int y, int x) {
        Cell& cell = At(y, x);
        cell.Magnitude |= Bit(cell.Refined ? 16 : ZeroContext(y, x) != 0 ? 15 : 14) << plane_;
        cell.CodedPlane = plane_;
        cell.Refined = true;
    }

    int ZeroContext(int y, int x) {
        const auto count = [&](int down, int across) {
            return (Sign(y, x, down, across) != 0) + (Sign(y, x, -down, -across) != 0);
        };
        // HL exchanges the roles of h and v, so that kOthers serves it too.
        const bool swapped = block_.GetOrientation() == Orientation::HL;
        const int h = count(swapped, !swapped);
        const int v = count(!swapped, swapped);
        const int d = count(1, 1) + count(1, -1);
        constexpr int kDiagonal[5][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 7}, {8, 8, 8}, {8, 8, 8}};
        if (block_.GetOrientation() == Orientation::HH) return kDiagonal[d][std::min(h + v, 2)];
        constexpr int kOthers[3][3][3] = {{{0, 1, 2}, {3, 3, 3}, {4, 4, 4}},
                                          {{5, 6, 6}, {7, 7, 7}, {7, 7, 7}},
                                          {{8, 8, 8}, {8, 8, 8}, {8, 8, 8}}};
        return kOthers[h][v][std::min(d, 2)];
    }

    int Sign(int y, int x, int down, int across) {
        // The lowest row of a stripe must not look into the next stripe, diagonals included.
        if ((style_ & kVerticallyCausal) && y % 4 == 3 && down == 1) return 0;
        return Rect::At({}, size_).Contains({y + down, x + across}) ? At(y + down, x + across).Sign
                                                                    : 0;
    }

    Cell& At(int y, int x) { return cells_[y * size_.Width + x]; }
    int Bit(int label) { return raw_ ? segment_.RawBit() : segment_.Decode(contexts_[label]); }

    const CodeBlockBuffer& block_;
    Size size_;
    int style_;
    std::vector<Cell> cells_;
    std::array<Context, 19> contexts_;
    Segment segment_;
    int plane_ = 0;
    bool raw_ = false;
};

}  // namespace

std::vector<std::uint32_t> DecodeByTheBook(const CodeBlockBuffer& block, int passes,
                                           int madeUpBitsAllowed) {
    return Decoder(block).Run(passes, madeUpBitsAllowed);
}

}  // namespace j2k::test
