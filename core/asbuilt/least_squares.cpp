/*
 * Minimises a sum of squared residuals by damped normal-equation steps, then judges from the
 * Jacobian how firmly each parameter is held. FitLeastSquares builds JᵀJ and Jᵀr from central
 * differences, solves for a step by Cholesky and keeps it if the cost falls. It leaves x, the cost
 * and the Jacobian in a LeastSquaresFit, which SpreadOfFit reads without calling the residuals
 * again. That second stage scales JᵀJ, splits it into eigen-directions and separates the weak ones
 * from those that give standard errors.
 */
#include "least_squares.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

double sumOfSquares(std::span<const double> r) {
    return std::inner_product(r.begin(), r.end(), r.begin(), 0.0);
}

// Solves the symmetric positive definite a·x = b (n × n, row by row) by Cholesky in place;
// false when a is not positive definite.
bool solveCholesky(std::vector<double>& a, std::vector<double>& b, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j) {
        double d = a[j * n + j];
        for (std::size_t k = 0; k < j; ++k)
            d -= a[j * n + k] * a[j * n + k];
        // Written as a negation so that a NaN pivot is refused along with zero and negative ones.
        // At that point a is partly overwritten but b is untouched.
        if (!(d > 0))
            return false;
        d = std::sqrt(d);
        a[j * n + j] = d;
        // The factor L goes into the lower triangle; the upper one keeps its old entries and is
        // not read.
        for (std::size_t i = j + 1; i < n; ++i) {
            double s = a[i * n + j];
            for (std::size_t k = 0; k < j; ++k)
                s -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = s / d;
        }
    }
    // Forward substitution, L·y = b, with y replacing b as it goes.
    for (std::size_t i = 0; i < n; ++i) {
        double s = b[i];
        for (std::size_t k = 0; k < i; ++k)
            s -= a[i * n + k] * b[k];
        b[i] = s / a[i * n + i];
    }
    // Back substitution with the transpose of L, hence the swapped index a[k * n + i]. The loop
    // test decrements first, which lets an unsigned i reach 0 without wrapping.
    for (std::size_t i = n; i-- > 0;) {
        double s = b[i];
        for (std::size_t k = i + 1; k < n; ++k)
            s -= a[k * n + i] * b[k];
        b[i] = s / a[i * n + i];
    }
    return true;
}

// Costs two residual calls per parameter. The caller sizes jac to m·n and both scratch vectors to
// m beforehand.
void jacobianAt(const LeastSquaresProblem& p, std::span<const double> x, std::vector<double>& jac,
                std::vector<double>& plus, std::vector<double>& minus) {
    const std::size_t n = x.size(), m = p.residualCount;
    std::vector<double> shifted(x.begin(), x.end());
    for (std::size_t j = 0; j < n; ++j) {
        // The default step is relative for large values and absolute below 1: x = 250 gives
        // 2.5e-4, but x = 1e-12 still gives 1e-6. Parameters in tiny units therefore need their
        // own steps or a rescaling. The probes are not held to the lower bounds, so the residuals
        // must accept x[j] − h.
        const double h = p.steps.empty() ? 1e-6 * std::max(1.0, std::fabs(x[j])) : p.steps[j];
        shifted[j] = x[j] + h;
        p.residuals(shifted, plus);
        shifted[j] = x[j] - h;
        p.residuals(shifted, minus);
        shifted[j] = x[j];
        for (std::size_t i = 0; i < m; ++i)
            jac[i * n + j] = (plus[i] - minus[i]) / (2 * h);
    }
}

// The eigenvalues and eigenvectors (columns of v) of the symmetric n × n matrix a, by cyclic
// Jacobi rotations.
void symmetricEigen(std::vector<double> a, std::size_t n, std::vector<double>& values,
                    std::vector<double>& v) {
    v.assign(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        v[i * n + i] = 1;
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                off += a[i * n + j] * a[i * n + j];
        // An absolute limit on squared off-diagonals; it suits the caller's matrix, whose diagonal
        // is 1 or 0.
        if (off < 1e-300)
            break;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q) {
                const double apq = a[p * n + q];
                if (apq == 0)
                    continue;
                // t is the smaller root of t² + 2θt − 1 = 0, which keeps the rotation within 45
                // degrees. For [[2, 1], [1, 2]], θ = 0 and t = 1, and the diagonal becomes 1 and
                // 3.
                const double theta = (a[q * n + q] - a[p * n + p]) / (2 * apq);
                const double t =
                    (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (std::size_t k = 0; k < n; ++k) {
                    const double akp = a[k * n + p], akq = a[k * n + q];
                    a[k * n + p] = c * akp - s * akq;
                    a[k * n + q] = s * akp + c * akq;
                }
                // Must follow the column pass, since it works on its results: together they form
                // RᵀAR, which keeps a symmetric and zeroes the entry at p, q.
                for (std::size_t k = 0; k < n; ++k) {
                    const double apk = a[p * n + k], aqk = a[q * n + k];
                    a[p * n + k] = c * apk - s * aqk;
                    a[q * n + k] = s * apk + c * aqk;
                }
                // Accumulates the rotations, so column k of v stays paired with diagonal entry k.
                for (std::size_t k = 0; k < n; ++k) {
                    const double vkp = v[k * n + p], vkq = v[k * n + q];
                    v[k * n + p] = c * vkp - s * vkq;
                    v[k * n + q] = s * vkp + c * vkq;
                }
            }
    }
    values.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = a[i * n + i];
}

} // namespace

LeastSquaresFit FitLeastSquares(const LeastSquaresProblem& p) {
    const std::size_t n = p.start.size(), m = p.residualCount;
    LeastSquaresFit fit;
    fit.x = p.start;
    fit.residuals.assign(m, 0.0);
    fit.jacobian.assign(m * n, 0.0);
    const auto bounded = [&p](std::vector<double>& x) {
        for (std::size_t j = 0; j < p.lower.size() && j < x.size(); ++j)
            x[j] = std::max(x[j], p.lower[j]);
    };
    // A start below its bound is lifted first, so the cost to beat belongs to a permitted point.
    bounded(fit.x);
    p.residuals(fit.x, fit.residuals);
    fit.cost = sumOfSquares(fit.residuals);
    std::vector<double> plus(m), minus(m), trial(m), normal(n * n), gradient(n), damped, step, x;
    // The damping carries over between iterations: a refused step multiplies it by 4, an accepted
    // one divides it by 3, so 1e-3 goes to 4e-3 and then to about 1.33e-3.
    double mu = 1e-3;
    // A starting cost of 0 or NaN skips the loop.
    for (; fit.iterations < p.maxIterations && fit.cost > 0; ++fit.iterations) {
        jacobianAt(p, fit.x, fit.jacobian, plus, minus);
        const std::vector<double>& jac = fit.jacobian;
        for (std::size_t a = 0; a < n; ++a) {
            double g = 0;
            for (std::size_t i = 0; i < m; ++i)
                g += jac[i * n + a] * fit.residuals[i];
            gradient[a] = g;
            for (std::size_t b = a; b < n; ++b) {
                double s = 0;
                for (std::size_t i = 0; i < m; ++i)
                    s += jac[i * n + a] * jac[i * n + b];
                normal[a * n + b] = normal[b * n + a] = s;
            }
        }
        double largest = 0;
        for (std::size_t a = 0; a < n; ++a)
            largest = std::max(largest, normal[a * n + a]);
        bool improved = false, settled = false;
        while (mu < 1e16) {
            // Copied afresh on each try, because the factorisation overwrites it.
            damped = normal;
            // Marquardt's scaling by the diagonal, with a floor so that a parameter the
            // residuals do not depend on still gives a solvable system.
            for (std::size_t a = 0; a < n; ++a)
                damped[a * n + a] += mu * std::max(normal[a * n + a], 1e-12 * largest + 1e-300);
            step.assign(gradient.begin(), gradient.end());
            if (!solveCholesky(damped, step, n)) {
                mu *= 4;
                continue;
            }
            x = fit.x;
            double size = 0, scale = 0;
            for (std::size_t a = 0; a < n; ++a) {
                x[a] -= step[a];
                size = std::max(size, std::fabs(step[a]));
                scale = std::max(scale, std::fabs(fit.x[a]));
            }
            bounded(x);
            p.residuals(x, trial);
            const double cost = sumOfSquares(trial);
            // A NaN cost fails this test too, so such a step is refused and retried with more
            // damping.
            if (cost < fit.cost) {
                settled = fit.cost - cost <= 1e-15 * fit.cost || size <= 1e-14 * (1 + scale);
                fit.x = x;
                fit.residuals = trial;
                fit.cost = cost;
                mu = std::max(mu / 3, 1e-15);
                improved = true;
                break;
            }
            if (size <= 1e-15 * (1 + scale))
                break; // no smaller step can do better
            mu *= 4;
        }
        if (!improved || settled)
            break;
    }
    // The last accepted step moved x after the Jacobian was taken, so it is evaluated again for
    // SpreadOfFit.
    jacobianAt(p, fit.x, fit.jacobian, plus, minus);
    return fit;
}

ParameterSpread SpreadOfFit(const LeastSquaresFit& fit) {
    const std::size_t n = fit.x.size();
    const std::size_t m = n == 0 ? 0 : fit.jacobian.size() / n;
    ParameterSpread spread;
    spread.standardError.assign(n, std::numeric_limits<double>::quiet_NaN());
    spread.determined.assign(n, true);
    spread.confusedWith.assign(n, {});
    if (n == 0)
        return spread;
    std::vector<double> scale(n, 0.0), normal(n * n, 0.0);
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t i = 0; i < m; ++i)
            scale[a] += fit.jacobian[i * n + a] * fit.jacobian[i * n + a];
        scale[a] = std::sqrt(scale[a]);
    }
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b) {
            // A column of zeros leaves its row and diagonal at 0, which yields an eigenvalue of 0
            // without dividing by 0.
            if (scale[a] == 0 || scale[b] == 0)
                continue;
            double s = 0;
            for (std::size_t i = 0; i < m; ++i)
                s += fit.jacobian[i * n + a] * fit.jacobian[i * n + b];
            normal[a * n + b] = s / (scale[a] * scale[b]);
        }
    std::vector<double> values, vectors;
    symmetricEigen(normal, n, values, vectors);
    const double largest = *std::max_element(values.begin(), values.end());
    std::vector<bool> weak(n, false);
    for (std::size_t k = 0; k < n; ++k) {
        // Two identical columns give [[1, 1], [1, 1]] with eigenvalues 0 and 2. The first is weak
        // and both shares are about 0.71, so each parameter is listed as confused with the other.
        if (values[k] >= UndeterminedEigenRatio * largest && largest > 0)
            continue;
        weak[k] = true;
        std::vector<std::size_t> members;
        for (std::size_t a = 0; a < n; ++a)
            if (scale[a] > 0 && std::fabs(vectors[a * n + k]) > UndeterminedShare)
                members.push_back(a);
        for (const std::size_t a : members) {
            spread.determined[a] = false;
            for (const std::size_t b : members)
                if (b != a &&
                    std::find(spread.confusedWith[a].begin(), spread.confusedWith[a].end(), b) ==
                        spread.confusedWith[a].end())
                    spread.confusedWith[a].push_back(b);
        }
    }
    for (std::size_t a = 0; a < n; ++a)
        if (scale[a] == 0)
            spread.determined[a] = false;
    // With no more residuals than parameters nothing is left to estimate the scatter from; the
    // standard errors then come out as 0, which does not mean an exact result.
    const double sigma2 = m > n ? fit.cost / static_cast<double>(m - n) : 0.0;
    for (std::size_t a = 0; a < n; ++a) {
        if (!spread.determined[a])
            continue;
        double variance = 0;
        // Dividing by a nearly zero eigenvalue would swamp the sum, even for a parameter with a
        // tiny share in that direction.
        for (std::size_t k = 0; k < n; ++k)
            if (!weak[k])
                variance += vectors[a * n + k] * vectors[a * n + k] / values[k];
        // Dividing by the column's norm undoes the unit-diagonal scaling and returns the error to
        // the parameter's own unit.
        spread.standardError[a] = std::sqrt(sigma2 * variance) / scale[a];
    }
    for (std::vector<std::size_t>& others : spread.confusedWith)
        std::sort(others.begin(), others.end());
    return spread;
}
