// A small Levenberg-Marquardt fit of a few parameters to many residuals, and what its
// Jacobian says about how well the measurement fixes each parameter. Dense and plain: the
// as-built fit has a dozen parameters at most.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <vector>

// Fills r (residualCount long) for the parameters x.
using ResidualFunction = std::function<void(std::span<const double> x, std::span<double> r)>;

struct LeastSquaresProblem {
    ResidualFunction residuals;
    std::size_t residualCount = 0;
    std::vector<double> start;
    // A parameter stays at or above its lower bound; none given: unbounded.
    std::vector<double> lower;
    // The central-difference step of each parameter; none given: 1e-6·max(1, |x|).
    std::vector<double> steps;
    int maxIterations = 200;
};

struct LeastSquaresFit {
    std::vector<double> x;
    std::vector<double> residuals; // at x
    double cost = 0;               // the sum of the squared residuals at x
    // The Jacobian at x, residualCount rows of x.size() columns, row by row.
    std::vector<double> jacobian;
    int iterations = 0;
};

LeastSquaresFit FitLeastSquares(const LeastSquaresProblem& problem);

// How well the fit fixes each parameter, from the Jacobian J: the covariance σ²·(JᵀJ)⁻¹ with
// σ² = cost/(m − n).
//
// A parameter is not determined when it takes part in a direction of the parameters the
// residuals hardly change along: with JᵀJ scaled to a unit diagonal, an eigenvalue below
// UndeterminedEigenRatio times the largest (a change along it moves the residuals less than
// 1e-4 of what the best-fixed direction does), where the parameter's share of its eigenvector
// is above UndeterminedShare. A parameter the residuals do not depend on at all is not
// determined either. The standard errors of the others leave those directions out.
inline constexpr double UndeterminedEigenRatio = 1e-8;
inline constexpr double UndeterminedShare = 0.1;

struct ParameterSpread {
    std::vector<double> standardError; // NaN where not determined
    std::vector<bool> determined;
    // For each parameter that is not determined, the others it cannot be told from.
    std::vector<std::vector<std::size_t>> confusedWith;
};

ParameterSpread SpreadOfFit(const LeastSquaresFit& fit);
