// The multi-component transforms, in place on three rows of one kind and width: the reversible one
// on integer rows, the irreversible one on the others.
#pragma once

#include "j2k/pipeline/rows/sample_line.h"

namespace j2k {

void ForwardMct(const SampleLine& row0, const SampleLine& row1, const SampleLine& row2);

// With `forceIct`, integer rows too are taken to be YCbCr.
void InverseMct(const SampleLine& row0, const SampleLine& row1, const SampleLine& row2,
                bool forceIct = false);

}  // namespace j2k
