// Speed of the text layer: loading the embedded fonts and laying out and
// rasterising the 104 English interface texts at three sizes, the first pass
// of each size cold (nothing has been rendered at that size yet), then once
// more. With --png FILE it also writes a sample sheet of several scripts.
//
//   cmake --build <build> --target text_bench && <build>/text_bench [--png /tmp/text.png]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <cairo.h>

#include "draw/text.h"
#include "draw/text_probe.h"
#include "i18n/i18n.h"
#include "i18n/i18n_data.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Paints each line's coverage in dark ink on white, one line below the other.
bool write_sheet(const char* path) {
    struct Sample {
        const char* text;
        float px;
        bool bold;
        const char* lang;
    };
    const Sample kSamples[] = {
        {"Packen und Entpacken – Grüße aus der Packstube", 24, false, "de"},
        {"Bold Latin: Hoppelkiste 1.0", 24, true, "en"},
        {"مرحبا بكم في صندوق الأرنب", 28, false, "ar"},
        {"مرحبا بكم (bold)", 28, true, "ar"},
        {"हिन्दी में संग्रह खोलें", 26, false, "hi"},
        {"アーカイブを展開します。日本語", 26, false, "ja"},
        {"直接 漢字 骨 (zh_TW)", 26, false, "zh_TW"},
        {"直接 漢字 骨 (zh)", 26, false, "zh"},
        {"ภาษาไทย การบีบอัดไฟล์", 26, false, "th"},
        {"abc שלום 123 عربي xyz", 26, false, "en"},
        {"한국어 압축 파일", 26, false, "ko"},
    };
    std::vector<text::Bitmap> lines;
    int width = 0, height = 8;
    for (const Sample& s : kSamples) {
        text::set_language(s.lang);
        lines.push_back(text::render(s.text, s.px, s.bold));
        width = std::max(width, lines.back().w + 16);
        height += lines.back().h + 8;
    }
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_flush(surf);
    unsigned char* px = cairo_image_surface_get_data(surf);
    const int stride = cairo_image_surface_get_stride(surf);
    std::memset(px, 0xFF, static_cast<size_t>(stride) * height);
    int y0 = 8;
    for (const text::Bitmap& b : lines) {
        for (int y = 0; y < b.h; ++y) {
            for (int x = 0; x < b.w; ++x) {
                const unsigned a = b.alpha[static_cast<size_t>(y) * b.w + x];
                auto* p = reinterpret_cast<uint32_t*>(px + (y0 + y) * stride) + 8 + x;
                const unsigned v = 255 - a;
                // A faint blue baseline shows where the bitmap puts it.
                const bool base = y == b.baseline && a == 0;
                *p = base ? 0xFFB0C8FFu : (0xFF000000u | (v << 16) | (v << 8) | v);
            }
        }
        y0 += b.h + 8;
    }
    cairo_surface_mark_dirty(surf);
    const bool ok = cairo_surface_write_to_png(surf, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surf);
    text::set_language("en");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const char* png = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) png = argv[++i];
    }

    auto t0 = Clock::now();
    if (!text::init()) {
        std::fprintf(stderr, "Schriften nicht ladbar\n");
        return 1;
    }
    std::printf("text::init                          %8.2f ms\n", ms_since(t0));
    i18n::set_language("en");
    text::set_language("en");

    const float kSizes[] = {13.0f, 16.5f, 24.0f};
    for (int pass = 0; pass < 2; ++pass) {
        for (float size : kSizes) {
            t0 = Clock::now();
            long pixels = 0;
            for (int k = 0; k < i18n_data::kKeyCount; ++k) {
                const text::Bitmap b = text::render(i18n::T(i18n_data::KEYS[k]), size, false);
                pixels += static_cast<long>(b.w) * b.h;
            }
            const double ms = ms_since(t0);
            std::printf("%s 104 texts at %5.1f px  %8.2f ms  (%.3f ms per text, %ld pixels)\n",
                        pass == 0 ? "cold" : "warm", size, ms, ms / i18n_data::kKeyCount, pixels);
        }
    }
    t0 = Clock::now();
    for (int k = 0; k < i18n_data::kKeyCount; ++k) text::measure(i18n::T(i18n_data::KEYS[k]), 16.5f, true);
    std::printf("measure 104 texts bold at 16.5 px    %8.2f ms\n", ms_since(t0));

    std::printf("system fallback faces loaded: %d\n", text::probe::system_faces());

    int rc = 0;
    if (png != nullptr) {
        if (write_sheet(png)) std::printf("Beispielbild: %s\n", png);
        else rc = 1;
    }
    text::shutdown();
    return rc;
}
