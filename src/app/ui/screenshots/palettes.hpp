#pragma once

#include <QPalette>

namespace vostrel::screenshots {

// Fixed palettes, so the pictures do not depend on the machine's theme.
QPalette lightPalette();
QPalette darkPalette();

}  // namespace vostrel::screenshots
