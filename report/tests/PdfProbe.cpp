#include "PdfProbe.h"
