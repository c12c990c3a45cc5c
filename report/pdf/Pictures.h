#pragma once
// Pictures of a sheet's drawing: read once, placed by their anchors.

#include "report/Owned.h"
#include "report/xlsx/Workbook.h"

#include <cairo.h>
#include <vector>

namespace pdf {

// A surface for the picture, or none when it cannot be read or is too big.
// A JPEG is kept as it is and embedded unchanged.
Owned<cairo_surface_t> PictureSurface(const xlsx::Picture& pic);

// Where the picture lies, in points from the corner of A1, given the left edges of
// the columns and the top edges of the rows (index 1 .. last+1); false when an
// anchor lies beyond them.
bool PicturePlace(const xlsx::Picture& pic, const std::vector<double>& colX, const std::vector<double>& rowY, double& x,
                  double& y, double& w, double& h);

// The picture in its frame, cropped, turned and mirrored as the drawing says.
void DrawPicture(cairo_t* cr, cairo_surface_t* image, const xlsx::Picture& pic, double x, double y, double w, double h);

}  // namespace pdf
