// Dense complex linear algebra over Eigen: LU factorisation with solve, inverse
// and a reciprocal condition estimate, and the eigenvalues of a general complex
// matrix.
#pragma once

#include <Eigen/Dense>

#include <complex>
#include <vector>

namespace tzmath {

using ComplexMatrix = Eigen::MatrixXcd;

// LU factorisation with partial pivoting of a square matrix.
class ComplexLu {
  public:
    explicit ComplexLu(const ComplexMatrix& a);

    // True when a pivot is exactly zero: solve and inverse are then refused.
    bool singular() const { return singular_; }
    // Solves A X = B. Throws std::runtime_error when A is singular.
    ComplexMatrix solve(const ComplexMatrix& b) const;
    // A^-1. Throws std::runtime_error when A is singular.
    ComplexMatrix inverse() const;
    // Estimate of 1 / (||A||_1 ||A^-1||_1); 0 for a singular matrix.
    double reciprocalCondition() const;

  private:
    Eigen::PartialPivLU<ComplexMatrix> lu_;
    double norm1_ = 0.0;
    bool singular_ = false;
};

// Eigenvalues of a general complex square matrix, in the solver's order.
std::vector<std::complex<double>> eigenValues(const ComplexMatrix& a);

} // namespace tzmath
