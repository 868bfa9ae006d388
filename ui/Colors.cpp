#include "ui/Colors.h"

#include <array>
#include <utility>

bool HighContrast() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

namespace {

// x to the power 2.4 for x in [0, 1]: x squared times the fifth root of x squared, the root by
// Newton's steps from above. std::pow would bring the C library's errno along as an import.
double PowerTwoPointFour(double x) {
    const double square = x * x;
    if (square <= 0) return 0;
    double root = 1;
    for (int step = 0; step < 40; ++step) {
        double fourth = root * root * root * root;
        root = (4 * root + square / fourth) / 5;
    }
    return square * root;
}

// WCAG 2.1's linear value of each sRGB channel value, worked out once: the gauge asks at every
// paint, on the extraction's path.
const std::array<double, 256>& LinearChannels() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> linear{};
        for (size_t value = 0; value < linear.size(); ++value) {
            double c = static_cast<double>(value) / 255.0;
            linear[value] = c <= 0.03928 ? c / 12.92 : PowerTwoPointFour((c + 0.055) / 1.055);
        }
        return linear;
    }();
    return table;
}

// WCAG 2.1's relative luminance of an sRGB colour.
double Luminance(COLORREF color) {
    const std::array<double, 256>& linear = LinearChannels();
    return 0.2126 * linear[GetRValue(color)] + 0.7152 * linear[GetGValue(color)] + 0.0722 * linear[GetBValue(color)];
}

}  // namespace

double ContrastRatio(COLORREF a, COLORREF b) {
    double first = Luminance(a);
    double second = Luminance(b);
    if (first < second) std::swap(first, second);
    return (first + 0.05) / (second + 0.05);
}

COLORREF ReadableText(COLORREF designed, COLORREF background, int systemText, bool highContrast) {
    const double kReadable = 4.5;
    if (designed == CLR_INVALID || highContrast || ContrastRatio(designed, background) < kReadable) {
        return GetSysColor(systemText);
    }
    return designed;
}
