#pragma once

#include "platform/preset_equivalents.hpp"

namespace vostrel::x11 {

using vostrel::KeyCombo;
using vostrel::presetEquivalent;
using vostrel::WindowCommand;
using Equivalent = vostrel::PresetEquivalent;

}  // namespace vostrel::x11
