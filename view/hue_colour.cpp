#include "hue_colour.h"

#include <cmath>
#include <cstdint>

namespace velmora {

void HueToRgb(double h, double s, double v, double& r, double& g, double& b) {
  const double degrees = h * 360.0;
  // The sector split is made in extended precision; the fraction then takes
  // part in the double arithmetic like the other inputs.
  constexpr long double kSectorsPerDegree = 1.0L / 60.0L;
  const long double sectors = degrees * kSectorsPerDegree;
  long double whole = 0.0L;
  const double f = static_cast<double>(std::modf(sectors, &whole));

  const double p = v * (1.0 - s);
  const double q = v * (1.0 - s * f);
  const double t = v * (1.0 - s * (1.0 - f));

  // Compared before conversion: a far-off or NaN hue has no int value.
  if (!(whole >= 0.0L && whole <= 5.0L)) return;
  switch (static_cast<int>(whole)) {
    case 0:
      r = v;
      g = t;
      b = p;
      break;
    case 1:
      r = q;
      g = v;
      b = p;
      break;
    case 2:
      r = p;
      g = v;
      b = t;
      break;
    case 3:
      r = p;
      g = q;
      b = v;
      break;
    case 4:
      r = t;
      g = p;
      b = v;
      break;
    case 5:
      r = v;
      g = p;
      b = q;
      break;
  }
}

int ChannelToByte(double c) {
  const double a = 256.0 * c;
  if (a >= 255.0) return 255;
  // Negative and NaN fractions have no byte; 0 keeps the conversion defined.
  if (!(a > 0.0)) return 0;
  return static_cast<int>(a);
}

Colour BodyColour(int i, int n) {
  // The numerator in 64 bits: no overflow for any pair of ints.
  const double h = static_cast<double>(std::int64_t{n} - i - 1) / n;
  double r = 0.0, g = 0.0, b = 0.0;
  HueToRgb(h, 1.0, 1.0, r, g, b);
  // r goes into the high (blue) byte and b into the low (red) byte; together
  // with the descending hue this gives red, lime, blue for three bodies.
  return static_cast<Colour>(ChannelToByte(r)) * 65536u + static_cast<Colour>(ChannelToByte(g)) * 256u +
         static_cast<Colour>(ChannelToByte(b));
}

const std::vector<Colour>& BodyColourTable::For(int n) {
  if (colours_.size() != static_cast<std::size_t>(n)) {
    colours_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) colours_[static_cast<std::size_t>(i)] = BodyColour(i, n);
  }
  return colours_;
}

}  // namespace velmora
