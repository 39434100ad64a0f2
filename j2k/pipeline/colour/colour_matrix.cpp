/*
 * Inverts and multiplies 3 x 3 matrices to derive the one from linear RGB to XYZ.
 * PrimariesToMatrix solves for how much of each primary adds up to the white, then scales the
 * primaries by those amounts. No state is kept between calls.
 */
#include "j2k/pipeline/colour/colour_matrix.h"

#include <cmath>
#include <utility>

namespace j2k {

Matrix3 Multiply3x3(const Matrix3& a, const Matrix3& b) {
    Matrix3 product{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            for (int k = 0; k < 3; ++k) product[row][column] += a[row][k] * b[k][column];
        }
    }
    return product;
}

// Gauss-Jordan elimination with partial pivoting.
Matrix3 Invert3x3(Matrix3 matrix) {
    Matrix3 inverse = Diagonal(1);
    for (int column = 0; column < 3; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 3; ++row) {
            if (std::abs(matrix[row][column]) > std::abs(matrix[pivot][column])) pivot = row;
        }
        std::swap(matrix[column], matrix[pivot]);
        std::swap(inverse[column], inverse[pivot]);

        // The identity but for this column, so one product scales the pivot row to 1 and clears
        // the column in the other two. A zero pivot would divide by zero, so the matrix must be
        // invertible.
        Matrix3 elimination = Diagonal(1);
        for (int row = 0; row < 3; ++row) {
            elimination[row][column] =
                (row == column ? 1 : -matrix[row][column]) / matrix[column][column];
        }
        matrix = Multiply3x3(elimination, matrix);
        inverse = Multiply3x3(elimination, inverse);
    }
    return inverse;
}

Matrix3 PrimariesToMatrix(const Primaries& primaries, Chromaticity white) {
    const auto& [r, g, b] = primaries;
    const Matrix3 xyz{
        {{r.X, g.X, b.X}, {r.Y, g.Y, b.Y}, {1 - r.X - r.Y, 1 - g.X - g.Y, 1 - b.X - b.Y}}};
    // The white's XYZ at Y = 1, in the first column: 0.3127, 0.3290 gives 0.9505, 1, 1.0891. Its Y
    // must not be zero.
    const Matrix3 whiteColumn{{{white.X / white.Y}, {1}, {(1 - white.X - white.Y) / white.Y}}};
    const Matrix3 amounts = Multiply3x3(Invert3x3(xyz), whiteColumn);
    return Multiply3x3(xyz,
                       {{{amounts[0][0], 0, 0}, {0, amounts[1][0], 0}, {0, 0, amounts[2][0]}}});
}

}  // namespace j2k
