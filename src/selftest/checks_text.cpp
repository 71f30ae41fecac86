/*
 * Checks the embedded fonts: loading, rasterising text with umlauts, a mixed Latin and Hebrew
 * line, coverage of every language's native name and texts, and that an uncovered character is
 * reported.
 */
#include "selftest/checks_text.h"

#include <string>

#include "draw/text.h"
#include "i18n/i18n.h"
#include "i18n/i18n_data.h"
#include "selftest/check.h"

namespace selftest {
namespace {

// Every language's native name and all its texts must be drawable with the
// embedded fonts when that language is active. Returns the gaps found.
std::string coverage_gaps() {
    const std::string ui_language = i18n::language();
    std::string gaps;
    // Joins the found gaps with ", " and puts no separator before the first.
    auto note = [&gaps](const std::string& what) { gaps += (gaps.empty() ? "" : ", ") + what; };
    for (int i = 0; i < i18n::count(); ++i) {
        const std::string code = i18n::code_at(i);
        // Both the text layer and i18n switch, so each text is checked with its language active;
        // afterwards i18n returns to the saved language, but text is set to "en" whatever it was
        // before.
        text::set_language(code);
        i18n::set_language(code);
        if (!text::covers(i18n::native_at(i), nullptr)) note(code + " Name");
        for (int k = 0; k < i18n_data::kKeyCount; ++k) {
            if (!text::covers(i18n::T(i18n_data::KEYS[k]), nullptr)) note(code + " " + i18n_data::KEYS[k]);
        }
    }
    i18n::set_language(ui_language);
    text::set_language("en");
    return gaps;
}

}  // namespace

void run_text_checks() {
    check(text::init(), "eingebettete Schriften laden");

    const text::Bitmap b = text::render("Packstube äöü", 20, false);
    long inked = 0;
    // Counts pixels with any ink; more than 100 of them and a width over 50 show that glyphs were
    // drawn.
    for (unsigned char v : b.alpha) inked += v != 0;
    check(inked > 100 && b.w > 50, "Text rastern (Breite " + std::to_string(b.w) + ")");

    check(text::render("abc שלום", 20, false).w > 30, "gemischte Richtung setzen (Bidi)");

    const std::string gaps = coverage_gaps();
    check(gaps.empty(), "Schriften decken alle 83 Sprachen und Sprachnamen" + (gaps.empty() ? "" : " — fehlt: " + gaps));

    std::string missing;
    // The runic letter must be reported as missing; covers writes what it lacks into missing,
    // which the message shows.
    const bool covered = text::covers("Packen ᚠ", &missing);
    check(!covered, "Gegenprobe: fehlendes Zeichen wird erkannt (" + missing + ")");
}

}  // namespace selftest
