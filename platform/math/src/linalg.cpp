#include "tzmath/linalg.h"

#include <stdexcept>

namespace tzmath {

namespace {

double normOne(const ComplexMatrix& a) {
    return a.size() == 0 ? 0.0 : a.cwiseAbs().colwise().sum().maxCoeff();
}

} // namespace

ComplexLu::ComplexLu(const ComplexMatrix& a) : lu_(a), norm1_(normOne(a)) {
    if (a.rows() != a.cols())
        throw std::invalid_argument("LU factorisation needs a square matrix");
    const ComplexMatrix& factors = lu_.matrixLU();
    for (Eigen::Index i = 0; i < factors.rows(); ++i)
        if (factors(i, i) == std::complex<double>(0.0, 0.0))
            singular_ = true;
}

ComplexMatrix ComplexLu::solve(const ComplexMatrix& b) const {
    if (singular_)
        throw std::runtime_error("cannot solve: the matrix is singular");
    return lu_.solve(b);
}

ComplexMatrix ComplexLu::inverse() const {
    if (singular_)
        throw std::runtime_error("cannot invert: the matrix is singular");
    return lu_.inverse();
}

double ComplexLu::reciprocalCondition() const {
    if (singular_)
        return 0.0;
    if (norm1_ == 0.0)
        return 0.0;
    return lu_.rcond();
}

std::vector<std::complex<double>> eigenValues(const ComplexMatrix& a) {
    if (a.rows() != a.cols())
        throw std::invalid_argument("eigenvalues need a square matrix");
    if (a.rows() == 0)
        return {};
    Eigen::ComplexEigenSolver<ComplexMatrix> solver(a, false);
    if (solver.info() != Eigen::Success)
        throw std::runtime_error("eigenvalue decomposition did not converge");
    const auto& values = solver.eigenvalues();
    return {values.data(), values.data() + values.size()};
}

} // namespace tzmath
