// Which GL renderer strings count as drawing on the processor: those make
// the main window take SDL's software renderer instead.
#include <gtest/gtest.h>

#include "app/render_choice.h"

namespace {

TEST(RenderChoice, KnowsTheRasterisersThatRunOnTheProcessor) {
    struct Case {
        const char* gl;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"LLVMPIPE", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"virgl (Mesa)", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(app::render_choice::software_gl(c.gl), c.software) << c.gl;
}

}  // namespace
