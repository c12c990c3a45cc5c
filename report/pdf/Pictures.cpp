/*
 * Turns a sheet's picture into a cairo surface, finds its rectangle on the page and paints it
 * there. The steps share no state: PictureSurface gives the image, PicturePlace the frame in
 * points, and DrawPicture takes both. A caller has to drop the picture when the first returns null
 * or the second false, as DrawPicture tests the image and its crop but not the frame.
 */
#include "report/pdf/Pictures.h"

#include "report/xlsx/PictureSize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace xlsx;

namespace pdf {

namespace {

struct Reading {
    const QByteArray& data;
    qsizetype pos = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* r = static_cast<Reading*>(closure);
    // A request past the end fails whole: nothing is copied and pos stays, so a PNG cut short puts
    // an error on the surface and PictureSurface returns null.
    if (r->pos + qsizetype(length) > r->data.size())
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data.constData() + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

void FreeBytes(void* data) { delete static_cast<QByteArray*>(data); }

}  // namespace

Owned<cairo_surface_t> PictureSurface(const Picture& pic)
{
    const QByteArray& d = pic.data;
    if (pic.jpeg) {
        long long w = 0, h = 0;
        if (!PictureSize(d, true, w, h) || !PictureDrawable(w, h, true))
            return nullptr;
        // The PDF takes the JPEG's own bytes; the surface only carries its size,
        // one bit a pixel.
        Owned<cairo_surface_t> s(cairo_image_surface_create(CAIRO_FORMAT_A1, int(w), int(h)));
        // Cairo keeps the pointer and copies nothing, so the bytes need an owner that lives as
        // long as the surface. If attaching them fails, cairo has not taken them and the
        // unique_ptr frees them.
        auto copy = std::make_unique<QByteArray>(d);
        if (cairo_surface_set_mime_data(
                s.get(), CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(copy->constData()),
                static_cast<unsigned long>(copy->size()), FreeBytes, copy.get()) != CAIRO_STATUS_SUCCESS)
            return nullptr;
        (void)copy.release();  // the surface's now, freed with it
        return s;
    }
    if (long long w = 0, h = 0; !PictureSize(d, false, w, h) || !PictureDrawable(w, h, false))
        return nullptr;
    Reading r{d};
    Owned<cairo_surface_t> s(cairo_image_surface_create_from_png_stream(ReadPng, &r));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return s;
}

bool PicturePlace(const Picture& pic, const std::vector<double>& colX, const std::vector<double>& rowY, double& x,
                  double& y, double& w, double& h)
{
    // Index 0 is no edge: three columns have theirs at colX[1] to colX[4], so the size is 5 and
    // lastCol 3.
    const int lastCol = int(colX.size()) - 2, lastRow = int(rowY.size()) - 2;
    // An offset never reaches past its own cell.
    auto at = [&](const Anchor& a, double& px, double& py) {
        // An anchor may sit on the closing edge, one past the last cell. There the cell counts as
        // 0 wide, so a positive offset is cut to 0.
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
        // An end beyond the grid is no failure: the picture's own size stands in for it.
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
    // From here one unit is one image pixel. An image 200 pixels wide, cropped by 0.25 on both
    // sides, has sx 50 and sw 100; a frame of 50 points then scales by 0.5.
    cairo_scale(cr, w / sw, h / sh);
    cairo_set_source_surface(cr, image, -sx, -sy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace pdf
