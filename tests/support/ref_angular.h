// Reference angular-spectrum propagation of a one-dimensional field, by
// direct discrete Fourier sums (no FFT library), for the beam tests.
//
// The field f(k), k = 1..N, sits at x = (k - c) dx with c = N/2 + 1; its
// spectrum F(i) = sum_k f(k) exp(-2 pi i (i - c)(k - c) / N) stands for
// the direction sine a = (i - c) lambda / (N dx).  Over the distance z in
// the index n every sample with a^2 <= n^2 is multiplied by
// exp(-i k0 z sqrt(n^2 - a^2)), k0 = 2 pi / lambda; samples with
// a^2 > n^2 are dropped.  The inverse sum divided by N gives the field.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace qxtest {

inline std::vector<std::complex<double>> angularPropagate(
    const std::vector<std::complex<double>>& f, double dx, double lambda, double n, double z) {
  using C = std::complex<double>;
  const long N = static_cast<long>(f.size());
  const long c = N / 2 + 1;
  const double pi = 3.141592653589793;
  const double k0 = 2 * pi / lambda;
  std::vector<C> F(static_cast<std::size_t>(N)), out(static_cast<std::size_t>(N));
  // Twiddles exp(-2 pi i m / N) for m = 0..N-1.
  std::vector<C> tw(static_cast<std::size_t>(N));
  for (long m = 0; m < N; ++m) tw[static_cast<std::size_t>(m)] = std::polar(1.0, -2 * pi * m / N);
  auto idx = [&](long i, long k) {
    long m = ((i - c) * (k - c)) % N;
    if (m < 0) m += N;
    return static_cast<std::size_t>(m);
  };
  for (long i = 1; i <= N; ++i) {
    C s = 0;
    for (long k = 1; k <= N; ++k) s += f[static_cast<std::size_t>(k - 1)] * tw[idx(i, k)];
    const double a = static_cast<double>(i - c) * lambda / (static_cast<double>(N) * dx);
    const double q = n * n - a * a;
    F[static_cast<std::size_t>(i - 1)] =
        q >= 0 ? s * std::polar(1.0, -k0 * z * std::sqrt(q)) : C(0);
  }
  for (long k = 1; k <= N; ++k) {
    C s = 0;
    for (long i = 1; i <= N; ++i)
      s += F[static_cast<std::size_t>(i - 1)] * std::conj(tw[idx(i, k)]);
    out[static_cast<std::size_t>(k - 1)] = s / static_cast<double>(N);
  }
  return out;
}

}  // namespace qxtest
