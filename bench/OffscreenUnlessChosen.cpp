// Compiled into every benchmark: it draws offscreen unless QT_QPA_PLATFORM
// names a platform, as the layer never falls back on it by itself.
#include <cstdlib>

namespace {
[[maybe_unused]] const bool gPlatformChosen = (::setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
} // namespace
