#pragma once
// What the screen shows, read back pixel by pixel: the UI tests check what a user sees.
#include <windows.h>

#include <vector>

// What the screen shows in a rectangle (screen coordinates), pixel by pixel.
class ScreenPixels {
public:
    explicit ScreenPixels(const RECT& rect)
        : width_(rect.right - rect.left), height_(rect.bottom - rect.top), pixels_(width_ * height_) {
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, dib);
        BitBlt(memory, 0, 0, width_, height_, screen, rect.left, rect.top, SRCCOPY);
        GdiFlush();
        const auto* source = static_cast<const DWORD*>(bits);
        for (size_t i = 0; i < pixels_.size(); ++i) {
            DWORD pixel = source[i];  // 0x00RRGGBB
            pixels_[i] = RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
        SelectObject(memory, old);
        DeleteObject(dib);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    const std::vector<COLORREF>& Pixels() const { return pixels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    COLORREF At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    // The rows that hold a pixel of another colour than background, between the columns.
    std::vector<int> RowsNotOf(COLORREF background, int left, int right) const {
        std::vector<int> rows;
        for (int y = 0; y < height_; ++y) {
            for (int x = left; x < right; ++x) {
                if (At(x, y) != background) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }

private:
    int width_, height_;
    std::vector<COLORREF> pixels_;
};
