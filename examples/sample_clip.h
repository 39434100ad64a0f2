// A generated clip to code, and the two uncompressed file formats that the example writes.
#pragma once

#include <windows.h>

#include <filesystem>
#include <span>
#include <vector>

// Frame `index` of the clip: bottom-up RGB24, its rows padded to four bytes.
std::vector<BYTE> DrawSampleFrame(int width, int height, int index);

// Writes the first `frames` frames as an AVI file of 25 frames a second.
bool WriteSampleClip(const std::filesystem::path& path, int width, int height, int frames);

// Writes one RGB24 frame as a BMP file.
bool WritePicture(const std::filesystem::path& path, int width, int height,
                  std::span<const BYTE> pixels);
