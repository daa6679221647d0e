// The platform of the fuzz targets that lay out or draw through the toolkit:
// offscreen unless QT_QPA_PLATFORM names one, as the layer never falls back
// on it by itself. libFuzzer calls this first; so does the corpus runner.
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return 0;
}
