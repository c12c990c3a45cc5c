#include "Pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>

using namespace xlsx;

namespace pdf {

namespace {

// Decoding a picture takes width × height × 4 bytes: a logo is far below this.
constexpr double kMaxPixels = 40e6;

struct Reading {
    const QByteArray& data;
    qsizetype pos = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* r = static_cast<Reading*>(closure);
    if (r->pos + qsizetype(length) > r->data.size())
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data.constData() + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

uint32_t BigEndian(const QByteArray& d, qsizetype at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uchar(d[at + i]);
    return v;
}

// The size of a JPEG from its frame header.
bool JpegSize(const QByteArray& d, int& w, int& h)
{
    qsizetype i = 2;
    while (i + 9 < d.size()) {
        if (uchar(d[i]) != 0xFF)
            return false;
        const uchar marker = uchar(d[i + 1]);
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        const qsizetype len = qsizetype(BigEndian(d, i + 2, 2));
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            h = int(BigEndian(d, i + 5, 2));
            w = int(BigEndian(d, i + 7, 2));
            return w > 0 && h > 0;
        }
        if (len < 2)
            return false;
        i += 2 + len;
    }
    return false;
}

void FreeBytes(void* data) { delete static_cast<QByteArray*>(data); }

}  // namespace

cairo_surface_t* PictureSurface(const Picture& pic)
{
    const QByteArray& d = pic.data;
    if (pic.jpeg) {
        int w = 0, h = 0;
        if (!JpegSize(d, w, h) || double(w) * h > kMaxPixels * 8)
            return nullptr;
        // The PDF takes the JPEG's own bytes; the surface only carries its size,
        // one bit a pixel.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A1, w, h);
        auto* copy = new QByteArray(d);
        if (cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(copy->constData()),
                                        static_cast<unsigned long>(copy->size()), FreeBytes, copy) != CAIRO_STATUS_SUCCESS) {
            delete copy;
            cairo_surface_destroy(s);
            return nullptr;
        }
        return s;
    }
    if (d.size() < 24 || double(BigEndian(d, 16, 4)) * BigEndian(d, 20, 4) > kMaxPixels)
        return nullptr;
    Reading r{d};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &r);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

bool PicturePlace(const Picture& pic, const std::vector<double>& colX, const std::vector<double>& rowY, double& x,
                  double& y, double& w, double& h)
{
    const int lastCol = int(colX.size()) - 2, lastRow = int(rowY.size()) - 2;
    // An offset never reaches past its own cell.
    auto at = [&](const Anchor& a, double& px, double& py) {
        if (a.col > lastCol + 1 || a.row > lastRow + 1)
            return false;
        const double cw = a.col <= lastCol ? colX[a.col + 1] - colX[a.col] : 0;
        const double rh = a.row <= lastRow ? rowY[a.row + 1] - rowY[a.row] : 0;
        px = colX[a.col] + std::min(a.dx, cw);
        py = rowY[a.row] + std::min(a.dy, rh);
        return true;
    };
    switch (pic.kind) {
    case Picture::TwoCell: {
        double x2 = 0, y2 = 0;
        if (!at(pic.from, x, y))
            return false;
        if (!at(pic.to, x2, y2)) {
            x2 = x + pic.width;
            y2 = y + pic.height;
        }
        w = x2 - x;
        h = y2 - y;
        break;
    }
    case Picture::OneCell:
        if (!at(pic.from, x, y))
            return false;
        w = pic.width;
        h = pic.height;
        break;
    case Picture::Absolute:
        x = pic.x;
        y = pic.y;
        w = pic.width;
        h = pic.height;
        break;
    }
    return w > 0 && h > 0;
}

void DrawPicture(cairo_t* cr, cairo_surface_t* image, const Picture& pic, double x, double y, double w, double h)
{
    const int iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
    // What is left of the image once cropped, in its pixels.
    const double sx = pic.cropLeft * iw, sy = pic.cropTop * ih;
    const double sw = (1 - pic.cropLeft - pic.cropRight) * iw, sh = (1 - pic.cropTop - pic.cropBottom) * ih;
    if (iw <= 0 || ih <= 0 || sw <= 0.01 || sh <= 0.01 || !std::isfinite(sw) || !std::isfinite(sh))
        return;
    cairo_save(cr);
    // Turned and mirrored about the frame's centre; the frame clips.
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_rotate(cr, pic.rotation * std::numbers::pi / 180);
    cairo_scale(cr, pic.flipH ? -1 : 1, pic.flipV ? -1 : 1);
    cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    cairo_clip(cr);
    cairo_translate(cr, -w / 2, -h / 2);
    cairo_scale(cr, w / sw, h / sh);
    cairo_set_source_surface(cr, image, -sx, -sy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace pdf
