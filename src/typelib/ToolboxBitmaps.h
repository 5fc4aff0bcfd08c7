#pragma once
// The toolbox pictures of the three controls (resource bitmaps 30000 clock,
// 30001 main, 30002 selector): 16 x 15 pixels, drawn in ToolboxBitmaps.cpp and
// handed out as the bytes of an uncompressed 24-bit .bmp file.
#include <cstdint>
#include <vector>

namespace qor::typelib {

inline constexpr int kToolboxWidth = 16;
inline constexpr int kToolboxHeight = 15;

// Null for a resource id the library does not have.
const std::vector<std::uint8_t>* toolboxBitmap(std::uint32_t resourceId);

}  // namespace qor::typelib
