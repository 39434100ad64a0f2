/*
 * Picks a transform by the kind of the first row and runs it over three rows in place, in the form
 * that Fastest selects for the processor. The sample type alone would not do: Int16 and Fixed16
 * rows both hold 16-bit integers but take different forward transforms.
 */
#include "j2k/pipeline/colour/mct.h"

#include "j2k/pipeline/colour/mct_kernels.h"
#include "j2k/pipeline/dispatch.h"

namespace j2k {
namespace {

template <class T, Triple<T> (*Transform)(T, T, T)>
void Run(const Triple<SampleLine>& rows) {
    // The first row's width serves for all three, so the others must be as wide.
    Fastest<TransformRows<T, Transform>>(rows[0].As<T>(), rows[1].As<T>(), rows[2].As<T>(),
                                         rows[0].GetWidth());
}

}  // namespace

void ForwardMct(const SampleLine& row0, const SampleLine& row1, const SampleLine& row2) {
    const Triple<SampleLine> rows{row0, row1, row2};
    switch (row0.GetKind()) {
    case SampleKind::Int32: return Run<std::int32_t, ForwardRct>(rows);
    case SampleKind::Float: return Run<float, ForwardIct>(rows);
    case SampleKind::Int16: return Run<std::int16_t, ForwardRct>(rows);
    case SampleKind::Fixed16: return Run<std::int16_t, ForwardIct16>(rows);
    }
}

void InverseMct(const SampleLine& row0, const SampleLine& row1, const SampleLine& row2,
                bool forceIct) {
    const Triple<SampleLine> rows{row0, row1, row2};
    switch (row0.GetKind()) {
    case SampleKind::Int32:
        // For Y 100, Cb 0 and Cr 10 this gives 114, 92, 100, where the reversible transform gives
        // 108, 98, 98.
        return forceIct ? Run<std::int32_t, InverseIctOfIntegers>(rows)
                        : Run<std::int32_t, InverseRct>(rows);
    case SampleKind::Float: return Run<float, InverseIct>(rows);
    case SampleKind::Int16:
        return forceIct ? Run<std::int16_t, InverseIct16>(rows)
                        : Run<std::int16_t, InverseRct16>(rows);
    case SampleKind::Fixed16: return Run<std::int16_t, InverseIct16>(rows);
    }
}

}  // namespace j2k
