#include "tzmath/linalg.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using tzmath::ComplexMatrix;
using C = std::complex<double>;

ComplexMatrix sample() {
    ComplexMatrix a(3, 3);
    a << C(4, 1), C(1, 0), C(0, -2), C(2, 0), C(5, -1), C(1, 1), C(0, 1), C(-1, 0), C(3, 0);
    return a;
}

TEST(ComplexLu, SolveAndInverseReproduceTheIdentity) {
    ComplexMatrix a = sample();
    tzmath::ComplexLu lu(a);
    ASSERT_FALSE(lu.singular());
    ComplexMatrix b(3, 2);
    b << C(1, 0), C(0, 1), C(2, -1), C(3, 0), C(0, 0), C(1, 1);
    ComplexMatrix x = lu.solve(b);
    EXPECT_LT((a * x - b).norm(), 1e-13);
    EXPECT_LT((a * lu.inverse() - ComplexMatrix::Identity(3, 3)).norm(), 1e-13);
    double rcond = lu.reciprocalCondition();
    EXPECT_GT(rcond, 0.05);
    EXPECT_LE(rcond, 1.0);
}

TEST(ComplexLu, SingularMatrixIsRefused) {
    ComplexMatrix a(2, 2);
    a << C(1, 0), C(2, 0), C(2, 0), C(4, 0);
    tzmath::ComplexLu lu(a);
    EXPECT_TRUE(lu.singular());
    EXPECT_EQ(lu.reciprocalCondition(), 0.0);
    EXPECT_THROW(lu.inverse(), std::runtime_error);
    EXPECT_THROW(lu.solve(ComplexMatrix::Identity(2, 2)), std::runtime_error);
}

TEST(EigenValues, CompanionMatrixGivesPolynomialRoots) {
    // z^3 - 6z^2 + 11z - 6 = (z-1)(z-2)(z-3)
    ComplexMatrix companion = ComplexMatrix::Zero(3, 3);
    companion(0, 0) = 6.0;
    companion(0, 1) = -11.0;
    companion(0, 2) = 6.0;
    companion(1, 0) = 1.0;
    companion(2, 1) = 1.0;
    std::vector<C> values = tzmath::eigenValues(companion);
    ASSERT_EQ(values.size(), 3u);
    std::vector<double> re;
    for (const C& v : values) {
        EXPECT_NEAR(v.imag(), 0.0, 1e-12);
        re.push_back(v.real());
    }
    std::sort(re.begin(), re.end());
    EXPECT_NEAR(re[0], 1.0, 1e-12);
    EXPECT_NEAR(re[1], 2.0, 1e-12);
    EXPECT_NEAR(re[2], 3.0, 1e-12);
    EXPECT_TRUE(tzmath::eigenValues(ComplexMatrix(0, 0)).empty());
}

TEST(EigenValues, ComplexRotationHasConjugateEigenvalues) {
    ComplexMatrix r(2, 2);
    r << C(0, 0), C(-1, 0), C(1, 0), C(0, 0);
    std::vector<C> values = tzmath::eigenValues(r);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(std::abs(values[0] - std::conj(values[1])), 0.0, 1e-14);
    EXPECT_NEAR(std::abs(values[0]), 1.0, 1e-14);
}

} // namespace
