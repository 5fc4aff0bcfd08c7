/*
 * Turns three pictures drawn as text into complete .bmp files in memory and hands them out by
 * resource id. The first request encodes the pictures into a static map, and later requests look
 * up the finished bytes there. For a picture, encode writes a 54-byte header with put16 and put32,
 * then asks colour for the value of each letter.
 */
#include "typelib/ToolboxBitmaps.h"

#include <array>
#include <map>
#include <string_view>

namespace qor::typelib {
namespace {

// One letter a pixel, top row first. The grey background is the toolbox's
// usual transparent colour, taken from the bottom-left pixel by containers.
constexpr std::array<std::string_view, kToolboxHeight> kClock = {
    "................", "................", "kkkkkkkkkkkkkkkk", "kyykyykyykyykyyk", "kkykkykkykkykkyk",
    "kyykyykyykyykyyk", "kykkkykyykkykyyk", "kyykyykyykyykyyk", "kkkkkkkkkkkkkkkk", "................",
    "..bbbbbbbbbbbb..", "................", "....bbbbbbbb....", "................", "................"};

constexpr std::array<std::string_view, kToolboxHeight> kMain = {
    "kkkkkkkkkkkkkkkk", "kwwwwwwwwwwwwwwk", "kwbbbwbbbbbbbbwk", "kwwwwwwwwwwwwwwk", "kwbbbwbbbbbbbbwk",
    "kwwwwwwwwwwwwwwk", "kwbbbwbbbbbbbbwk", "kwwwwwwwwwwwwwwk", "kwbbbwbbbbbbbbwk", "kwwwwwwwwwwwwwwk",
    "kkkkkkkkkkkkkkkk", "................", ".kkk........kkk.", ".kyk........kyk.", ".kkk........kkk."};

constexpr std::array<std::string_view, kToolboxHeight> kSelector = {
    "kkkkkkkkkkkkkkkk", "kwwwwwwwwwwwkggk", "kwbbbbbbbbwwkgkk", "kwwwwwwwwwwwkggk", "kbbbbbbbbbbbkggk",
    "kbwwwwwwwwwbkggk", "kbbbbbbbbbbbkggk", "kwwwwwwwwwwwkggk", "kwbbbbbbbwwwkggk", "kwwwwwwwwwwwkggk",
    "kwbbbbbbbbbwkgkk", "kwwwwwwwwwwwkggk", "kkkkkkkkkkkkkkkk", "................", "................"};

struct Rgb {
    std::uint8_t r, g, b;
};

Rgb colour(char c) {
    switch (c) {
    case 'k': return {0, 0, 0};
    case 'w': return {255, 255, 255};
    case 'y': return {255, 204, 0};
    case 'b': return {0, 0, 128};
    case 'g': return {128, 128, 128};
    // The dots of the drawings land here, and so does a letter without a case of its own, so a
    // mistyped letter shows as background.
    default: return {192, 192, 192};
    }
}

// Low byte first, as the format wants it whatever the machine's byte order: 774 (0x306) goes out
// as 06 03 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::vector<std::uint8_t> encode(const std::array<std::string_view, kToolboxHeight>& art) {
    // Rows are rounded up to a multiple of four bytes: 16 pixels need 48, and (48 + 3) / 4 * 4
    // leaves 48. With 15 rows that makes 720 pixel bytes, or 774 with the headers.
    constexpr std::uint32_t rowBytes = (kToolboxWidth * 3 + 3) / 4 * 4;
    constexpr std::uint32_t pixelBytes = rowBytes * kToolboxHeight;
    constexpr std::uint32_t headerBytes = 14 + 40;
    std::vector<std::uint8_t> out;
    out.reserve(headerBytes + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, headerBytes + pixelBytes);
    put32(out, 0);
    put32(out, headerBytes);
    put32(out, 40);
    put32(out, kToolboxWidth);
    put32(out, kToolboxHeight);
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // no compression
    put32(out, pixelBytes);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // Bottom row first, blue-green-red.
    for (int y = kToolboxHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kToolboxWidth; ++x) {
            // The index is not checked, so a drawing needs kToolboxHeight strings of at least
            // kToolboxWidth letters.
            const Rgb c = colour(art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (std::uint32_t pad = kToolboxWidth * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

}  // namespace

// The pointer leads into the static map, so it stays valid until static objects are destroyed, and
// callers must not free it.
const std::vector<std::uint8_t>* toolboxBitmap(std::uint32_t resourceId) {
    static const std::map<std::uint32_t, std::vector<std::uint8_t>> bitmaps = {
        {30000, encode(kClock)}, {30001, encode(kMain)}, {30002, encode(kSelector)}};
    const auto it = bitmaps.find(resourceId);
    return it == bitmaps.end() ? nullptr : &it->second;
}

}  // namespace qor::typelib
