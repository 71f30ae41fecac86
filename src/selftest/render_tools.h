#pragma once
// Artwork exporters: the figures, the program icon and the pet, drawn through
// the drawing layer on SDL's software renderer and saved as PNG files.

#include <cstdint>
#include <string>
#include <vector>

namespace selftest {

// Six 768 x 768 pictures on an opaque background, written into folder as
// hase.png, hase-kichert.png, hase-schlaeft.png, oger.png, paket.png and
// hase-beutel.png. 0 when all six were written, else 1.
int render_figures(const std::string& folder);

// The program icon, n x n on a transparent background. 0 on success, else 1.
int render_icon(const std::string& path, int n);

// The pet (the bunny alone), n x n RGBA with straight alpha. 0 on success, else 1.
int render_pet(const std::string& path, int n);

// The pet's n x n pixels as RGBA bytes with straight alpha, rows top to
// bottom; empty when rendering failed.
std::vector<uint8_t> render_bunny_rgba(int n);

}  // namespace selftest
