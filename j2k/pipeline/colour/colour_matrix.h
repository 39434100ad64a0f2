// The 3 x 3 matrices that relate colour spaces, row by row.
#pragma once

#include <array>

namespace j2k {

using Vector3 = std::array<double, 3>;
using Matrix3 = std::array<Vector3, 3>;

constexpr Matrix3 Diagonal(double value) {
    return {{{value, 0, 0}, {0, value, 0}, {0, 0, value}}};
}

struct Chromaticity {
    double X;
    double Y;
};

struct Primaries {
    Chromaticity Red;
    Chromaticity Green;
    Chromaticity Blue;
};

Matrix3 Multiply3x3(const Matrix3& a, const Matrix3& b);
Matrix3 Invert3x3(Matrix3 matrix);

// From linear RGB to XYZ, such that RGB (1, 1, 1) gives the white point with Y = 1.
Matrix3 PrimariesToMatrix(const Primaries& primaries, Chromaticity white);

}  // namespace j2k
